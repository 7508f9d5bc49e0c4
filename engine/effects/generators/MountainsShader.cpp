/*
 * Sends the terrain's colours, shape and fade to the Mountains program. Colour rows are read
 * through colorLiftedByValue, which joins a slider with the row's colour, and the others as plain
 * numbers. Nothing is kept between frames here.
 */
#include "engine/effects/generators/MountainsShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"

namespace {

// The three colour rows are Float, so their range of -1 to 2 belongs to the slider and not to a
// colour channel. Mountain and Valley also spell out an RGBA colour, white, while Background gives
// none.
const std::vector<ParameterRow> kMountainsRows = {
    {"Background Color", ParameterType_Float, 1.0f, -1.0f, 2.0f, false},
    {"Alpha", ParameterType_Float, 1.0f, 0.0f, 1.0f, false},
    {"Height Scale", ParameterType_Float, 0.5f, 0.0f, 2.0f, true},
    {"Y Translate", ParameterType_Float, 1.0f, -2.0f, 2.0f, true},
    {"Crinkle", ParameterType_Float, 0.8f, 0.0f, 3.0f, true},
    {"Stretch", ParameterType_Float, 0.6f, 0.0f, 1.0f, true},
    {"Slide", ParameterType_Float, -0.1f, 0.0f, 1.0f, true},
    {"Angle", ParameterType_Float, 0.8f, 0.0f, 1.0f, true},
    {"Z Distance", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Mountain Color", ParameterType_Float, 1.0f, -1.0f, 2.0f, false, {1.0f, 1.0f, 1.0f, 1.0f}},
    {"Valley Color", ParameterType_Float, 1.0f, -1.0f, 2.0f, false, {1.0f, 1.0f, 1.0f, 1.0f}},
    {"Fade", ParameterType_Float, 0.3f, 0.0f, 0.5f, true},
};

}  // namespace

// Asks for AfterAllParameters explicitly, where the other row tables here rely on the default
// order.
MountainsSettings::MountainsSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kMountainsRows, OscillatorOrder::AfterAllParameters) {}

MountainsShader::MountainsShader(MountainsSettings* settings)
    : GeneratorShader(settings, "shaders/Mountains"), typedSettings(settings) {}

void MountainsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const MountainsSettings& s = *typedSettings;
    const ofShader& p = *program;
    // The three colours are Float rows: each slider lifts or darkens its RGBA colour.
    const auto bg = s.colorLiftedByValue("Background Color");
    // Opacity comes from the Alpha row; the fourth component of the lifted background colour is
    // not used.
    p.setUniform4f("color", bg[0], bg[1], bg[2], s.value("Alpha"));
    setRgb(p, "mountainColor", s.colorLiftedByValue("Mountain Color"));
    setRgb(p, "valleyColor", s.colorLiftedByValue("Valley Color"));
    p.setUniform1f("heightScale", s.value("Height Scale"));
    p.setUniform1f("yTranslate", s.value("Y Translate"));
    p.setUniform1f("zDistance", s.value("Z Distance"));
    // The four rotate uniforms take Crinkle, Stretch, Slide and Angle in X, Y, Z, W order, so the
    // row names give no hint of the target.
    p.setUniform1f("rotateX", s.value("Crinkle"));
    p.setUniform1f("rotateY", s.value("Stretch"));
    p.setUniform1f("rotateZ", s.value("Slide"));
    p.setUniform1f("rotateW", s.value("Angle"));
    p.setUniform1f("fade", s.value("Fade"));
}
