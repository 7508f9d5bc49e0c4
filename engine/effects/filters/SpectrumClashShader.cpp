/*
 * Sets up a filter without controls: the settings pass everything to ParameterlessSettings, and
 * json is moved at once because nothing else here reads it.
 */
#include "engine/effects/filters/SpectrumClashShader.h"

#include <nlohmann/json.hpp>

SpectrumClashSettings::SpectrumClashSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ParameterlessSettings(std::move(shaderId), std::move(json), std::move(name)) {}

SpectrumClashShader::SpectrumClashShader(SpectrumClashSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/SpectrumClash"}) {}
