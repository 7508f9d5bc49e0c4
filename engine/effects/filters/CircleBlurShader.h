#pragma once
// CircleBlur (ShaderType 158): a lens blur over a disc of "Blur Radius" (a share of the frame's
// height) whose red, green and blue taps part by "Channel Separation"; highlights above "Threshold"
// bloom. Clears once before the program is bound. Program "shaders/CircleBlur".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class CircleBlurSettings : public ShaderSettings {
public:
    // Always named "CircleBlur".
    CircleBlurSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> blurRadius;         // "Blur Radius", 0.05, 0 to 0.2
    std::shared_ptr<Parameter> channelSeparation;  // "Channel Separation", 1, 0 to 1
    std::shared_ptr<Parameter> threshold;          // "Threshold", 0.35, 0 to 1
    std::shared_ptr<Parameter> rotation;           // "Rotation", 0, 0 to 6.28
    std::shared_ptr<Parameter> spiral;             // "Spiral", 0, 0 to 1
    std::shared_ptr<Parameter> hueShift;           // "Hue Shift", 0, 0 to 1
    std::shared_ptr<Parameter> chromaticStrength;  // "Chromatic Strength", 1, 0 to 1
};

class CircleBlurShader : public FilterShader {
public:
    explicit CircleBlurShader(CircleBlurSettings* settings);
    ShaderType type() override { return 158; }

    CircleBlurSettings* typedSettings;  // owned by the base
};
