#pragma once
// Blocks (ShaderType 105, generator index 48): a field of blocks that jump with the lows and highs.
// Program "shaders/AudioBlocks". It sends no audio array: its float "audio" carries "Size", and
// "audioLow" and "audioHigh" the source's "Lows" and "Highs" (with a source only).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioBlocksSettings : public TableSettings {
public:
    AudioBlocksSettings(std::string shaderId, nlohmann::json json);
};

class AudioBlocksShader : public GeneratorShader {
public:
    explicit AudioBlocksShader(AudioBlocksSettings* settings);
    ShaderType type() override { return 105; }

    AudioBlocksSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
