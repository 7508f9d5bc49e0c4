#pragma once
// Disco Audio (ShaderType 111): disco shapes thrown about by the scaled spectrum of the selected
// source (sent only while it holds 256 values). "Complexity" is a loop bound, clamped to its range.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class DiscoAudioSettings : public TableSettings {
public:
    DiscoAudioSettings(std::string shaderId, nlohmann::json json);
};

class DiscoAudioShader : public GeneratorShader {
public:
    explicit DiscoAudioShader(DiscoAudioSettings* settings);
    ShaderType type() override { return 111; }

    DiscoAudioSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
