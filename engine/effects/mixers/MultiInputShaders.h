#pragma once
// The mixers of any number of inputs: Multi-Mix adds the inputs by weight, Pie Split shows each in
// its own sector of a turning pie, Switcher shows one at a time and Scrapbook pastes cut-outs of
// them onto a page. The node of the first three offers one free port beyond the highest connected
// slot (2 to 10 ports); Multi-Mix and Pie Split send each connected slot's frame to the program on
// unit 4 n + 8, n counting the slots bound so far this frame.
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/kit/ofFbo.h"

class Parameter;

class MultiMixSettings : public ShaderSettings {
public:
    // Always named "MultiMix".
    MultiMixSettings(std::string shaderId, nlohmann::json json);

    std::map<int32_t, std::shared_ptr<Parameter>> inputMixes;  // slot 0 .. 9 -> "Mix 1" .. "Mix 10"
};

// Multi-Mix (ShaderType 74). Whenever the number of connected inputs changes the weights of the
// connected slots become equal shares (the others 0); the program sees them from the next frame.
// Moving one weight shares the rest of 1 out among the others.
class MultiMixShader : public Shader {
public:
    explicit MultiMixShader(MultiMixSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    int32_t inputCount() override;
    ShaderType type() override { return 74; }
    // As when the inputs change: the next frame gives every connected slot an equal share.
    void shareOutEquallyNextFrame() { lastCount = -1; }

    MultiMixSettings* typedSettings;  // owned by the base
    std::set<int> activeSlots;
    int lastCount = 0;

private:
    // When exactly one connected weight moved since the last frame, the other connected weights
    // share what it leaves of 1 in proportion to their previous values (equally when all were 0).
    void shareOutMovedWeight();
    std::map<int32_t, float> sharedWeights;  // every weight as the last frame left it
};

class PieSplitSettings : public ShaderSettings {
public:
    // Always named "PieSplit".
    PieSplitSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> rotation;    // "Rotation", 0, -360 to 360 degrees
    std::shared_ptr<Parameter> autoRotate;  // "Auto-Rotate", 0, -2 to 2: 50 degrees a second per unit
};

// Pie Split (ShaderType 78): slot a's frame is "tex" + (a + 1) with "tex" + (a + 1) + "_active" = 1.
class PieSplitShader : public Shader {
public:
    explicit PieSplitShader(PieSplitSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    int32_t inputCount() override;
    ShaderType type() override { return 78; }

    PieSplitSettings* typedSettings;  // owned by the base
    std::set<int> activeSlots;
};

class SwitcherSettings : public ShaderSettings {
public:
    SwitcherSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> output;          // "Output", 0 to 100: its int, the index of the input shown
    std::shared_ptr<Parameter> length;          // "Length", 4, 0 to 10 seconds on screen
    std::shared_ptr<Parameter> transition;      // "Transition Duration", 1, 0 to 5 seconds of cross-fade
    std::shared_ptr<Parameter> beatMode;        // "Beat Mode", 0 to 1: its bool, switch on beats
    std::shared_ptr<Parameter> beatsPerSwitch;  // "Beats Per Switch", 1 to 8: its int
};

// Switcher (ShaderType 76): the connected inputs one at a time, in slot order. In timed mode an
// input shows alone for "Length" seconds, then cross-fades into the next over "Transition Duration"
// (a cut below 0.01 s); in beat mode it cuts every "Beats Per Switch" rising edges of the current
// audio source's "BPM" pulse (none without a source). The video sources behind the inputs not shown
// are paused. The clock is the kit's elapsed time, restarted by setup. Paused (`setPlaying`), it
// keeps showing the current input, its clock standing still, until it plays again.
class SwitcherShader : public Shader {
public:
    explicit SwitcherShader(SwitcherSettings* settings);
    // Lets the sources it paused play again.
    ~SwitcherShader() override;
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    int32_t inputCount() override;
    bool shadesWhenParentInactive() override { return true; }
    ShaderType type() override { return 76; }
    // Enables the video source behind each input that is `current` or `outgoing`, pauses the others.
    // A source it paused that no longer feeds an input plays again.
    void setActiveInputs(const std::shared_ptr<Connectable>& current, const std::shared_ptr<Connectable>& outgoing);
    // Stops or resumes switching; a resumed input stays on screen for what was left of its time.
    void setPlaying(bool play);

    SwitcherSettings* typedSettings;  // owned by the base
    std::vector<std::shared_ptr<Connectable>> inputNodes;  // the connected nodes in slot order, this frame
    bool playing = true;        // switching runs; setup starts it again
    double heldSinceSwitch = 0;  // while paused: the seconds since the last switch when it paused
    bool transitioning = false;
    double lastSwitchTime = 0;  // elapsed seconds
    float progress = 0;         // of the cross-fade, 0 to 1
    int beatCount = 0;
    float lastPulse = 0;
    std::shared_ptr<ofFbo> outgoingFrame;

private:
    void drawTransition(ofFbo& outgoing, ofFbo& current, float x);

    std::vector<std::weak_ptr<Connectable>> pausedSources;  // by this Switcher, at its last frame
};

class ScrapbookSettings : public ShaderSettings {
public:
    // Always named "Scrapbook".
    ScrapbookSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> interval;    // "Interval", 0.5, 0.05 to 5 seconds between pastes
    std::shared_ptr<Parameter> minSize;     // "Min Size", 0.1, 0.01 to 1 of the page
    std::shared_ptr<Parameter> maxSize;     // "Max Size", 0.5, 0.01 to 1
    std::shared_ptr<Parameter> accumulate;  // "Accumulate": keep the earlier pastes
};

// Scrapbook (ShaderType 162): every "Interval" seconds a cut-out of each input, of random size and
// place (at least half of it on the page), pasted onto a page that it keeps between frames.
class ScrapbookShader : public Shader {
public:
    explicit ScrapbookShader(ScrapbookSettings* settings);
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    void resetState() override;
    // The connected inputs + 1: one free port always.
    int32_t inputCount() override { return static_cast<int32_t>(inputs.size()) + 1; }
    ShaderType type() override { return 162; }

    ScrapbookSettings* typedSettings;  // owned by the base
    ofFbo scrapBuffer;
    bool needsClear = true;
    float lastDropTime = 0;  // elapsed seconds

private:
    void paste(ofFbo& frame, float low, float high);
};

// The highest connected input slot + 2, within 2 to 10.
int32_t growingInputCount(const Connectable& node);
