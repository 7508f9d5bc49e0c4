#pragma once
// Color Spin (ShaderType 22): the picture's brightness recoloured by rainbow bands that run down the
// frame ("Frequency" bands per "Height") and scroll with time. Program "shaders/RainbowRotator".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class RainbowRotatorSettings : public ShaderSettings {
public:
    RainbowRotatorSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> frequency;  // "Frequency", 1, 0 to 5
    std::shared_ptr<Parameter> height;     // "Height", 1, 0 to 2
};

class RainbowRotatorShader : public FilterShader {
public:
    explicit RainbowRotatorShader(RainbowRotatorSettings* settings);
    ShaderType type() override { return 22; }

    RainbowRotatorSettings* typedSettings;  // owned by the base
};
