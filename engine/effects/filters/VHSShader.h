#pragma once
// VHS (ShaderType 60): the frame as played from a worn tape, in two passes: "shaders/VHS" smears
// and bleeds the colours and adds noise into the canvas, then "shaders/VHS2" makes the tape's
// line jitter and head blur from the canvas into a scratch buffer, which goes back to the canvas.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"
#include "engine/kit/ofShader.h"

class Parameter;

class VHSSettings : public ShaderSettings {
public:
    VHSSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> amount;               // "Amount", 1, 0 to 1
    std::shared_ptr<Parameter> hsyncJitter;          // "Hsync Jitter", 0.5, 0 to 1
    std::shared_ptr<Parameter> chromaEmphasis;       // "Chroma Emphasis", 0.5, 0 to 2
    std::shared_ptr<Parameter> noiseIntensity;       // "Noise Intensity", 1, 0 to 1
    std::shared_ptr<Parameter> noiseFrequency;       // "Noise Frequency", 1, 1 to 2
    std::shared_ptr<Parameter> crossColorIntensity;  // "Cross Color Intensity", 1, 0 to 2
    std::shared_ptr<Parameter> blurIntensity;        // "Blur Intensity", 1, 0 to 2
    std::shared_ptr<Parameter> jitterIntensity;      // "Jitter Intensity", 1, 0 to 3
    std::shared_ptr<Parameter> jitterFrequency;      // "Jitter Frequency", 1, 0.5 to 2
    std::shared_ptr<Parameter> kernelBias;           // "Kernel Bias", 0, -1 to 1
};

class VHSShader : public FilterShader {
public:
    explicit VHSShader(VHSSettings* settings);
    ShaderType type() override { return 60; }
    // Loads "shaders/VHS" through the program cache and "shaders/VHS2" as the tape program.
    void setup() override;
    // The colour pass into the canvas, the tape pass from the canvas into the scratch buffer, and
    // the scratch buffer over the canvas. Without both programs the input is drawn as it is.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    VHSSettings* typedSettings;  // owned by the base
    ofShader tapeProgram;
    // Allocated at the first input's size and kept at it.
    std::shared_ptr<ofFbo> scratch;
};
