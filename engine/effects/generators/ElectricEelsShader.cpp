/*
 * Sends the camera, motion and glow settings of the ElectricEels program. The table gives each row
 * its label, starting value and range, and setUniforms looks the rows up by those labels on each
 * call. The override does not call the base version, so a new row needs its own upload line here
 * as well as a table entry.
 */
#include "engine/effects/generators/ElectricEelsShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

// The labels must match the strings in setUniforms letter for letter, and each uniform is the
// label in camel case, as in "Fog Decay" and "fogDecay".
const std::vector<ParameterRow> kElectricEelsRows = {
    {"Orb X", ParameterType_Float, 0.0f, -2.0f, 2.0f, true},
    {"Orb Y", ParameterType_Float, 0.0f, -2.0f, 2.0f, true},
    {"Flow Speed", ParameterType_Float, 1.5f, 0.1f, 4.0f, true},
    {"Twist Speed", ParameterType_Float, 0.1f, 0.0f, 2.0f, true},
    {"Camera Sway", ParameterType_Float, 0.2f, 0.0f, 1.0f, true},
    {"Zoom", ParameterType_Float, 2.0f, 0.5f, 4.0f, true},
    {"Layer Count", ParameterType_Int, 4.0f, 1.0f, 8.0f, false},
    {"Repetition", ParameterType_Int, 27.0f, 6.0f, 64.0f, false},
    {"Glow Intensity", ParameterType_Float, 1.0f, 0.1f, 5.0f, true},
    {"Thickness", ParameterType_Float, 1.0f, 0.3f, 3.0f, true},
    {"Fog Decay", ParameterType_Float, 0.04f, 0.0f, 0.2f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
};

}  // namespace

ElectricEelsSettings::ElectricEelsSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "ElectricEels", kElectricEelsRows) {}

ElectricEelsShader::ElectricEelsShader(ElectricEelsSettings* settings)
    : GeneratorShader(settings, "shaders/ElectricEels"), typedSettings(settings) {}

void ElectricEelsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("orbX", s.value("Orb X"));
    p.setUniform1f("orbY", s.value("Orb Y"));
    p.setUniform1f("flowSpeed", s.value("Flow Speed"));
    p.setUniform1f("twistSpeed", s.value("Twist Speed"));
    p.setUniform1f("cameraSway", s.value("Camera Sway"));
    p.setUniform1f("zoom", s.value("Zoom"));
    // The two Int rows go through clampedInt, so a stored "Layer Count" of 20 is sent as 8 and a
    // "Repetition" of 100 as 64.
    p.setUniform1i("layerCount", s.clampedInt("Layer Count"));
    p.setUniform1i("repetition", s.clampedInt("Repetition"));
    p.setUniform1f("glowIntensity", s.value("Glow Intensity"));
    p.setUniform1f("thickness", s.value("Thickness"));
    p.setUniform1f("fogDecay", s.value("Fog Decay"));
    p.setUniform1f("hueShift", s.value("Hue Shift"));
}
