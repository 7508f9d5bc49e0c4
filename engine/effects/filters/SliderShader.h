#pragma once
// Slider (ShaderType 14): the frame scrolls sideways (down with "Vertical") and wraps round, at
// "Speed" frames a second. Program "shaders/Slider".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class SliderSettings : public ShaderSettings {
public:
    SliderSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> speed;     // "Speed", 0.1, 0.01 to 1
    std::shared_ptr<Parameter> vertical;  // "Vertical", Bool off
};

class SliderShader : public FilterShader {
public:
    explicit SliderShader(SliderSettings* settings);
    ShaderType type() override { return 14; }

    SliderSettings* typedSettings;  // owned by the base
};
