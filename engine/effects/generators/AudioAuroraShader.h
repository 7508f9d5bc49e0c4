#pragma once
// Audio Aurora (ShaderType 168, generator index 89): ribbons of northern light that swell with the
// spectrum. Program "shaders/AudioAurora"; "audio" is the spectrum row (with a source only).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioAuroraSettings : public TableSettings {
public:
    AudioAuroraSettings(std::string shaderId, nlohmann::json json);
};

class AudioAuroraShader : public GeneratorShader {
public:
    explicit AudioAuroraShader(AudioAuroraSettings* settings);
    ShaderType type() override { return 168; }

    AudioAuroraSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
