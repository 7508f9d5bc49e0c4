#pragma once
// Blur (ShaderType 101): a separable Gaussian blur in two passes, across ("direction" 0, into a
// scratch buffer of the input's size) and then down ("direction" 1, into the canvas). "Amount" is
// the spread in pixels / 2, "Brightness" scales the result. Program "shaders/DoubleBlur".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"
#include "engine/kit/ofFbo.h"

class Parameter;

class DoubleBlurSettings : public ShaderSettings {
public:
    // Always named "DoubleBlur".
    DoubleBlurSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> amount;      // "Amount", 5, 0 to 100
    std::shared_ptr<Parameter> brightness;  // "Brightness", 1, 0 to 2
};

class DoubleBlurShader : public FilterShader {
public:
    explicit DoubleBlurShader(DoubleBlurSettings* settings);
    ShaderType type() override { return 101; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    DoubleBlurSettings* typedSettings;  // owned by the base

private:
    // The across pass's result, kept from frame to frame at the input's size: a buffer made anew each
    // frame cost the software renderer more than the blur itself.
    ofFbo across;
};
