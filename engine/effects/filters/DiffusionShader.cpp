/*
 * Ties a program to settings without Parameters; with nothing to read back, the shader keeps no
 * typed settings pointer.
 */
#include "engine/effects/filters/DiffusionShader.h"

#include <nlohmann/json.hpp>

DiffusionSettings::DiffusionSettings(std::string shaderId, nlohmann::json json)
    : ParameterlessSettings(std::move(shaderId), std::move(json), "Diffusion") {}

DiffusionShader::DiffusionShader(DiffusionSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Diffusion"}) {}
