/*
 * Provides three colour controls for a grading filter and names the program they belong to.
 */
#include "engine/effects/filters/StrawberryWineShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

StrawberryWineSettings::StrawberryWineSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      colorDesaturation(std::make_shared<Parameter>("Color Desaturation", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      channelMix(std::make_shared<Parameter>("Channel Mix", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      redIntensity(std::make_shared<Parameter>("Red Intensity", 1.0f, 0.0f, 2.0f, ParameterType_Float)) {
    // All three are floats and go into both lists, the first for loading and registering, the
    // second for oscillators.
    listLoadAndRegister(*this, {colorDesaturation, channelMix, redIntensity},
                        waveformOscillatorsFor({colorDesaturation, channelMix, redIntensity}), std::move(json));
}

// The settings pointer is kept under its concrete type as well, next to the one passed to
// FilterShader.
StrawberryWineShader::StrawberryWineShader(StrawberryWineSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/StrawberryWine"}), typedSettings(settings) {}
