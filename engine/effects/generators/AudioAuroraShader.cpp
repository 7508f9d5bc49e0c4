/*
 * Describes eight parameters and copies their values, with one row of the current audio source,
 * into the uniforms of its program. The table and setUniforms are tied only by the parameter
 * names, so a name changed in one must be changed in the other.
 */
#include "engine/effects/generators/AudioAuroraShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kAudioAuroraRows = {
    {"Ribbon Count", ParameterType_Int, 5.0f, 2.0f, 10.0f, false},
    {"Wave Speed", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Height", ParameterType_Float, 0.5f, 0.1f, 1.0f, true},
    {"Thickness", ParameterType_Float, 0.08f, 0.01f, 0.3f, true},
    {"Color Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Audio Sensitivity", ParameterType_Float, 3.0f, 0.1f, 8.0f, true},
    {"Brightness", ParameterType_Float, 1.5f, 0.1f, 3.0f, true},
    {"Decay", ParameterType_Float, 0.4f, 0.0f, 0.99f, true},
};

}  // namespace

AudioAuroraSettings::AudioAuroraSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioAurora", kAudioAuroraRows) {}

AudioAuroraShader::AudioAuroraShader(AudioAuroraSettings* settings)
    : GeneratorShader(settings, "shaders/AudioAurora"), typedSettings(settings) {}

void AudioAuroraShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // Sends row 0 under the name "audio", and sends nothing without a source. An OpenGL program
    // keeps a uniform until it is set again, so the last row sent can then remain in use.
    AudioFrame().upload(p);
    // The one integer uniform here: the setter has to match the type the program declares.
    p.setUniform1i("ribbonCount", s.clampedInt("Ribbon Count"));
    p.setUniform1f("waveSpeed", s.value("Wave Speed"));
    p.setUniform1f("height", s.value("Height"));
    p.setUniform1f("thickness", s.value("Thickness"));
    p.setUniform1f("colorShift", s.value("Color Shift"));
    p.setUniform1f("audioSensitivity", s.value("Audio Sensitivity"));
    p.setUniform1f("brightness", s.value("Brightness"));
    p.setUniform1f("decay", s.value("Decay"));
}
