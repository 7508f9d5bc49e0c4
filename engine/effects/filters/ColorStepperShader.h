#pragma once
// Color Steps (ShaderType 73): the brightness cut into bands, each painted a colour of a palette
// that steps round with time; "Speed" reaches the program reversed ("speed" = maximum - value, the
// seconds between steps / 10), "Smoothness" softens the band edges. Program "shaders/ColorStepper".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class ColorStepperSettings : public ShaderSettings {
public:
    // Always named "ColorStepper".
    ColorStepperSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> speed;       // "Speed", 1, 0.1 to 10
    std::shared_ptr<Parameter> smoothness;  // "Smoothness", 0.5, 0 to 1
    std::shared_ptr<Parameter> amount;      // "Amount", 1, 0 to 1
};

class ColorStepperShader : public FilterShader {
public:
    explicit ColorStepperShader(ColorStepperSettings* settings);
    ShaderType type() override { return 73; }

    ColorStepperSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
