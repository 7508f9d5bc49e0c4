/*
 * Sets up a filter with three Float parameters and a colour, and binds its shader to a program by
 * path.
 */
#include "engine/effects/filters/AutotangentShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

AutotangentSettings::AutotangentSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Autotangent"),
      amount(std::make_shared<Parameter>("Amount", 1.0f, 0.0f, 1.0f, ParameterType_Float)),
      brightness(std::make_shared<Parameter>("Brightness", 0.2f, 0.0f, 3.0f, ParameterType_Float)),
      speed(std::make_shared<Parameter>("Speed", 1.0f, 0.0f, 2.0f, ParameterType_Float)),
      color(std::make_shared<Parameter>("Color", ParameterType_Color)) {
    // White has to be set before the call below loads the JSON, or it would overwrite a loaded
    // colour.
    color->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The colour is listed as a parameter but left out of the oscillator list.
    listLoadAndRegister(*this, {amount, brightness, speed, color}, waveformOscillatorsFor({amount, brightness, speed}),
                        std::move(json));
}

AutotangentShader::AutotangentShader(AutotangentSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Autotangent"}), typedSettings(settings) {}
