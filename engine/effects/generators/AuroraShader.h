#pragma once
// Aurora (ShaderType 165, generator index 87): curtains of northern light over a dark horizon.
// Program "shaders/Aurora"; "Band Count" is a float knob.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AuroraSettings : public TableSettings {
public:
    AuroraSettings(std::string shaderId, nlohmann::json json);
};

class AuroraShader : public GeneratorShader {
public:
    explicit AuroraShader(AuroraSettings* settings);
    ShaderType type() override { return 165; }

    AuroraSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
