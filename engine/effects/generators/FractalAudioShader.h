#pragma once
// Fractal (audio-reactive, ShaderType 109): a fractal whose arms swell with fourteen bands of the
// normalised spectrum, sent as "audio" (zeros with "Enable Audio" off or no source).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class FractalAudioSettings : public TableSettings {
public:
    FractalAudioSettings(std::string shaderId, nlohmann::json json);
};

class FractalAudioShader : public GeneratorShader {
public:
    explicit FractalAudioShader(FractalAudioSettings* settings);
    ShaderType type() override { return 109; }

    FractalAudioSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
    // "audio": the first 14 normalised bands, zero-padded; 14 zeros when `enabled` is false or no source.
    void sendBands(const ofShader& program, bool enabled) const;
};
