#pragma once
// Audio Suminagashi (ShaderType 186, generator index 101): ink floating on water, rings dropped
// by the beat and pulled by the current. Program "shaders/AudioSuminagashi". Slow followers of the
// bass, mid and high bands (time constant 4) reach the program as "bassAvg", "midAvg" and "highAvg".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioSuminagashiSettings : public TableSettings {
public:
    AudioSuminagashiSettings(std::string shaderId, nlohmann::json json);
};

class AudioSuminagashiShader : public GeneratorShader {
public:
    explicit AudioSuminagashiShader(AudioSuminagashiSettings* settings);
    ShaderType type() override { return 186; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    AudioSuminagashiSettings* typedSettings;  // owned by the base
    FrameClock clock;
    float frameDt = 0.0f;
    float bassAvg = 0.0f;
    float midAvg = 0.0f;
    float highAvg = 0.0f;
    bool bandsSeeded = false;

protected:
    void setUniforms(const ofFbo& input) override;
};
