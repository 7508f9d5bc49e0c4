/*
 * Drives a silk program from smoothed audio levels and a private animation clock. On each call
 * shade advances the clock, then the envelopes in AudioSilkState, then draws through the base.
 * setUniforms sends the resulting levels beside the plain parameters and changes no state.
 */
#include "engine/effects/generators/AudioSilkShader.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/AudioHelpers.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kAudioSilkRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Scale", ParameterType_Float, 1.1f, 0.4f, 3.0f, true},
    {"Ripple", ParameterType_Float, 0.55f, 0.0f, 1.2f, true},
    {"Sheen", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Gust", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Audio Sensitivity", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Brightness", ParameterType_Float, 1.5f, 0.2f, 4.0f, true},
};

}  // namespace

AudioSilkSettings::AudioSilkSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioSilk", kAudioSilkRows) {}

AudioSilkShader::AudioSilkShader(AudioSilkSettings* settings)
    : GeneratorShader(settings, "shaders/AudioSilk"), typedSettings(settings) {}

void AudioSilkState::update(float dt, const float* spectrum, const float* history, float sensitivity) {
    using namespace audiogen;
    const float live = audioPresence(spectrum);
    const float rms = historyLevel(history);
    // Starting from the current level avoids a false kick on the first sound, when the average
    // would still be 0.
    if (rmsAvg <= 0.0f) rmsAvg = rms;
    follow(rmsAvg, rms, 4.0f, dt);
    // At sensitivity 1 the level must pass 1.25 times its average to register, and 1.8 times gives
    // a full kick.
    const float target =
        smoothUnit(((rms / std::max(rmsAvg, 0.001f) - 1.0f) * (sensitivity * 0.25f + 0.75f) - 0.25f) / 0.55f) * live;
    // While falling, the level ignores the target and shrinks by a fixed rate, to about 2 percent
    // after one second.
    if (kickLevel < target)
        follow(kickLevel, target, 0.06f, dt);
    else
        kickLevel *= std::exp(-4.0f * dt);
    const float mid = spectrumBandAverage(spectrum, 0.1f, 0.45f);
    const float high = spectrumBandAverage(spectrum, 0.5f, 1.0f);
    // The slow averages are floored at 0.001 below, so this test still holds after silent frames.
    // The first audible frame then seeds the bands instead of reading as a surge.
    if (live > 0.01f && std::max(midSlow, highSlow) <= 0.001f) {
        midFast = midSlow = mid;
        highFast = highSlow = high;
    }
    follow(midFast, mid, 0.25f, dt);
    follow(midSlow, midFast, 8.0f, dt);
    midSlow = std::max(midSlow, 0.001f);
    follow(highFast, high, 0.25f, dt);
    follow(highSlow, highFast, 8.0f, dt);
    highSlow = std::max(highSlow, 0.001f);
    // At sensitivity 1 this is 0.5, so a band 20 percent above its average gives 0.6 before
    // smoothing.
    const float g = (sensitivity * 0.5f + 0.5f) * 0.5f;
    midLevel = smoothUnit((midFast / midSlow - 1.0f) * g + 0.5f);
    highLevel = smoothUnit((highFast / highSlow - 1.0f) * g + 0.5f);
}

void AudioSilkShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    const float dt = clock.advance(TimeParameters::instance().time->value);
    // Adding up scaled steps means a change of "Speed" alters the pace from now on without making
    // the animation jump.
    silkTime += dt * typedSettings->value("Speed");
    const AudioFrame audio;
    follower.update(dt, audio.spectrum(), audio.history(), typedSettings->value("Audio Sensitivity"));
    GeneratorShader::shade(std::move(input), std::move(output));
}

void AudioSilkShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    AudioFrame().upload(p);
    p.setUniform1f("scale", s.value("Scale"));
    p.setUniform1f("ripple", s.value("Ripple"));
    p.setUniform1f("sheen", s.value("Sheen"));
    p.setUniform1f("gust", s.value("Gust"));
    p.setUniform1f("hueShift", s.value("Hue Shift"));
    p.setUniform1f("audioSensitivity", s.value("Audio Sensitivity"));
    p.setUniform1f("brightness", s.value("Brightness"));
    p.setUniform1f("kickLevel", follower.kickLevel);
    p.setUniform1f("midLevel", follower.midLevel);
    p.setUniform1f("highLevel", follower.highLevel);
    p.setUniform1f("time", silkTime);
}
