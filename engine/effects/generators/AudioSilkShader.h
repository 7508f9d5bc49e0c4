#pragma once
// AudioSilk (ShaderType 184, generator index 99): a sheet of silk billowing to the music. Program
// "shaders/AudioSilk". Its own clock runs at "Speed"; AudioSilkState turns the audio into a kick level
// (transients of the sample history) and mid and high levels (each band against its own slow average).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

// The envelopes of AudioSilk, advanced once per frame on the frame time.
struct AudioSilkState {
    float rmsAvg = 0.0f;     // level of the sample history, followed over 4 s
    float kickLevel = 0.0f;  // rises over 0.06 s, falls by e^(-4 dt)
    float midFast = 0.0f;
    float highFast = 0.0f;
    float midSlow = 0.0f;
    float highSlow = 0.0f;
    float midLevel = 0.5f;  // 0..1, 0.5 when the band holds its average
    float highLevel = 0.5f;

    // `spectrum`: 256 bins; `history`: 1024 samples.
    void update(float dt, const float* spectrum, const float* history, float sensitivity);
};

class AudioSilkSettings : public TableSettings {
public:
    AudioSilkSettings(std::string shaderId, nlohmann::json json);
};

class AudioSilkShader : public GeneratorShader {
public:
    explicit AudioSilkShader(AudioSilkSettings* settings);
    ShaderType type() override { return 184; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    AudioSilkSettings* typedSettings;  // owned by the base
    float silkTime = 0.0f;             // the animation clock, "time" of the program
    AudioSilkState follower;
    FrameClock clock;

protected:
    void setUniforms(const ofFbo& input) override;
};
