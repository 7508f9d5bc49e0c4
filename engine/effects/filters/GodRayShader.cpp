/*
 * Supplies only the name "GodRay" and the program path; drawing is left to FilterShader and
 * loading to ParameterlessSettings.
 */
#include "engine/effects/filters/GodRayShader.h"

#include <nlohmann/json.hpp>

GodRaySettings::GodRaySettings(std::string shaderId, nlohmann::json json)
    : ParameterlessSettings(std::move(shaderId), std::move(json), "GodRay") {}

GodRayShader::GodRayShader(GodRaySettings* settings) : FilterShader(settings, {.programPath = "shaders/GodRay"}) {}
