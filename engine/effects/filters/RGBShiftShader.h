#pragma once
// RGBShift (ShaderType 12): the red and blue channels pushed apart in opposite directions that
// turn with time. Program "shaders/RGBShift"; "speed" and "amount" by the naming rule. Clears twice.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class RGBShiftSettings : public ShaderSettings {
public:
    RGBShiftSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> speed;   // "speed", 1, 0 to 5
    std::shared_ptr<Parameter> amount;  // "amount", 1, 0 to 2
};

class RGBShiftShader : public FilterShader {
public:
    explicit RGBShiftShader(RGBShiftSettings* settings);
    ShaderType type() override { return 12; }

    RGBShiftSettings* typedSettings;  // owned by the base
};
