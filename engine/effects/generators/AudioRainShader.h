#pragma once
// Audio Rain (ShaderType 188, generator index 103): a night drive seen through a rainy window. A car
// loops a route through downtown, a residential street, a highway and a tunnel, with traffic lights,
// headlight sweeps and lightning; the rain, the speed and the light follow the music. Program
// "shaders/AudioRain"; AudioRainState integrates everything that moves and the program only draws.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

// The shape of one lightning flash over the seconds since it began: a quick rise, then a decay.
float flashPulse(float x);
// Near 1 between lo and hi with soft edges 2w wide centred on lo and hi.
float softBandWindow(float x, float lo, float hi, float w);

// The route simulation of AudioRain, advanced once per frame.
struct AudioRainState {
    // The values of the Parameters the simulation reads.
    struct Controls {
        float sensitivity = 1.0f;  // "Audio Sensitivity"
        float driveSpeed = 1.0f;   // "Drive Speed"
        float parallaxDepth = 1.0f;
        float windStreak = 1.0f;
        int scene = 0;  // 0: the route decides; 1 to 4: downtown, residential, highway, tunnel
        float routePace = 1.0f;
        float redLights = 1.0f;
        float lightning = 0.3f;
        float headlightSweeps = 1.0f;
        int apertureBlades = 4;
    };

    double clock = 0.0;
    float rmsAvg = 0.0f, kickEnv = 0.0f;
    float lowFast = 0.0f, lowSlow = 0.0f, highFast = 0.0f, highSlow = 0.0f;
    float rmsFast = 0.0f, rmsSlow = 0.0f, liveSmooth = 0.0f;
    bool seeded = false;
    float rainDrive = 0.3f, highLvl = 0.0f;
    float routePos = 0.0f;  // 0..240
    float speed = 0.0f, wind = 0.0f;
    float wDown = 1.0f, wRes = 0.0f, wHwy = 0.0f, wTun = 0.0f;
    float offFar = 0.0f, offMid = 0.0f, offNear = 0.0f, offCar = 0.0f, dropClock = 0.0f;  // 0..4096
    float sigRed = 0.0f, sigGreen = 0.0f;
    float sweepTimer = 10.0f, sweepPeak = 0.0f, previousKick = 0.0f;
    double lastSweepTime = -10.0;
    float sweepX = -1.4f, sweepAmp = 0.0f;
    int32_t strikeCount = 0;
    float strikeTimer = 10.0f, strikeStrength = 0.0f;
    double nextStrikeTime = 6.0, lastStrikeTime = -10.0;
    float flash = 0.0f, flashX = 0.0f;
    float blades = 4.0f;

    // `spectrum`: 256 bins; `history`: 1024 samples.
    void update(float dt, const float* spectrum, const float* history, const Controls& controls);
    // A lightning strike now: counts it, and draws its position, strength and the time of the next
    // strike from the count alone.
    void strike(float lightning);
};

class AudioRainSettings : public TableSettings {
public:
    AudioRainSettings(std::string shaderId, nlohmann::json json);
};

class AudioRainShader : public GeneratorShader {
public:
    explicit AudioRainShader(AudioRainSettings* settings);
    ShaderType type() override { return 188; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    AudioRainSettings* typedSettings;  // owned by the base
    AudioRainState state;
    FrameClock clock;

protected:
    void setUniforms(const ofFbo& input) override;
};
