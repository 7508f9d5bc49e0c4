/*
 * Names the Darken settings and program; the amount slider and its loading come from
 * AmountSettings, so `json` moves straight through.
 */
#include "engine/effects/filters/DarkenShader.h"

#include <nlohmann/json.hpp>

DarkenSettings::DarkenSettings(std::string shaderId, nlohmann::json json)
    : AmountSettings(std::move(shaderId), std::move(json), "Darken") {}

DarkenShader::DarkenShader(DarkenSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Darken"}), typedSettings(settings) {}
