#pragma once
// Blend (ShaderType 80): up to eight layers (input slots 1 to 8) laid over the main input one after
// the other with one of the fourteen blend modes, each layer at its own strength. The passes
// ping-pong between the canvas and a scratch buffer of the input's size; with no layer the canvas
// holds the input at "Main Input Strength" opacity and the program does not run.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class BlendSettings : public ShaderSettings {
public:
    // Always named "Blend".
    BlendSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> mode;                 // "Mode", 4, 0 to 13, BlendModeNames
    std::shared_ptr<Parameter> swapInputs;           // "Swap Inputs"
    std::shared_ptr<Parameter> mainInputStrength;    // "Main Input Strength", 1
    std::vector<std::shared_ptr<Parameter>> layers;  // "Input 2 Strength" .. "Input 9 Strength"
};

class BlendShader : public Shader {
public:
    static constexpr int firstLayerSlot = 1;
    static constexpr int lastLayerSlot = 8;

    explicit BlendShader(BlendSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    // The connected inputs plus one free port.
    int32_t inputCount() override { return static_cast<int32_t>(inputs.size()) + 1; }
    ShaderType type() override { return 80; }

    BlendSettings* typedSettings;  // owned by the base
    std::shared_ptr<ofFbo> scratch;
    int passesLastFrame = 0;  // the layers drawn by the last shade, for tests and the benchmark

private:
    void updateHiddenFlags();
};
