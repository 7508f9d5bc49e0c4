/*
 * Sends a size, an integer count and a colour to the Rings program. Size and count come from the
 * row table, while the colour is a parameter of its own, read through its member.
 */
#include "engine/effects/generators/RingsShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kRingsRows = {
    {"Ring Size", ParameterType_Float, 5.0f, 0.1f, 10.0f, true},
    {"Ring Count", ParameterType_Int, 10.0f, 1.0f, 100.0f, false},
};

}  // namespace

RingsSettings::RingsSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kRingsRows, OscillatorOrder::AfterEachParameter, SettingsStart::RegisterOnly),
      color(std::make_shared<Parameter>("Color", ParameterType_Color)) {
    // This runs after the base constructor has ended, so the registration done there cannot
    // include the colour.
    color->setColor(1.0f, 1.0f, 0.0f, 1.0f);
}

RingsShader::RingsShader(RingsSettings* settings)
    : GeneratorShader(settings, "shaders/Rings"), typedSettings(settings) {}

void RingsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const RingsSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("ringSize", s.value("Ring Size"));
    // The count goes out through the integer call, which must agree with the type of the uniform
    // in the shader; its row runs from 1 to 100.
    p.setUniform1i("ringCount", s.clampedInt("Ring Count"));
    setRgb(p, "color", *s.color->color);
}
