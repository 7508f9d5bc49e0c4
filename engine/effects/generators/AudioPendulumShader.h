#pragma once
// Audio Pendulum (ShaderType 189, generator index 104): a pendulum wave. Twenty pendulums of graded
// lengths swing at slightly different rates, drift in and out of line and form travelling patterns.
// Program "shaders/AudioPendulum". AudioPendulumState turns the audio into the swing: bass lifts it
// through a damped spring, kicks punch the spring, mids speed the common clock, highs sparkle.
#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

// The pendulum simulation, advanced once per frame.
struct AudioPendulumState {
    static constexpr int kPendulums = 20;

    double phase = 0.0;  // the common pendulum clock
    float rate = 1.0f;   // phase per unit of time
    float swing = 0.3f;  // shared amplitude, 0..1
    float swingVelocity = 0.0f;
    float kickEnv = 0.0f;
    float rmsAvg = 0.0f;
    float lastKickTime = -10.0f;
    float lowFast = 0.0f, midFast = 0.0f, highFast = 0.0f;
    float lowSlow = 0.0f, midSlow = 0.0f, highSlow = 0.0f;
    float sparkleFast = 0.0f, sparkleSlow = 0.0f, sparkle = 0.0f;
    float warmth = 0.5f;
    float orbit = 0.0f;
    std::array<float, kPendulums> angles{};
    std::array<float, kPendulums> lengths{};
    float count = 15.0f;  // pendulums shown, a whole number 4..20
    float align = 1.0f;   // 1 when the shown pendulums swing in phase
    float live = 0.0f;    // presence of sound, 0..1

    // t: global time; `spectrum`: 256 bins; `history`: 1024 samples; the last four are the values of
    // "Audio Sensitivity", "Swing", "Kick Punch" and "Pendulums".
    void update(float t, float dt, const float* spectrum, const float* history, float sensitivity, float swingAmount,
                float kickPunch, float pendulums);
};

class AudioPendulumSettings : public TableSettings {
public:
    AudioPendulumSettings(std::string shaderId, nlohmann::json json);
};

class AudioPendulumShader : public GeneratorShader {
public:
    explicit AudioPendulumShader(AudioPendulumSettings* settings);
    ShaderType type() override { return 189; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    AudioPendulumSettings* typedSettings;  // owned by the base
    AudioPendulumState state;
    FrameClock clock;

protected:
    void setUniforms(const ofFbo& input) override;
};
