/*
 * Defines six controls for a scan-line picture and ties them to the program that FilterShader
 * runs.
 */
#include "engine/effects/filters/RuttEtraShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

// The name is fixed here rather than passed in, so instances share it. json is not moved into the
// base because the body still reads it.
RuttEtraSettings::RuttEtraSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "RuttEtra"),
      lines(std::make_shared<Parameter>("Lines", 42.6f, 10.0f, 200.0f, ParameterType_Float)),
      lineWidth(std::make_shared<Parameter>("Line Width", 3.62f, 0.1f, 5.0f, ParameterType_Float)),
      extrusion(std::make_shared<Parameter>("Extrusion", 0.02f, 0.0f, 1.0f, ParameterType_Float)),
      yScale(std::make_shared<Parameter>("Y Scale", 0.98f, 0.1f, 2.0f, ParameterType_Float)),
      brightness(std::make_shared<Parameter>("Brightness", 1.5f, 0.0f, 5.0f, ParameterType_Float)),
      fillOpacity(std::make_shared<Parameter>("Fill Opacity", 1.0f, 0.0f, 1.0f, ParameterType_Float)) {
    // All six are floats, so the oscillator list repeats the parameter list; a new control that
    // should also oscillate has to be added to both.
    listLoadAndRegister(*this, {lines, lineWidth, extrusion, yScale, brightness, fillOpacity},
                        waveformOscillatorsFor({lines, lineWidth, extrusion, yScale, brightness, fillOpacity}),
                        std::move(json));
}

RuttEtraShader::RuttEtraShader(RuttEtraSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/RuttEtra"}), typedSettings(settings) {}
