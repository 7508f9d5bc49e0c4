#pragma once
// Swirling Soul (ShaderType 67, generator index 29): a soul of light swirling around a point. Program
// "shaders/SwirlingSoul".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class SwirlingSoulSettings : public TableSettings {
public:
    SwirlingSoulSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class SwirlingSoulShader : public GeneratorShader {
public:
    explicit SwirlingSoulShader(SwirlingSoulSettings* settings);
    ShaderType type() override { return 67; }

    SwirlingSoulSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
