#pragma once
// Glitch Audio (ShaderType 100, audio-reactive): the colour channels displaced by three noise
// fields (offset by "Noise Offset R", "G", "B"), each displacement growing with the sound above
// "Audio Threshold" in the spectrum of the current audio source ("audio", 256 floats, uploaded
// only while a source is current). Program "shaders/Glitch Audio".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class GlitchAudioSettings : public ShaderSettings {
public:
    // Always named "GlitchAudio".
    GlitchAudioSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> noiseScale;            // "Noise Scale", 2.2, 0 to 10
    std::shared_ptr<Parameter> noiseXOffset;          // "Noise X Offset", 0, -10 to 10
    std::shared_ptr<Parameter> noiseYOffset;          // "Noise Y Offset", 0, -10 to 10
    std::shared_ptr<Parameter> audioThreshold;        // "Audio Threshold", 0.4, 0 to 1
    std::shared_ptr<Parameter> displacementExponent;  // "Displacement Exponent", 8, 1 to 16
    std::shared_ptr<Parameter> displacementScale;     // "Displacement Scale", 0.01, 0 to 0.1
    std::shared_ptr<Parameter> noiseOffsetR;          // "Noise Offset R", 0, 0 to 50
    std::shared_ptr<Parameter> noiseOffsetG;          // "Noise Offset G", 10, 0 to 50
    std::shared_ptr<Parameter> noiseOffsetB;          // "Noise Offset B", 20, 0 to 50
};

class GlitchAudioShader : public FilterShader {
public:
    explicit GlitchAudioShader(GlitchAudioSettings* settings);
    ShaderType type() override { return 100; }

    GlitchAudioSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
