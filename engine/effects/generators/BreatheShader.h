#pragma once
// Breathe (ShaderType 116, generator index 59): a slowly breathing tunnel of colour. Program
// "shaders/Breathe"; the uniform "pulseIntensity" carries "Zoom".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class BreatheSettings : public TableSettings {
public:
    BreatheSettings(std::string shaderId, nlohmann::json json);
};

class BreatheShader : public GeneratorShader {
public:
    explicit BreatheShader(BreatheSettings* settings);
    ShaderType type() override { return 116; }

    BreatheSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
