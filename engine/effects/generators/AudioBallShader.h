#pragma once
// AudioBall (ShaderType 150, generator index 80): a ring of glowing dots pushed outwards by the
// spectrum. Program "shaders/AudioBall"; its own "Background Color" (not the hidden one of the base).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioBallSettings : public TableSettings {
public:
    AudioBallSettings(std::string shaderId, nlohmann::json json);
};

class AudioBallShader : public GeneratorShader {
public:
    explicit AudioBallShader(AudioBallSettings* settings);
    ShaderType type() override { return 150; }

    AudioBallSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
