/*
 * Sends line styling, a scaled time and two audio arrays to a waveform program. It keeps no state
 * between frames: everything is read afresh in setUniforms. The parameters go first because the
 * method returns early when there is no audio source.
 */
#include "engine/effects/generators/AudioWaveformShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

// "Color Shift" runs up to 2 pi, one full turn in radians.
const std::vector<ParameterRow> kAudioWaveformRows = {
    {"Thickness", ParameterType_Float, 1.0f, 0.5f, 5.0f, true},
    {"Line Count", ParameterType_Int, 5.0f, 1.0f, 15.0f, false},
    {"Amplitude", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Color Shift", ParameterType_Float, 0.0f, 0.0f, 6.2831855f, true},
    {"Glow Intensity", ParameterType_Float, 1.0f, 0.1f, 3.0f, true},
};

}  // namespace

// The caller supplies the display name here, while the row table stays the same for any name.
AudioWaveformSettings::AudioWaveformSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kAudioWaveformRows) {}

AudioWaveformShader::AudioWaveformShader(AudioWaveformSettings* settings)
    : GeneratorShader(settings, "shaders/AudioWaveform"), typedSettings(settings) {}

void AudioWaveformShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("time", s.value("Speed") * TimeParameters::instance().time->value);
    p.setUniform1f("thickness", s.value("Thickness"));
    p.setUniform1i("lineCount", s.clampedInt("Line Count"));
    p.setUniform1f("amplitude", s.value("Amplitude"));
    p.setUniform1f("colorShift", s.value("Color Shift"));
    p.setUniform1f("glowIntensity", s.value("Glow Intensity"));
    const AudioFrame audio;
    if (!audio.hasSource()) return;
    const std::vector<float> spectrum = audio.scaledSpectrum();
    // The upload reads exactly 256 floats from the pointer, so a shorter vector must be skipped or
    // it would read past its end. The waveform has the same rule.
    if (spectrum.size() >= 256) p.setUniform1fv("audio", spectrum.data(), 256);
    const std::vector<float> waveform = audio.waveform();
    if (waveform.size() >= 256) p.setUniform1fv("waveform", waveform.data(), 256);
}
