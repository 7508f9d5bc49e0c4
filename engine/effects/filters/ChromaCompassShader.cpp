/*
 * Sets up six sliders for a colour rotation and sends them to the program by two routes: five
 * under names derived from their Parameters, and the mix under a name written out by hand.
 */
#include "engine/effects/filters/ChromaCompassShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

// The base is given `json` without a move because the body still needs it whole for the load; only
// that last use moves it.
ChromaCompassSettings::ChromaCompassSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "ChromaCompass"),
      rotationAngle(std::make_shared<Parameter>("Rotation Angle", 0.0f, -6.2832f, 6.2832f, ParameterType_Float)),
      pivotU(std::make_shared<Parameter>("Pivot U", 0.0f, -0.5f, 0.5f, ParameterType_Float)),
      pivotV(std::make_shared<Parameter>("Pivot V", 0.0f, -0.5f, 0.5f, ParameterType_Float)),
      saturationGamma(std::make_shared<Parameter>("Saturation Gamma", 1.0f, 0.25f, 4.0f, ParameterType_Float)),
      lumaShift(std::make_shared<Parameter>("Luma Shift", 0.0f, -0.25f, 0.25f, ParameterType_Float)),
      mix(std::make_shared<Parameter>("Mix", 1.0f, 0.0f, 1.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {rotationAngle, pivotU, pivotV, saturationGamma, lumaShift, mix},
                        waveformOscillatorsFor({rotationAngle, pivotU, pivotV, saturationGamma, lumaShift, mix}),
                        std::move(json));
}

ChromaCompassShader::ChromaCompassShader(ChromaCompassSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/ChromaCompass"}), typedSettings(settings) {}

void ChromaCompassShader::setUniforms(const ofFbo& input) {
    (void)input;
    const ChromaCompassSettings& s = *typedSettings;
    // These uniform names follow from the Parameters' own names, so renaming one of the five in
    // the constructor also changes the uniform that the program has to declare.
    setParameterUniforms(*program, {s.rotationAngle, s.pivotU, s.pivotV, s.saturationGamma, s.lumaShift});
    // Kept out of the list above because its uniform is not named after the Parameter "Mix"; `mix`
    // is also a built-in GLSL function.
    program->setUniform1f("mixAmount", s.mix->value);
}
