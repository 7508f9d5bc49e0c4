#pragma once
// AudioGlowBars (ShaderType 152, generator index 81): blooming bars of the audio block's second row
// (the mel bands). Program "shaders/AudioGlowBars"; the canvas is cleared to transparent black first.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioGlowBarsSettings : public TableSettings {
public:
    AudioGlowBarsSettings(std::string shaderId, nlohmann::json json);
};

class AudioGlowBarsShader : public GeneratorShader {
public:
    explicit AudioGlowBarsShader(AudioGlowBarsSettings* settings);
    ShaderType type() override { return 152; }

    AudioGlowBarsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
