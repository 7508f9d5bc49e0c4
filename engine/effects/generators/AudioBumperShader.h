#pragma once
// Bumper (ShaderType 17, generator index 19): spectrum bars bumping between two colours. Program
// "shaders/AudioBumper"; no "time" or "dimensions", and the quad is drawn upside down.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioBumperSettings : public TableSettings {
public:
    AudioBumperSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class AudioBumperShader : public GeneratorShader {
public:
    explicit AudioBumperShader(AudioBumperSettings* settings);
    ShaderType type() override { return 17; }

    AudioBumperSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
    void drawInput(const ofFbo& input) override;
};
