#pragma once
// The mixers of any number of inputs: Multi-Mix adds the inputs by weight, Pie Split shows each in
// its own sector of a turning pie. Their node offers one free port beyond the highest connected
// slot (2 to 10 ports); each connected slot's frame goes to the program on unit 4 n + 8, n counting
// the slots bound so far this frame.
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>

#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"

class Parameter;

class MultiMixSettings : public ShaderSettings {
public:
    // Always named "MultiMix".
    MultiMixSettings(std::string shaderId, nlohmann::json json);

    std::map<int32_t, std::shared_ptr<Parameter>> inputMixes;  // slot 0 .. 9 -> "Mix 1" .. "Mix 10"
};

// Multi-Mix (ShaderType 74). Whenever the number of bound inputs changes the weights of the bound
// slots become equal shares (the others 0); the program sees them from the next frame.
class MultiMixShader : public Shader {
public:
    explicit MultiMixShader(MultiMixSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    int32_t inputCount() override;
    ShaderType type() override { return 74; }

    MultiMixSettings* typedSettings;  // owned by the base
    std::set<int> activeSlots;
    int lastCount = 0;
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

// The highest connected input slot + 2, within 2 to 10.
int32_t growingInputCount(const Connectable& node);
