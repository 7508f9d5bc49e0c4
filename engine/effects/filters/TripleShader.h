#pragma once
// Triple (ShaderType 56): up to three copies of the frame side by side, "X Shift" and "Y Shift"
// apart at "Scale", the left, right and centre copies each switched on or off and blended into
// one another by "Blend Mode"; "Show Original" draws the untouched frame over the result. Program
// "shaders/Triple".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class TripleSettings : public ShaderSettings {
public:
    TripleSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> scale;         // "Scale", 1, 0 to 5
    std::shared_ptr<Parameter> xShift;        // "X Shift", 0.4, -2 to 2
    std::shared_ptr<Parameter> yShift;        // "Y Shift", 0, -2 to 2
    std::shared_ptr<Parameter> showOriginal;  // "Show Original", Bool off
    std::shared_ptr<Parameter> showLeft;      // "Show Left", Bool on
    std::shared_ptr<Parameter> showRight;     // "Show Right", Bool on
    std::shared_ptr<Parameter> showCenter;    // "Show Center", Bool off
    std::shared_ptr<Parameter> blendMode;     // "Blend Mode", Float 1, 0 to 13, read as an integer
};

class TripleShader : public FilterShader {
public:
    explicit TripleShader(TripleSettings* settings);
    ShaderType type() override { return 56; }

    TripleSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
    // With "Show Original" on, the input once more at (0, 0) over the tripled picture.
    void drawAfterProgram(const ofFbo& input) override;
};
