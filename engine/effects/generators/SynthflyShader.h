#pragma once
// Synthfly (ShaderType 146, generator index 77): a flight over glowing synth terrain towards a striped sun.
// Program "shaders/Synthfly".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class SynthflySettings : public TableSettings {
public:
    SynthflySettings(std::string shaderId, nlohmann::json json);
};

class SynthflyShader : public GeneratorShader {
public:
    explicit SynthflyShader(SynthflySettings* settings);
    ShaderType type() override { return 146; }

    SynthflySettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
