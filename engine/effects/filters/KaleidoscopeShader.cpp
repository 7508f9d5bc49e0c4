/*
 * Builds the three parameters and sends them to the kaleidoscope program by hand, then binds the
 * input texture again. The shared helpers make the oscillators and do the listing, loading and
 * registering.
 */
#include "engine/effects/filters/KaleidoscopeShader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

// Rotation starts at the bottom of its range, 1, not at 0.
KaleidoscopeSettings::KaleidoscopeSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      sides(std::make_shared<Parameter>("Sides", 4.0f, 1.0f, 10.0f, ParameterType_Int)),
      frameShift(std::make_shared<Parameter>("Frame Shift", 0.25f, 0.0f, 1.0f, ParameterType_Float)),
      rotation(std::make_shared<Parameter>("Rotation", 1.0f, 1.0f, 6.2831855f, ParameterType_Float)) {
    listLoadAndRegister(*this, {sides, frameShift, rotation}, waveformOscillatorsFor({sides, frameShift, rotation}),
                        std::move(json));
}

KaleidoscopeShader::KaleidoscopeShader(KaleidoscopeSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/kaleidoscope", .clearsTwice = true, .sendsTime = false}),
      typedSettings(settings) {}

void KaleidoscopeShader::setUniforms(const ofFbo& input) {
    const KaleidoscopeSettings& s = *typedSettings;
    // Sides is read from the int mirror and held to 1 to 10 whatever was stored: 0 becomes 1 and
    // 14 becomes 10. It goes out as a float because the uniform is one.
    program->setUniform1f("sides", static_cast<float>(std::clamp(s.sides->intValue, 1, 10)));
    // The uniform is "shift", which the name "Frame Shift" would not give by the naming rule.
    program->setUniform1f("shift", s.frameShift->value);
    program->setUniform1f("rotation", s.rotation->value);
    bindInputOnUnitZero(*program, input);
}

void bindInputOnUnitZero(const ofShader& program, const ofFbo& input) {
    program.setUniformTexture("tex", input.getTexture(), 0);
}
