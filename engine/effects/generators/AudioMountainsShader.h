#pragma once
// Mountains (ShaderType 18, generator index 20): ridges of the spectrum rolling towards the viewer.
// Program "shaders/AudioMountains"; it sends only "audio" (no "tex", "time" or "dimensions") and has
// no Parameters.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/graph/Settings.h"

class AudioMountainsSettings : public ShaderSettings {
public:
    AudioMountainsSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class AudioMountainsShader : public GeneratorShader {
public:
    explicit AudioMountainsShader(AudioMountainsSettings* settings);
    ShaderType type() override { return 18; }

    AudioMountainsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
