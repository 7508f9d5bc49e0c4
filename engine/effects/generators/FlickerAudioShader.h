#pragma once
// Flicker Audio (ShaderType 110): a flickering light show; with "Enable Audio" on it flickers with
// the spectrum of the selected source ("audio" is then sent while a source is selected).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class FlickerAudioSettings : public TableSettings {
public:
    FlickerAudioSettings(std::string shaderId, nlohmann::json json);
};

class FlickerAudioShader : public GeneratorShader {
public:
    explicit FlickerAudioShader(FlickerAudioSettings* settings);
    ShaderType type() override { return 110; }

    FlickerAudioSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
