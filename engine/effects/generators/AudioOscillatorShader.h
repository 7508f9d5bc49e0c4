#pragma once
// AudioOscillator (ShaderType 154, generator index 83): the waveform as a glowing oscilloscope line
// with an outline. Program "shaders/AudioOscillator"; "audio" is the waveform row, sent last.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioOscillatorSettings : public TableSettings {
public:
    AudioOscillatorSettings(std::string shaderId, nlohmann::json json);
};

class AudioOscillatorShader : public GeneratorShader {
public:
    explicit AudioOscillatorShader(AudioOscillatorSettings* settings);
    ShaderType type() override { return 154; }
    // "audio" from `count` samples (at most 256); nothing for null samples or a count of 0.
    void setAudioUniform(const float* samples, int count);

    AudioOscillatorSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
