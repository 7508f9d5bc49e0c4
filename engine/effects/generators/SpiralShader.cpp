/*
 * Feeds a two-colour spiral shader. Speed and size come from the table, while the two colours are
 * separate parameters that the settings object holds outside its parameter list; setUniforms
 * brings both kinds together with the global time.
 */
#include "engine/effects/generators/SpiralShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kSpiralRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Size", ParameterType_Float, 2.5f, 0.1f, 10.0f, true},
};

}  // namespace

SpiralSettings::SpiralSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Spiral", kSpiralRows),
      mainColor(std::make_shared<Parameter>("Main Color", 1.0f, -1.0f, 2.0f, ParameterType_Float)),
      secondaryColor(std::make_shared<Parameter>("Secondary Color", 1.0f, -1.0f, 2.0f, ParameterType_Float)) {
    // setUniforms dereferences both colours without a check, so they are set here, before any
    // drawing.
    mainColor->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    secondaryColor->setColor(0.0f, 0.0f, 0.0f, 1.0f);
}

SpiralShader::SpiralShader(SpiralSettings* settings)
    : GeneratorShader(settings, "shaders/Spiral"), typedSettings(settings) {}

void SpiralShader::setUniforms(const ofFbo& input) {
    (void)input;
    const SpiralSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("size", s.value("Size"));
    setRgb(p, "mainColor", *s.mainColor->color);
    setRgb(p, "secondaryColor", *s.secondaryColor->color);
    // "Speed" is already multiplied into the time, 2 at time 10 giving 20, so the separate speed
    // uniform stays at 1.
    p.setUniform1f("time", s.value("Speed") * TimeParameters::instance().time->value);
    p.setUniform1f("speed", 1.0f);
}
