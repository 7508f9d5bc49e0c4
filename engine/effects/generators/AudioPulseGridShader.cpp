/*
 * Feeds a dot-grid program with live audio and eight user parameters. The settings class hands its
 * table of rows to TableSettings, and setUniforms reads the values back by name on each call and
 * sends them to the program. Nothing is kept between frames on this side, so any motion comes from
 * the program and the audio upload.
 */
#include "engine/effects/generators/AudioPulseGridShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

namespace {

// The name in each row is also the lookup key used in setUniforms, so a rename has to be made in
// both places.
const std::vector<ParameterRow> kAudioPulseGridRows = {
    {"Columns", ParameterType_Int, 16.0f, 4.0f, 32.0f, false},
    {"Dot Size", ParameterType_Float, 0.8f, 0.1f, 2.0f, true},
    {"Pulse Strength", ParameterType_Float, 1.5f, 0.0f, 4.0f, true},
    {"Glow Falloff", ParameterType_Float, 3.0f, 1.0f, 10.0f, true},
    {"Color Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Audio Sensitivity", ParameterType_Float, 2.0f, 0.1f, 5.0f, true},
    {"Brightness", ParameterType_Float, 1.2f, 0.1f, 3.0f, true},
    {"Scroll Speed", ParameterType_Float, 0.5f, 0.0f, 3.0f, true},
};

}  // namespace

AudioPulseGridSettings::AudioPulseGridSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioPulseGrid", kAudioPulseGridRows) {}

AudioPulseGridShader::AudioPulseGridShader(AudioPulseGridSettings* settings)
    : GeneratorShader(settings, "shaders/AudioPulseGrid"), typedSettings(settings) {}

void AudioPulseGridShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    AudioFrame().upload(p);
    // The column count goes up as an integer uniform through clampedInt; its row allows 4 to 32.
    p.setUniform1i("columns", s.clampedInt("Columns"));
    p.setUniform1f("dotSize", s.value("Dot Size"));
    p.setUniform1f("pulseStrength", s.value("Pulse Strength"));
    p.setUniform1f("glowFalloff", s.value("Glow Falloff"));
    p.setUniform1f("colorShift", s.value("Color Shift"));
    p.setUniform1f("audioSensitivity", s.value("Audio Sensitivity"));
    p.setUniform1f("brightness", s.value("Brightness"));
    p.setUniform1f("decay", s.value("Scroll Speed"));
}
