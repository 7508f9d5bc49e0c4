#pragma once
// GlowBeat (ShaderType 140, generator index 73): pulsing rings of light on a steady beat. Program
// "shaders/GlowBeat".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class GlowBeatSettings : public TableSettings {
public:
    GlowBeatSettings(std::string shaderId, nlohmann::json json);
};

class GlowBeatShader : public GeneratorShader {
public:
    explicit GlowBeatShader(GlowBeatSettings* settings);
    ShaderType type() override { return 140; }

    GlowBeatSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
