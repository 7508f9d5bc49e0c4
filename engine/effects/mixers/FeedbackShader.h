#pragma once
// Feedback (ShaderType 7): mixes its input with an older frame from a ring of the last 30 frames of
// some node, luma-keyed, placed and blended by its program. Every frame it chooses the ring again
// ("Source", or the node at input slot 1 whatever "Source" says), registers itself as its reader and
// takes the frame "Delay Amount" pushes back. With "Allow Auxillary" on, a side chain hung on output
// slot 10 renders from that delayed frame and its result is used instead.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"

class FeedbackSource;
class ofTexture;
class Parameter;

class FeedbackSettings : public ShaderSettings {
public:
    FeedbackSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> lumaKeyEnabled;     // "Luma Key Enabled"
    std::shared_ptr<Parameter> mainTakesPriority;  // "Main Takes Priority"
    std::shared_ptr<Parameter> blendMode;          // "Blend Mode", 0 to 15, BlendModeNames (0 to 13)
    std::shared_ptr<Parameter> scale;              // "Scale", 1, 0 to 2
    std::shared_ptr<Parameter> x, y;               // "X", "Y", 0, -1 to 1
    std::shared_ptr<Parameter> positionDropdown;   // panel state only: not listed
    std::shared_ptr<Parameter> mainAlpha;          // "Main Alpha", 1
    std::shared_ptr<Parameter> feedbackAlpha;      // "Feedback Alpha", 0.5
    std::shared_ptr<Parameter> feedbackMix;        // "Feedback Mix", 0.6
    std::shared_ptr<Parameter> delayAmount;        // "Delay Amount", 20, 0 to 28
    std::shared_ptr<Parameter> keyValue;           // "Key Value", 0.5
    std::shared_ptr<Parameter> keyThreshold;       // "Key Threshold", 0.5
    std::shared_ptr<Parameter> rotation;           // "Rotation", 0, -pi/2 to pi/2 radians
    std::shared_ptr<Parameter> source;             // "Source", 1, 0 to 3: the ring read
    std::shared_ptr<Parameter> clearFeedbackBuffer;  // panel state only: not listed
    std::shared_ptr<Parameter> allowAuxillary;     // "Allow Auxillary"
};

class FeedbackShader : public Shader {
public:
    explicit FeedbackShader(FeedbackSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    ShaderType type() override { return 7; }
    bool allowsAuxiliary() override;

    // A fresh ring of cleared buffers for the source read; in "Original" it recaptures the input next.
    void clearFeedbackBuffer();
    // Chooses the ring to read this frame and registers this effect as its reader.
    void connectFeedbackSource();
    // The delayed frame's texture (or the side chain's result), or null when there is none.
    const ofTexture* feedbackTexture();

    FeedbackSettings* typedSettings;  // owned by the base
    std::shared_ptr<FeedbackSource> feedbackSource;
    const std::vector<std::string> sourceNames{"Origin Source", "Feedback", "Final Node", "Original"};
};

// The ring slot that "Delay Amount" `value` (of maximum `maximum`) reads when the next push writes
// `index`: (index + trunc(maximum - value)) mod ringSize.
int feedbackDelaySlot(int index, float maximum, float value, int ringSize);
