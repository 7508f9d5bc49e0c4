#pragma once
// Color Pass (ShaderType 34): keeps the pixels whose hue lies between "Low Hue" and "High Hue"; the
// others (greys included) become transparent, or grey while "Draw Miss" is on. Program
// "shaders/ColorPass"; uniforms "hue1", "hue2", "invert" (always 0), "drawMiss" (the value truncated).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class ColorPassSettings : public ShaderSettings {
public:
    ColorPassSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> lowHue;    // "Low Hue", 0, 0 to 1
    std::shared_ptr<Parameter> highHue;   // "High Hue", 0.5, 0 to 1
    std::shared_ptr<Parameter> drawMiss;  // "Draw Miss", off
};

class ColorPassShader : public FilterShader {
public:
    explicit ColorPassShader(ColorPassSettings* settings);
    ShaderType type() override { return 34; }

    ColorPassSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
