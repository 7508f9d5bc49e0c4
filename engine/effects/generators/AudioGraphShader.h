#pragma once
// AudioGraph (ShaderType 155, generator index 84): the waveform as a smoothed line across the canvas,
// with an optional wider outline under it. It has no program: it draws with the kit's lines.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioGraphSettings : public TableSettings {
public:
    AudioGraphSettings(std::string shaderId, nlohmann::json json);
};

class AudioGraphShader : public GeneratorShader {
public:
    explicit AudioGraphShader(AudioGraphSettings* settings);
    ShaderType type() override { return 155; }
    void setup() override {}
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    AudioGraphSettings* typedSettings;  // owned by the base
};
