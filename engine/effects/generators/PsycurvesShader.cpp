/*
 * Sends three table knobs and one colour to the Psycurves program. The colour is a separate
 * parameter held outside the table, so setUniforms reads it through its own member and not by row
 * name.
 */
#include "engine/effects/generators/PsycurvesShader.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kPsycurvesRows = {
    {"Rotation Angle", ParameterType_Float, 45.0f, 0.0f, 360.0f, true},
    {"Pattern Density", ParameterType_Float, 15.0f, 5.0f, 30.0f, true},
    {"Time Scale", ParameterType_Float, 1.0f, 0.1f, 5.0f, true},
};

}  // namespace

PsycurvesSettings::PsycurvesSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kPsycurvesRows, OscillatorOrder::AfterEachParameter, SettingsStart::RegisterOnly),
      colorCycle(std::make_shared<Parameter>("Color Cycle", ParameterType_Color)) {
    // The base constructor has already finished when this parameter is created, so the
    // registration done there cannot include it. It starts as opaque white on each construction.
    colorCycle->setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

PsycurvesShader::PsycurvesShader(PsycurvesSettings* settings)
    : GeneratorShader(settings, "shaders/Psycurves"), typedSettings(settings) {}

void PsycurvesShader::setUniforms(const ofFbo& input) {
    (void)input;
    const PsycurvesSettings& s = *typedSettings;
    const ofShader& p = *program;
    // The knob is in degrees and the uniform in radians: the default of 45 becomes about 0.785,
    // and the top of the range, 360, about 6.283.
    p.setUniform1f("rotationAngle", static_cast<float>(s.value("Rotation Angle") * M_PI / 180.0));
    p.setUniform1f("patternDensity", s.value("Pattern Density"));
    setRgb(p, "colorCycle", *s.colorCycle->color);
    p.setUniform1f("timeScale", s.value("Time Scale"));
}
