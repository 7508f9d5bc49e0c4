/*
 * Draws the waveform in a base colour with an outline. setUniforms sends the colours and the
 * thickness first, then passes row 2 of the audio source to setAudioUniform, which guards and
 * limits the upload.
 */
#include "engine/effects/generators/AudioOscillatorShader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kAudioOscillatorRows = {
    {"Base Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {1.0f, 1.0f, 1.0f, 1.0f}},
    {"Outline Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.0f, 1.0f, 1.0f, 1.0f}},
    {"Outline Thickness", ParameterType_Float, 2.0f, 0.0f, 10.0f, true},
};

}  // namespace

AudioOscillatorSettings::AudioOscillatorSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioOscillator", kAudioOscillatorRows) {}

AudioOscillatorShader::AudioOscillatorShader(AudioOscillatorSettings* settings)
    : GeneratorShader(settings, "shaders/AudioOscillator"), typedSettings(settings) {}

void AudioOscillatorShader::setAudioUniform(const float* samples, int count) {
    // Null or an empty count leaves the uniform as it was.
    if (!samples || count <= 0) return;
    // At most 256 values are sent, so a count of 1024 uploads just the first 256.
    program->setUniform1fv("audio", samples, std::min(count, 256));
}

void AudioOscillatorShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    const auto& base = s.color("Base Color");
    const auto& outline = s.color("Outline Color");
    // Only red, green and blue are sent; alpha is dropped for both colours.
    p.setUniform3f("baseColor", base[0], base[1], base[2]);
    p.setUniform3f("outlineColor", outline[0], outline[1], outline[2]);
    p.setUniform1f("outlineThickness", s.value("Outline Thickness"));
    const AudioFrame audio;
    // The test is needed because row gives zeros, not null, without a source: setAudioUniform
    // would accept them and upload a flat line.
    if (audio.hasSource()) setAudioUniform(audio.row(2), AudioFrame::kRowLength);
}
