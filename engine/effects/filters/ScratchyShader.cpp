/*
 * Supplies a film-scratch filter with one amount and one switch, and selects its program.
 */
#include "engine/effects/filters/ScratchyShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

ScratchySettings::ScratchySettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Scratchy"),
      amount(std::make_shared<Parameter>("Amount", 0.1f, 0.0f, 1.0f, ParameterType_Float)),
      direction(std::make_shared<Parameter>("Direction", ParameterType_Bool)) {
    // Only amount gets an oscillator; direction is a Bool, built without a range, and appears in
    // the first list alone.
    listLoadAndRegister(*this, {amount, direction}, waveformOscillatorsFor({amount}), std::move(json));
}

ScratchyShader::ScratchyShader(ScratchySettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Scratchy"}), typedSettings(settings) {}
