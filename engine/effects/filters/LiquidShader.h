#pragma once
// Liquid (ShaderType 31): the frame ripples as if under flowing water: "Intensity" of the
// displacement, "Flow Speed" and "Turbulence". Program "shaders/Liquid".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class LiquidSettings : public ShaderSettings {
public:
    LiquidSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> intensity;   // "Intensity", 0.2, 0 to 1
    std::shared_ptr<Parameter> flowSpeed;   // "Flow Speed", 0.8, 0.1 to 2
    std::shared_ptr<Parameter> turbulence;  // "Turbulence", 1, 0 to 3
};

class LiquidShader : public FilterShader {
public:
    explicit LiquidShader(LiquidSettings* settings);
    ShaderType type() override { return 31; }

    LiquidSettings* typedSettings;  // owned by the base
};
