/*
 * Turns a table of eight parameters and the current spectrum into the uniforms of its program. The
 * settings class hands the table to its base, and setUniforms reads it back by name, so both sides
 * must spell each name alike.
 */
#include "engine/effects/generators/AudioCymaticsShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kAudioCymaticsRows = {
    {"Mode Count", ParameterType_Int, 6.0f, 2.0f, 12.0f, false},
    {"Sharpness", ParameterType_Float, 3.0f, 0.5f, 15.0f, true},
    {"Scale", ParameterType_Float, 2.0f, 0.5f, 4.0f, true},
    {"Rotation", ParameterType_Float, 0.2f, 0.0f, 2.0f, true},
    {"Color Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Audio Sensitivity", ParameterType_Float, 2.0f, 0.1f, 5.0f, true},
    {"Brightness", ParameterType_Float, 1.5f, 0.1f, 3.0f, true},
    {"Decay", ParameterType_Float, 0.3f, 0.0f, 0.99f, true},
};

}  // namespace

AudioCymaticsSettings::AudioCymaticsSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioCymatics", kAudioCymaticsRows) {}

// The same pointer goes to the base, which owns it, and to typedSettings, which must not delete
// it.
AudioCymaticsShader::AudioCymaticsShader(AudioCymaticsSettings* settings)
    : GeneratorShader(settings, "shaders/AudioCymatics"), typedSettings(settings) {}

void AudioCymaticsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // The temporary frame holds the source until the end of this statement, long enough for the
    // row to be sent.
    AudioFrame().upload(p);
    // Sent as an integer, unlike the seven floats below, to match an integer uniform in the
    // program.
    p.setUniform1i("modeCount", s.clampedInt("Mode Count"));
    p.setUniform1f("sharpness", s.value("Sharpness"));
    p.setUniform1f("scale", s.value("Scale"));
    p.setUniform1f("rotation", s.value("Rotation"));
    p.setUniform1f("colorShift", s.value("Color Shift"));
    p.setUniform1f("audioSensitivity", s.value("Audio Sensitivity"));
    p.setUniform1f("brightness", s.value("Brightness"));
    p.setUniform1f("decay", s.value("Decay"));
}
