/*
 * Simulates a row of pendulums driven by sound and hands the result to a shader program. Each
 * frame, shade advances the clock, feeds the spectrum, the sample history and four settings to the
 * state's update, and only then runs the base class drawing; setUniforms copies the finished state
 * out and computes nothing itself. Inside update the order matters: band levels give the kicks,
 * kicks drive the spring, and the spring's swing scales the pendulum angles.
 */
#include "engine/effects/generators/AudioPendulumShader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/AudioHelpers.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

// The labels are also the lookup keys: shade and setUniforms fetch values by these exact strings,
// so a renamed row needs the same change there.
const std::vector<ParameterRow> kAudioPendulumRows = {
    {"Swing", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Kick Punch", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Pendulums", ParameterType_Int, 15.0f, 6.0f, 20.0f, false},
    {"Camera Drift", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Key Light", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Depth Of Field", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Haze", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Audio Sensitivity", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Brightness", ParameterType_Float, 1.0f, 0.2f, 3.0f, true},
};

}  // namespace

AudioPendulumSettings::AudioPendulumSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioPendulum", kAudioPendulumRows) {}

AudioPendulumShader::AudioPendulumShader(AudioPendulumSettings* settings)
    : GeneratorShader(settings, "shaders/AudioPendulum"), typedSettings(settings) {}

void AudioPendulumState::update(float t, float dt, const float* spectrum, const float* history, float sensitivity,
                                float swingAmount, float kickPunch, float pendulums) {
    using namespace audiogen;
    live = audioPresence(spectrum);
    const float low = spectrumBandAverage(spectrum, 0.0f, 0.06f);
    const float mid = spectrumBandAverage(spectrum, 0.06f, 0.3f);
    const float high = spectrumBandAverage(spectrum, 0.3f, 1.0f);
    // When sound arrives while the slow followers still sit at their floor, all six jump to the
    // current bands. Otherwise fast / slow would start from a tiny divisor and read as a huge
    // kick.
    if (live > 0.01f && std::max({lowSlow, midSlow, highSlow}) <= 0.001f) {
        lowFast = lowSlow = low;
        midFast = midSlow = mid;
        highFast = highSlow = high;
    }
    const float bands[3] = {low, mid, high};
    float* fast[3] = {&lowFast, &midFast, &highFast};
    float* slow[3] = {&lowSlow, &midSlow, &highSlow};
    for (int b = 0; b < 3; ++b) {
        follow(*fast[b], bands[b], 0.6f, dt);
        follow(*slow[b], *fast[b], 8.0f, dt);
        *slow[b] = std::max(*slow[b], 0.001f);
    }
    const float g = sensitivity * 0.5f + 0.5f;
    // The argument is 0.5 when the band sits at its own average. At sensitivity 1, a fast level
    // 1.5 times the slow one gives 0.5 * 0.5 + 0.5 = 0.75.
    const float lowKick = smoothUnit((lowFast / lowSlow - 1.0f) * g * 0.5f + 0.5f) * live;
    const float midKick = smoothUnit((midFast / midSlow - 1.0f) * g * 0.5f + 0.5f) * live;

    const float rms = historyLevel(history);
    if (rmsAvg <= 0.0f) rmsAvg = rms;
    follow(rmsAvg, rms, 4.0f, dt);
    // At sensitivity 1 the argument reaches 0 at 1.25 times the average loudness and 1 at 1.8
    // times.
    const float target =
        smoothUnit(((rms / std::max(rmsAvg, 0.001f) - 1.0f) * (sensitivity * 0.25f + 0.75f) - 0.25f) / 0.55f) * live;
    const float previous = kickEnv;
    kickEnv = std::max(kickEnv * std::exp(-dt / 0.18f), target);
    // Only the upward crossing of 0.5 counts, so a sustained loud passage punches the spring once;
    // kicks must also be more than 0.3 apart.
    if (kickEnv > 0.5f && previous <= 0.5f && t - lastKickTime > 0.3f) {
        lastKickTime = t;
        swingVelocity += kickPunch * 0.55f * swingAmount;
    }

    const float rest = (lowKick * 0.24f + 0.3f) * swingAmount;
    const float h = dt / 4.0f;
    // Four substeps keep the spring steadier on long frames. Velocity is updated before position,
    // and with stiffness 5 and damping 3.2 the spring slightly overshoots its rest point.
    for (int step = 0; step < 4; ++step) {
        swingVelocity += ((swing - rest) * -5.0f - swingVelocity * 3.2f) * h;
        swing += h * swingVelocity;
    }
    swing = std::clamp(swing, 0.0f, 1.0f);

    follow(rate, midKick * 0.25f + 0.9f, 2.0f, dt);
    // Accumulating the rate, not multiplying it by t, keeps the pendulums from jumping when the
    // rate changes.
    phase += static_cast<double>(rate) * dt;

    // A count from a saved file or a strand may be anything: it is a divisor and a loop bound.
    const float wanted = std::isfinite(pendulums) ? std::round(pendulums) : 4.0f;
    count = std::max(std::min(wanted, 20.0f), 4.0f);
    double sinSum = 0.0;
    double cosSum = 0.0;
    for (int i = 0; i < kPendulums; ++i) {
        // Pendulum i makes 40 + i cycles per 60 units of phase, so all line up again at each
        // multiple of 60; at 30, neighbours are in opposite phase.
        const double n = 40.0 + i;
        const double a = n * 2.0 * M_PI * phase / 60.0;
        angles[i] = static_cast<float>(std::sin(a)) * swing;
        // Length falls with the square of the frequency, as for a real pendulum: 1.75 for the
        // first, about 0.80 for the last.
        lengths[i] = static_cast<float>(1.75 * (40.0 / n) * (40.0 / n));
        if (static_cast<float>(i) < count) {
            sinSum += std::sin(a);
            cosSum += std::cos(a);
        }
    }
    // Length of the mean phase vector over the shown pendulums only, though all 20 angles are
    // filled in.
    align = static_cast<float>(std::sqrt(sinSum * sinSum + cosSum * cosSum) / count);

    follow(sparkleFast, high, 0.06f, dt);
    if (sparkleSlow <= 0.0f) sparkleSlow = std::max(high, 0.001f);
    follow(sparkleSlow, high, 2.0f, dt);
    sparkleSlow = std::max(sparkleSlow, 0.001f);
    const float sparkleTarget = smoothUnit(((sparkleFast / sparkleSlow - 1.0f) * g - 0.08f) / 0.42f) * live;
    sparkle = std::max(sparkle * std::exp(-dt / 0.3f), sparkleTarget);
    follow(warmth, midKick, 3.0f, dt);
    follow(orbit, (midKick - 0.5f) * 0.5f, 5.0f, dt);
}

void AudioPendulumShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    const float t = TimeParameters::instance().time->value;
    const float dt = clock.advance(t);
    const AudioFrame audio;
    const TableSettings& s = *typedSettings;
    state.update(t, dt, audio.spectrum(), audio.history(), s.value("Audio Sensitivity"), s.value("Swing"),
                 s.value("Kick Punch"), s.value("Pendulums"));
    GeneratorShader::shade(std::move(input), std::move(output));
}

void AudioPendulumShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    AudioFrame().uploadAlways(p);
    p.setUniform1fv("angles", state.angles.data(), AudioPendulumState::kPendulums);
    p.setUniform1fv("lengths", state.lengths.data(), AudioPendulumState::kPendulums);
    p.setUniform1f("count", state.count);
    p.setUniform1f("align", state.align);
    p.setUniform1f("kickEnv", state.kickEnv);
    p.setUniform1f("sparkle", state.sparkle);
    p.setUniform1f("warmth", state.warmth);
    p.setUniform1f("orbit", state.orbit);
    p.setUniform1f("live", state.live);
    p.setUniform1f("cameraDrift", s.value("Camera Drift"));
    p.setUniform1f("keyLight", s.value("Key Light"));
    p.setUniform1f("depthOfField", s.value("Depth Of Field"));
    p.setUniform1f("haze", s.value("Haze"));
    p.setUniform1f("hueShift", s.value("Hue Shift"));
    p.setUniform1f("brightness", s.value("Brightness"));
}
