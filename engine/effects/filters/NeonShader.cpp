/*
 * Builds three float parameters under the fixed name "Neon" and picks the program. The shader adds
 * no uniforms of its own, so the base sends the values by the naming rule.
 */
#include "engine/effects/filters/NeonShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

NeonSettings::NeonSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Neon"),
      intensity(std::make_shared<Parameter>("Intensity", 1.5f, 0.0f, 5.0f, ParameterType_Float)),
      speed(std::make_shared<Parameter>("Speed", 0.4f, 0.0f, 2.0f, ParameterType_Float)),
      glow(std::make_shared<Parameter>("Glow", 0.005f, 0.001f, 0.05f, ParameterType_Float)) {
    // All three parameters get an oscillator, listed in the same order as the parameters.
    listLoadAndRegister(*this, {intensity, speed, glow}, waveformOscillatorsFor({intensity, speed, glow}),
                        std::move(json));
}

NeonShader::NeonShader(NeonSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Neon"}), typedSettings(settings) {}
