/*
 * Fixes the name "Lighten" and the program path; AmountSettings brings the parameter, and the base
 * sends it.
 */
#include "engine/effects/filters/LightenShader.h"

#include <nlohmann/json.hpp>

LightenSettings::LightenSettings(std::string shaderId, nlohmann::json json)
    : AmountSettings(std::move(shaderId), std::move(json), "Lighten") {}

LightenShader::LightenShader(LightenSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Lighten"}), typedSettings(settings) {}
