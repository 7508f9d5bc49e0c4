/*
 * Declares the seven sliders of the lens blur and the options its program runs with. The class has
 * no setUniforms of its own, so the base's version serves it and the Parameters' names matter to
 * the program.
 */
#include "engine/effects/filters/CircleBlurShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

CircleBlurSettings::CircleBlurSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "CircleBlur"),
      blurRadius(std::make_shared<Parameter>("Blur Radius", 0.05f, 0.0f, 0.2f, ParameterType_Float)),
      channelSeparation(std::make_shared<Parameter>("Channel Separation", 1.0f, 0.0f, 1.0f, ParameterType_Float)),
      threshold(std::make_shared<Parameter>("Threshold", 0.35f, 0.0f, 1.0f, ParameterType_Float)),
      rotation(std::make_shared<Parameter>("Rotation", 0.0f, 0.0f, 6.28f, ParameterType_Float)),
      spiral(std::make_shared<Parameter>("Spiral", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      hueShift(std::make_shared<Parameter>("Hue Shift", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      chromaticStrength(std::make_shared<Parameter>("Chromatic Strength", 1.0f, 0.0f, 1.0f, ParameterType_Float)) {
    // Both lists name the same seven Parameters. A new one has to be added to each: the first
    // covers loading and registering, the second its oscillator.
    listLoadAndRegister(*this,
                        {blurRadius, channelSeparation, threshold, rotation, spiral, hueShift, chromaticStrength},
                        waveformOscillatorsFor(
                            {blurRadius, channelSeparation, threshold, rotation, spiral, hueShift, chromaticStrength}),
                        std::move(json));
}

// The base and typedSettings receive the same pointer; typedSettings merely keeps the concrete
// type.
CircleBlurShader::CircleBlurShader(CircleBlurSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/CircleBlur", .clearsBeforeProgram = true}),
      typedSettings(settings) {}
