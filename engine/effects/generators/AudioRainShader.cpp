/*
 * Simulates a car's drive on the CPU and hands the result to a drawing program. Each call to shade
 * measures the frame time, copies the parameters into Controls, advances AudioRainState with the
 * audio, and then lets the base draw. Inside update, audio envelopes come first, then route
 * position and scene weights, then traffic lights, speed, layer offsets, sweeps and lightning,
 * each stage reading what earlier ones left. setUniforms only reads the finished state, so it must
 * run after update.
 */
#include "engine/effects/generators/AudioRainShader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/AudioHelpers.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

// "Scene" and "Aperture Blades" have ranges that update clamps to again, so widening a row here
// has no effect until the clamp there changes too.
const std::vector<ParameterRow> kAudioRainRows = {
    {"Drive Speed", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Direction", ParameterType_Bool, 0.0f, 0.0f, 1.0f, false},
    {"Scene", ParameterType_Int, 0.0f, 0.0f, 4.0f, false},
    {"Route Pace", ParameterType_Float, 1.0f, 0.25f, 3.0f, true},
    {"Red Lights", ParameterType_Float, 1.0f, 0.0f, 1.0f, true},
    {"Parallax Depth", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Traffic", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Streetlights", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Headlight Sweeps", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Lightning", ParameterType_Float, 0.3f, 0.0f, 1.0f, true},
    {"Rain Amount", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Wind Streak", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Drop Size", ParameterType_Float, 1.0f, 0.5f, 2.0f, true},
    {"Trail Length", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Window Fog", ParameterType_Float, 0.4f, 0.0f, 1.0f, true},
    {"Fog Wipe", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Focus", ParameterType_Float, 0.4f, 0.0f, 1.0f, true},
    {"Bokeh Size", ParameterType_Float, 1.0f, 0.4f, 1.6f, true},
    {"Aperture Blades", ParameterType_Int, 4.0f, 4.0f, 8.0f, false},
    {"City Glow", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Neon Mix", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Interior Glow", ParameterType_Float, 0.3f, 0.0f, 1.0f, true},
    {"Color Temperature", ParameterType_Float, 0.0f, -1.0f, 1.0f, true},
    {"Saturation", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Vignette", ParameterType_Float, 0.45f, 0.0f, 1.0f, true},
    {"Film Grain", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Kick Punch", ParameterType_Float, 0.8f, 0.0f, 1.0f, true},
    {"Audio Sensitivity", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Brightness", ParameterType_Float, 1.5f, 0.2f, 4.0f, true},
};

}  // namespace

AudioRainSettings::AudioRainSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioRain", kAudioRainRows) {}

AudioRainShader::AudioRainShader(AudioRainSettings* settings)
    : GeneratorShader(settings, "shaders/AudioRain"), typedSettings(settings) {}

namespace {

// The output permutation of the PCG generator: a 32-bit value to 0..1.
float hashUnit(uint32_t x) {
    // The top four bits of x choose a shift of 4 to 19, so the input itself decides how it is
    // mixed. Unsigned multiplication wraps, which the hash relies on. The largest values round up
    // to 4294967296 as floats, so the result can be exactly 1.
    const uint32_t y = ((x >> ((x >> 28) + 4)) ^ x) * 277803737u;
    return static_cast<float>(y ^ (y >> 22)) / 4294967296.0f;
}

// fmod keeps the sign of v, so a negative remainder is moved up by one period: with period 240,
// 241 gives 1 and -1 gives 239.
float wrapped(float v, float period) {
    v = std::fmod(v, period);
    return v < 0.0f ? v + period : v;
}

}  // namespace

// The decay starts from exactly 1 at 0.12 s and is down to about 0.37 at 0.37 s. Negative times
// give 0, which lets update ask for a delayed second pulse.
float flashPulse(float x) {
    if (x < 0.0f) return 0.0f;
    if (x < 0.12f) return audiogen::smoothUnit(x / 0.12f);
    return std::exp(-(x - 0.12f) * 4.0f);
}

// Two windows that share an edge and a width cross-fade there: one falls along the same curve the
// other rises on, so their sum stays 1. With lo 60 and w 4 the rise runs from 56 to 64.
float softBandWindow(float x, float lo, float hi, float w) {
    using audiogen::smoothUnit;
    return smoothUnit((x - (lo - w)) / (2.0f * w)) * (1.0f - smoothUnit((x - (hi - w)) / (2.0f * w)));
}

// The count goes up first because it seeds all three draws, which makes the sequence repeatable.
// Position falls in -0.8 to 0.8 and strength in 0.55 to 1. The wait is 6 to 34 s divided by the
// lightning amount, so at 0.3 it is about 20 to 113 s; the floor of 0.05 bounds it at 680 s.
void AudioRainState::strike(float lightning) {
    strikeCount += 1;
    lastStrikeTime = clock;
    strikeTimer = 0.0f;
    const uint32_t n = static_cast<uint32_t>(strikeCount) * 4084769354u;
    flashX = hashUnit(n + 638753834u) * 1.6f - 0.8f;
    strikeStrength = hashUnit(n - 1613828785u) * 0.45f + 0.55f;
    nextStrikeTime = clock + (hashUnit(n + 428555892u) * 28.0f + 6.0f) / std::max(0.05f, lightning);
}

void AudioRainState::update(float dt, const float* spectrum, const float* history, const Controls& c) {
    using namespace audiogen;
    const float sens = c.sensitivity;
    // Sensitivity 0 still leaves half the gain, 1 gives 1 and 4 gives 2.5.
    const float g = sens * 0.5f + 0.5f;
    clock += dt;
    const float live = audioPresence(spectrum);
    follow(liveSmooth, live, 0.5f, dt);
    const float rms = historyLevel(history);
    const float low = spectrumBandAverage(spectrum, 0.06f, 0.25f);
    const float high = spectrumBandAverage(spectrum, 0.4f, 1.0f);
    // The averages start at 0, and comparing the first sound with them would look like a huge
    // jump. The first frame with audible input therefore sets each one to the current level, once.
    if (!seeded && live > 0.01f) {
        rmsAvg = rmsFast = rmsSlow = rms;
        lowFast = lowSlow = low;
        highFast = highSlow = high;
        seeded = true;
    }
    // Kick and swell.
    follow(rmsAvg, rms, 4.0f, dt);
    // At sensitivity 1 a level 1.3 times its average gives 0 and 1.9 times gives a full kick.
    // Scaling by live keeps noise in near silence from counting.
    const float kickTarget =
        smoothUnit(((rms / std::max(rmsAvg, 0.001f) - 1.0f) * (sens * 0.25f + 0.75f) - 0.3f) / 0.6f) * live;
    // The envelope jumps up at once and decays with a time constant of 0.18 s, so the threshold
    // tests below see a kick in the frame it arrives.
    kickEnv = std::max(kickEnv * std::exp(-dt / 0.18f), kickTarget);
    follow(rmsFast, rms, 1.5f, dt);
    follow(rmsSlow, rmsFast, 12.0f, dt);
    // The floor keeps the division below finite in silence; the band averages get the same
    // treatment.
    rmsSlow = std::max(rmsSlow, 0.001f);
    const float swell = std::clamp((rmsFast / rmsSlow - 1.0f) * g, -1.0f, 1.0f) * liveSmooth;
    // Bands.
    follow(lowFast, low, 0.8f, dt);
    follow(lowSlow, lowFast, 8.0f, dt);
    lowSlow = std::max(lowSlow, 0.001f);
    follow(highFast, high, 0.3f, dt);
    follow(highSlow, highFast, 8.0f, dt);
    highSlow = std::max(highSlow, 0.001f);
    // A band that holds its slow average gives 0.5 before smoothing; at gain 1, twice the average
    // gives 1.
    const float lowLevel = smoothUnit((lowFast / lowSlow - 1.0f) * g * 0.5f + 0.5f);
    const float highLevel = smoothUnit((highFast / highSlow - 1.0f) * g * 0.5f + 0.5f);
    follow(rainDrive, 0.3f + liveSmooth * (0.6f * lowLevel - 0.05f), 2.0f, dt);
    follow(highLvl, highLevel * liveSmooth, 0.25f, dt);

    // Route and scenes.
    routePos = wrapped(routePos + smoothUnit((c.driveSpeed - 0.02f) / 0.18f) * dt * c.routePace, 240.0f);
    float targets[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // downtown, residential, highway, tunnel
    // The clamp keeps scene - 1 within the four entries of targets.
    const int scene = std::clamp(c.scene, 0, 4);
    if (scene > 0) {
        targets[scene - 1] = 1.0f;
    } else {
        // The tunnel is computed first because the highway is reduced by it. Downtown takes
        // whatever is left, which covers both ends of the loop, so the wrap from 240 to 0 shows no
        // scene change.
        targets[3] = softBandWindow(routePos, 172.0f, 196.0f, 1.2f);
        targets[1] = softBandWindow(routePos, 60.0f, 120.0f, 4.0f);
        targets[2] = softBandWindow(routePos, 120.0f, 172.0f, 4.0f) * (1.0f - targets[3]);
        targets[0] = std::max(1.0f - targets[1] - targets[2] - targets[3], 0.0f);
        const float sum = targets[0] + targets[1] + targets[2] + targets[3];
        for (float& t : targets) t /= sum;
    }
    float* weights[4] = {&wDown, &wRes, &wHwy, &wTun};
    float weightSum = 0.0f;
    for (int i = 0; i < 4; ++i) {
        follow(*weights[i], targets[i], 0.7f, dt);
        weightSum += *weights[i];
    }
    // Dividing by the sum keeps the four weights adding up to 1 while they ease, so the speed
    // blend below stays a true average.
    for (float* w : weights) *w /= weightSum;

    // Traffic lights: two red-green cycles in the town stretches of the route.
    const float p = routePos;
    auto s = [p](float a, float b) { return smoothUnit((p - a) / (b - a)); };
    const float lights = (wDown + wRes) * c.redLights;
    // Positions are in route units: red shows from about 37 to 48 and 97 to 107, with green
    // following until about 52.5 and 111.5. The scale by lights removes the signals on the highway
    // and in the tunnel.
    sigRed =
        std::max(s(36.4f, 37.6f) * (1.0f - s(47.4f, 48.6f)), s(96.4f, 97.6f) * (1.0f - s(106.4f, 107.6f))) * lights;
    sigGreen =
        std::max(s(47.5f, 48.5f) * (1.0f - s(52.0f, 53.0f)), s(106.5f, 107.5f) * (1.0f - s(111.0f, 112.0f))) * lights;
    // Braking starts about 3 units after red appears and ends just after green. With "Red Lights"
    // at 0.5 the car only slows to half speed.
    const float stop =
        std::max(s(39.2f, 40.8f) * (1.0f - s(47.7f, 49.3f)), s(99.2f, 100.8f) * (1.0f - s(106.7f, 108.3f))) * lights;

    // Speed, wind and the layers.
    const float base = (wDown * 0.55f + wRes * 0.75f + wHwy + wTun * 0.95f) * c.driveSpeed;
    const float speedTarget = (1.0f - stop) * base * (swell * 0.18f + 1.0f);
    // Braking uses the shorter time constant, so the car slows faster than it pulls away.
    follow(speed, speedTarget, speedTarget > speed ? 2.6f : 1.8f, dt);
    follow(wind, std::clamp(speed * c.windStreak, 0.0f, 2.0f), 1.2f, dt);
    const float d = speed * dt;
    // Farther layers move less for the same distance. With "Parallax Depth" at 0 the near layer
    // stops while the middle one keeps 60 percent of its rate. The car and drop clocks have a
    // constant term, so they run on even at a standstill.
    offFar = wrapped(offFar + d * 0.03f, 4096.0f);
    offMid = wrapped(offMid + (c.parallaxDepth * 0.4f + 0.6f) * d * 0.38f, 4096.0f);
    offNear = wrapped(offNear + d * 1.7f * c.parallaxDepth, 4096.0f);
    offCar = wrapped(offCar + (speed * 0.9f + 0.12f) * dt, 4096.0f);
    dropClock = wrapped(dropClock + (wind * 0.25f + 0.22f) * dt, 4096.0f);

    // Headlight sweeps on kicks rising through 0.6.
    const bool up06 = kickEnv > 0.6f && previousKick <= 0.6f;
    const bool up09 = kickEnv > 0.9f && previousKick <= 0.9f;
    sweepTimer += dt;
    previousKick = kickEnv;
    // The gap is 1.6 s at a setting of 1 and would be 0.8 s at 2, but the timer test holds it
    // above 1 s, so a sweep of 0.9 s finishes before another begins.
    if (c.headlightSweeps > 0.01f && up06 && clock - lastSweepTime > 1.6 / std::max(0.3f, c.headlightSweeps) &&
        sweepTimer > 1.0f) {
        lastSweepTime = clock;
        sweepTimer = 0.0f;
        sweepPeak = std::clamp(kickEnv * 0.4f + 0.6f, 0.0f, 1.0f) * std::min(1.5f, c.headlightSweeps);
    }
    // The light crosses from -1.4 to 1.4 while its strength follows half a sine. Halfway, at 0.45
    // s, it is at 0 with full strength, and it is dark at both ends, where the position jumps
    // back.
    const float q = std::clamp(sweepTimer / 0.9f, 0.0f, 1.0f);
    sweepX = q * 2.8f - 1.4f;
    sweepAmp = sweepTimer < 0.9f ? std::sin(q * static_cast<float>(M_PI)) * sweepPeak : 0.0f;

    // Lightning: on its schedule, or on a kick rising through 0.9 when "Lightning" is high.
    strikeTimer += dt;
    // While lightning is off the schedule is pushed 4 s ahead each frame, so turning it up does
    // not set off an overdue strike at once.
    if (c.lightning < 0.01f) {
        nextStrikeTime = clock + 4.0;
    } else if (clock >= nextStrikeTime || (c.lightning > 0.6f && up09 && clock - lastStrikeTime > 8.0)) {
        strike(c.lightning);
    }
    // A second pulse at 60 percent follows 0.35 s after the first, giving a flicker: at 0.47 s it
    // peaks while the first has faded to about 0.25.
    flash = (flashPulse(strikeTimer - 0.35f) * 0.6f + flashPulse(strikeTimer)) * strikeStrength *
            (std::min(1.0f, c.lightning) * 0.5f + 0.5f);
    // The blade count eases as a float, so a change from 4 to 8 passes through fractional values
    // instead of snapping.
    follow(blades, static_cast<float>(std::clamp(c.apertureBlades, 4, 8)), 0.25f, dt);
}

void AudioRainShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    const float dt = clock.advance(TimeParameters::instance().time->value);
    const AudioFrame audio;
    const TableSettings& s = *typedSettings;
    AudioRainState::Controls controls;
    controls.sensitivity = s.value("Audio Sensitivity");
    controls.driveSpeed = s.value("Drive Speed");
    controls.parallaxDepth = s.value("Parallax Depth");
    controls.windStreak = s.value("Wind Streak");
    controls.scene = s.intValue("Scene");
    controls.routePace = s.value("Route Pace");
    controls.redLights = s.value("Red Lights");
    controls.lightning = s.value("Lightning");
    controls.headlightSweeps = s.value("Headlight Sweeps");
    controls.apertureBlades = s.intValue("Aperture Blades");
    // The state advances before the base draws, exactly once per call, because every step in it is
    // scaled by dt.
    state.update(dt, audio.spectrum(), audio.history(), controls);
    GeneratorShader::shade(std::move(input), std::move(output));
}

void AudioRainShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    AudioFrame().uploadAlways(p);
    const AudioRainState& r = state;
    // Controls such as "Drive Speed", "Scene" and "Lightning" are absent here because they act
    // through the state alone.
    const std::pair<const char*, float> values[] = {
        {"kickEnv", r.kickEnv},
        {"rainDrive", r.rainDrive},
        {"highLvl", r.highLvl},
        {"live", r.liveSmooth},
        {"speed", r.speed},
        {"wind", r.wind},
        {"dropClock", r.dropClock},
        {"offFar", r.offFar},
        {"offMid", r.offMid},
        {"offNear", r.offNear},
        {"offCar", r.offCar},
        {"wDown", r.wDown},
        {"wRes", r.wRes},
        {"wHwy", r.wHwy},
        {"wTun", r.wTun},
        {"sigRed", r.sigRed},
        {"sigGreen", r.sigGreen},
        {"sweepX", r.sweepX},
        {"sweepAmp", r.sweepAmp},
        {"flash", r.flash},
        {"flashX", r.flashX},
        {"rainAmount", s.value("Rain Amount")},
        {"dropSize", s.value("Drop Size")},
        {"trailLength", s.value("Trail Length")},
        {"windowFog", s.value("Window Fog")},
        {"fogWipe", s.value("Fog Wipe")},
        {"focus", s.value("Focus")},
        {"bokehSize", s.value("Bokeh Size")},
        {"blades", r.blades},
        {"cityGlow", s.value("City Glow")},
        {"neonMix", s.value("Neon Mix")},
        {"traffic", s.value("Traffic")},
        {"streetlights", s.value("Streetlights")},
        {"interiorGlow", s.value("Interior Glow")},
        {"colorTemp", s.value("Color Temperature")},
        {"saturation", s.value("Saturation")},
        {"hueShift", s.value("Hue Shift")},
        {"vignette", s.value("Vignette")},
        {"grain", s.value("Film Grain")},
        {"direction", s.boolValue("Direction") ? 1.0f : 0.0f},
        {"kickPunch", s.value("Kick Punch")},
        {"brightness", s.value("Brightness")},
    };
    for (const auto& [name, value] : values) p.setUniform1f(name, value);
}
