/*
 * Sends audio data and the cave controls to the MarbleCaves program. The settings object is built
 * from the row table, and setUniforms reads it back by row name. No clock or phase is kept here,
 * so Speed and Color Speed go out as plain values.
 */
#include "engine/effects/generators/MarbleCavesShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kMarbleCavesRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Twist", ParameterType_Float, 1.0f, 0.5f, 1.5f, true},
    {"Offset", ParameterType_Float, 0.0f, -10.0f, 10.0f, true},
    {"Steps", ParameterType_Int, 79.0f, 30.0f, 120.0f, false},
    {"Detail A", ParameterType_Float, 8.0f, 2.0f, 20.0f, true},
    {"Detail B", ParameterType_Float, 24.0f, 8.0f, 48.0f, true},
    {"Density", ParameterType_Float, 4.0f, 1.0f, 12.0f, true},
    {"Translucency", ParameterType_Float, 0.0005f, 0.0001f, 0.005f, true},
    {"Reflection", ParameterType_Float, 0.1f, 0.0f, 1.0f, true},
    {"Pool Height", ParameterType_Float, 0.1f, -0.5f, 0.5f, true},
    {"Color Speed", ParameterType_Float, 5.0f, 0.0f, 15.0f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 6.2832f, true},
    {"Wisp", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Audio Amount", ParameterType_Float, 2.0f, 0.0f, 8.0f, true},
    {"Brightness", ParameterType_Float, 1.0f, 0.1f, 3.0f, true},
};

}  // namespace

MarbleCavesSettings::MarbleCavesSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "MarbleCaves", kMarbleCavesRows) {}

MarbleCavesShader::MarbleCavesShader(MarbleCavesSettings* settings)
    : GeneratorShader(settings, "shaders/MarbleCaves"), typedSettings(settings) {}

void MarbleCavesShader::setUniforms(const ofFbo& input) {
    (void)input;
    const MarbleCavesSettings& s = *typedSettings;
    const ofShader& p = *program;
    // A fresh AudioFrame is made for this call and dropped at the end of the statement, so the
    // shader object holds no audio data between frames. Audio Amount is sent separately.
    AudioFrame().upload(p);
    p.setUniform1f("audioAmount", s.value("Audio Amount"));
    p.setUniform1f("speed", s.value("Speed"));
    p.setUniform1f("twist", s.value("Twist"));
    p.setUniform1f("offset", s.value("Offset"));
    // Steps is an Int row, 30 to 120, sent as a float; the program must declare the uniform to
    // match.
    p.setUniform1f("steps", s.clampedValue("Steps"));
    p.setUniform1f("detailA", s.value("Detail A"));
    p.setUniform1f("detailB", s.value("Detail B"));
    p.setUniform1f("density", s.value("Density"));
    p.setUniform1f("translucency", s.value("Translucency"));
    p.setUniform1f("reflection", s.value("Reflection"));
    p.setUniform1f("poolHeight", s.value("Pool Height"));
    p.setUniform1f("colorSpeed", s.value("Color Speed"));
    // This row runs to 6.2832, whereas the Hue Shift rows of Iridescent and MarbleFlow end at 1,
    // so a value cannot be carried over unscaled.
    p.setUniform1f("hueShift", s.value("Hue Shift"));
    p.setUniform1f("wisp", s.value("Wisp"));
    p.setUniform1f("brightness", s.value("Brightness"));
}
