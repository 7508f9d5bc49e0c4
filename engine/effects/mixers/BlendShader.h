#pragma once
// Blend (ShaderType 80): up to eight layers (input slots 1 to 8) laid over the main input one after
// the other with one of the fourteen blend modes, each layer at its own strength. The passes
// ping-pong between the canvas and a scratch buffer of the input's size; with no layer the canvas
// holds the input at "Main Input Strength" opacity and the program does not run.
//
// The panel shows the output under every mode as a preview. The previews are built at the input's
// size on the first frame and again when that size changes, and are rendered again every 60th frame
// only while the node is the selected one, so an unselected Blend pays nothing for them per frame.
#include <map>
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
    static constexpr int32_t previewInterval = 60;  // frames between two renders of the previews

    explicit BlendShader(BlendSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    // The mode, the swap switch, the strengths of the connected inputs and, under "Blend Previews",
    // one preview per mode in the order of BlendModeNames.
    void drawSettings() override;
    // Drops the previews; the next frame builds them again.
    void resetState() override;
    // The connected inputs plus one free port.
    int32_t inputCount() override { return static_cast<int32_t>(inputs.size()) + 1; }
    ShaderType type() override { return 80; }

    BlendSettings* typedSettings;  // owned by the base
    std::shared_ptr<ofFbo> scratch;
    int passesLastFrame = 0;  // the layers drawn by the last shade, for tests and the benchmark

    // Engine thread only.
    std::map<std::string, std::shared_ptr<ofFbo>> previews;  // the output under each mode, by mode name
    std::shared_ptr<ofFbo> previewCanvas;                    // the previews' scratch buffer, at the input's size
    int32_t previewFrameCount = 0;                           // frames since the previews were built
    bool previewsReady = false;

private:
    void updateHiddenFlags();
    // Draws the main input and the layers blended with `mode` into `output`, passing back and forth
    // through `spare` (both at the input's size); returns the number of layers drawn.
    int blendLayers(const ofFbo& input, ofFbo& output, ofFbo& spare, int32_t mode);
    // Builds the previews when they are missing or the input's size changed; renders them again
    // every previewInterval frames while this node is selected.
    void updatePreviews(const ofFbo& input);
    void renderPreviews(const ofFbo& input);
};
