#pragma once
// Spiral (ShaderType 127, generator index 66): a hypnotic two-colour spiral. Program "shaders/Spiral".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class Parameter;

class SpiralSettings : public TableSettings {
public:
    SpiralSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> mainColor;  // "Main Color": white, in no list, never saved
    std::shared_ptr<Parameter> secondaryColor;  // "Secondary Color": black, in no list, never saved
};

class SpiralShader : public GeneratorShader {
public:
    explicit SpiralShader(SpiralSettings* settings);
    ShaderType type() override { return 127; }

    SpiralSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
