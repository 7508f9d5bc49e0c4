/*
 * Builds one parameter and names the program to run. The constructor gives the base a copy of the
 * JSON, because listLoadAndRegister still needs it whole at the end.
 */
#include "engine/effects/filters/SwirlShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

SwirlSettings::SwirlSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      amount(std::make_shared<Parameter>("Amount", 0.5f, -3.0f, 3.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {amount}, waveformOscillatorsFor({amount}), std::move(json));
}

SwirlShader::SwirlShader(SwirlSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Swirl"}), typedSettings(settings) {}
