/*
 * Supplies an ink-on-water program with frame time, beat data and slow band averages. Each call to
 * shade measures the frame, updates the three averages and stores them in members, and only then
 * lets the base draw, since setUniforms sends those members on.
 */
#include "engine/effects/generators/AudioSuminagashiShader.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/AudioHelpers.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

// These names are lookup keys for setUniforms, and the uniform can differ: "Gestures" arrives as
// "gestureStrength".
const std::vector<ParameterRow> kAudioSuminagashiRows = {
    {"Drop Force", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Kick Punch", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Current", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Gestures", ParameterType_Float, 1.0f, 0.0f, 1.5f, true},
    {"Shimmer", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Separation", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Tension", ParameterType_Float, 1.0f, 0.0f, 1.5f, true},
    {"Vignette", ParameterType_Float, 1.0f, 0.0f, 1.0f, true},
    {"Audio Sensitivity", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
};

}  // namespace

AudioSuminagashiSettings::AudioSuminagashiSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioSuminagashi", kAudioSuminagashiRows) {}

AudioSuminagashiShader::AudioSuminagashiShader(AudioSuminagashiSettings* settings)
    : GeneratorShader(settings, "shaders/AudioSuminagashi"), typedSettings(settings) {}

void AudioSuminagashiShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    frameDt = clock.advance(TimeParameters::instance().time->value);
    const AudioFrame audio;
    // The bounds are fractions of the spectrum, and the narrow gaps between the bands count
    // towards none of them.
    const float bass = spectrumBandAverage(audio.spectrum(), 0.0f, 0.08f);
    const float mid = spectrumBandAverage(audio.spectrum(), 0.1f, 0.45f);
    const float high = spectrumBandAverage(audio.spectrum(), 0.5f, 1.0f);
    // The first frame sets the averages to the current bands, so they do not have to climb from 0
    // over several seconds.
    if (!bandsSeeded) {
        bassAvg = bass;
        midAvg = mid;
        highAvg = high;
        bandsSeeded = true;
    }
    // The exponential makes the smoothing independent of frame rate. At 60 frames per second k is
    // about 0.0042, and a frame time of 0 gives k = 0, which holds the averages.
    const float k = 1.0f - std::exp(-0.25f * frameDt);
    bassAvg += k * (bass - bassAvg);
    midAvg += k * (mid - midAvg);
    highAvg += k * (high - highAvg);
    GeneratorShader::shade(std::move(input), std::move(output));
}

void AudioSuminagashiShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // One frame object serves the upload, the beat pulse and the tempo. Sensitivity is sent
    // separately, so the averages go up unscaled.
    const AudioFrame audio;
    audio.uploadAlways(p);
    p.setUniform1f("frameDt", frameDt);
    p.setUniform1f("bassAvg", bassAvg);
    p.setUniform1f("midAvg", midAvg);
    p.setUniform1f("highAvg", highAvg);
    p.setUniform1f("beatPulse", audio.beatPulse());
    p.setUniform1f("bpm", audio.tempo());
    p.setUniform1f("dropForce", s.value("Drop Force"));
    p.setUniform1f("kickPunch", s.value("Kick Punch"));
    p.setUniform1f("current", s.value("Current"));
    p.setUniform1f("gestureStrength", s.value("Gestures"));
    p.setUniform1f("shimmer", s.value("Shimmer"));
    p.setUniform1f("separation", s.value("Separation"));
    p.setUniform1f("tension", s.value("Tension"));
    p.setUniform1f("vignette", s.value("Vignette"));
    p.setUniform1f("audioSensitivity", s.value("Audio Sensitivity"));
}
