#pragma once
// Synthwave (ShaderType 141, generator index 74): a neon sun setting over a scrolling grid. Program
// "shaders/Synthwave".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class SynthwaveSettings : public TableSettings {
public:
    SynthwaveSettings(std::string shaderId, nlohmann::json json);
};

class SynthwaveShader : public GeneratorShader {
public:
    explicit SynthwaveShader(SynthwaveSettings* settings);
    ShaderType type() override { return 141; }

    SynthwaveSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
