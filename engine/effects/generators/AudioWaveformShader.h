#pragma once
// Waveform (ShaderType 16, generator index 18): several glowing waveform lines over the spectrum.
// Program "shaders/AudioWaveform"; "time" is "Speed" times the global time; no "dimensions".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioWaveformSettings : public TableSettings {
public:
    AudioWaveformSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class AudioWaveformShader : public GeneratorShader {
public:
    explicit AudioWaveformShader(AudioWaveformSettings* settings);
    ShaderType type() override { return 16; }

    AudioWaveformSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
