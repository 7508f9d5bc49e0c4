#pragma once
// PixelAudioParty (ShaderType 134, generator index 68): a pixel dance floor lit by the spectrum. Program
// "shaders/PixelAudioParty". Its "time" is the kit's elapsed seconds.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class PixelAudioPartySettings : public TableSettings {
public:
    PixelAudioPartySettings(std::string shaderId, nlohmann::json json);
};

class PixelAudioPartyShader : public GeneratorShader {
public:
    explicit PixelAudioPartyShader(PixelAudioPartySettings* settings);
    ShaderType type() override { return 134; }

    PixelAudioPartySettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
