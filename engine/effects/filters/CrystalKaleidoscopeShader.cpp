/*
 * Feeds five sliders and the input frame to a program that folds the picture into mirrored facets.
 * The settings build and load the values; setUniforms sends them on, holding the facet count in
 * range, and binds the frame last.
 */
#include "engine/effects/filters/CrystalKaleidoscopeShader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/filters/KaleidoscopeShader.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

CrystalKaleidoscopeSettings::CrystalKaleidoscopeSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      scale(std::make_shared<Parameter>("Scale", 3.0f, 1.0f, 10.0f, ParameterType_Float)),
      sides(std::make_shared<Parameter>("Sides", 3.0f, 3.0f, 12.0f, ParameterType_Int)),
      rotation(std::make_shared<Parameter>("Rotation", 0.0f, 0.0f, 6.2831855f, ParameterType_Float)),
      autorotate(std::make_shared<Parameter>("Autorotate", 0.0f, 0.0f, 2.0f, ParameterType_Float)),
      shift(std::make_shared<Parameter>("Shift", 0.0f, -1.0f, 1.0f, ParameterType_Float)) {
    // All five get an oscillator, the Int "Sides" included, so the facet count can change while
    // the effect runs.
    listLoadAndRegister(*this, {scale, sides, rotation, autorotate, shift},
                        waveformOscillatorsFor({scale, sides, rotation, autorotate, shift}), std::move(json));
}

CrystalKaleidoscopeShader::CrystalKaleidoscopeShader(CrystalKaleidoscopeSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/CrystalKaleidoscope", .clearsTwice = true}),
      typedSettings(settings) {}

void CrystalKaleidoscopeShader::setUniforms(const ofFbo& input) {
    const CrystalKaleidoscopeSettings& s = *typedSettings;
    program->setUniform1f("scale", s.scale->value);
    // The clamp repeats the slider's range at the point of use, so the program gets 3 to 12
    // whatever intValue holds: 2 becomes 3 and 20 becomes 12. The cast is there because the
    // uniform is a float.
    program->setUniform1f("sides", static_cast<float>(std::clamp(s.sides->intValue, 3, 12)));
    program->setUniform1f("rotation", s.rotation->value);
    program->setUniform1f("autorotate", s.autorotate->value);
    program->setUniform1f("shift", s.shift->value);
    // This is why `input` is used here: the frame itself is bound as "tex" on unit 0, along with
    // the values.
    bindInputOnUnitZero(*program, input);
}
