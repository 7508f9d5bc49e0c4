#pragma once
// ColorWheel (ShaderType 112): balls of colour wheeling around the centre. With "Enable Audio" on
// and a source selected the spectrum drives the balls and "Amount" their swing; otherwise "audio" is
// all ones and "amount" 1. "time" is "Speed" times the global time.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class ColorWheelSettings : public TableSettings {
public:
    ColorWheelSettings(std::string shaderId, nlohmann::json json);
};

class ColorWheelShader : public GeneratorShader {
public:
    explicit ColorWheelShader(ColorWheelSettings* settings);
    ShaderType type() override { return 112; }

    ColorWheelSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
