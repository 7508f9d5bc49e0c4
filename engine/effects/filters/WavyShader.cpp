/*
 * Passes its arguments on to the base constructors; the effect adds no parameters or uniforms of
 * its own.
 */
#include "engine/effects/filters/WavyShader.h"

#include <nlohmann/json.hpp>

WavySettings::WavySettings(std::string shaderId, nlohmann::json json, std::string name)
    : ParameterlessSettings(std::move(shaderId), std::move(json), std::move(name)) {}

WavyShader::WavyShader(WavySettings* settings) : FilterShader(settings, {.programPath = "shaders/Wavy"}) {}
