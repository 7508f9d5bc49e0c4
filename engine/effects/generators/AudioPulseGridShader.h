#pragma once
// Audio Pulse Grid (ShaderType 169, generator index 90): a grid of dots pulsing with the spectrum.
// Program "shaders/AudioPulseGrid"; the uniform "decay" carries "Scroll Speed".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioPulseGridSettings : public TableSettings {
public:
    AudioPulseGridSettings(std::string shaderId, nlohmann::json json);
};

class AudioPulseGridShader : public GeneratorShader {
public:
    explicit AudioPulseGridShader(AudioPulseGridSettings* settings);
    ShaderType type() override { return 169; }

    AudioPulseGridSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
