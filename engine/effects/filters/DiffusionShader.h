#pragma once
// Diffusion (ShaderType 149): the frame as seen through frosted glass: each pixel takes a
// neighbour a few pixels off in a direction that shimmers with time. Program "shaders/Diffusion".
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/effects/filters/ParameterlessSettings.h"

class DiffusionSettings : public ParameterlessSettings {
public:
    // Always named "Diffusion".
    DiffusionSettings(std::string shaderId, nlohmann::json json);
};

class DiffusionShader : public FilterShader {
public:
    explicit DiffusionShader(DiffusionSettings* settings);
    ShaderType type() override { return 149; }
};
