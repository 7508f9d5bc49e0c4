#pragma once
// Audio Cymatics (ShaderType 164, generator index 86): standing-wave figures of a vibrating plate,
// their modes driven by the spectrum. Program "shaders/AudioCymatics".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioCymaticsSettings : public TableSettings {
public:
    AudioCymaticsSettings(std::string shaderId, nlohmann::json json);
};

class AudioCymaticsShader : public GeneratorShader {
public:
    explicit AudioCymaticsShader(AudioCymaticsSettings* settings);
    ShaderType type() override { return 164; }

    AudioCymaticsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
