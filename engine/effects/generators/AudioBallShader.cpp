/*
 * Joins a table of five parameters to a program that also takes the audio spectrum. The settings
 * hold the values, and setUniforms looks them up by name on each call and passes them on.
 */
#include "engine/effects/generators/AudioBallShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kAudioBallRows = {
    {"Dot Count", ParameterType_Int, 40.0f, 5.0f, 80.0f, true},
    {"Ring Radius", ParameterType_Float, 0.25f, 0.05f, 0.5f, true},
    {"Dot Brightness", ParameterType_Float, 0.02f, 0.005f, 0.1f, true},
    {"Audio Scale", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Background Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false},
};

}  // namespace

AudioBallSettings::AudioBallSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioBall", kAudioBallRows) {}

AudioBallShader::AudioBallShader(AudioBallSettings* settings)
    : GeneratorShader(settings, "shaders/AudioBall"), typedSettings(settings) {}

void AudioBallShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    AudioFrame().upload(p);
    // The row is an Int, yet the count is sent as a float, so the program's uniform must be a
    // float as well. Using setUniform1i here would not match it.
    p.setUniform1f("dotCount", s.clampedValue("Dot Count"));
    p.setUniform1f("ringRadius", s.value("Ring Radius"));
    p.setUniform1f("dotBrightness", s.value("Dot Brightness"));
    p.setUniform1f("audioScale", s.value("Audio Scale"));
    // Bound by reference and used at once. All four channels are sent, so alpha reaches the
    // program too.
    const auto& bg = s.color("Background Color");
    p.setUniform4f("bgColor", bg[0], bg[1], bg[2], bg[3]);
}
