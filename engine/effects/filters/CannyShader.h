#pragma once
// Canny (ShaderType 61): thin edge lines in "Edge Color" on "Background Color": gradient magnitude
// thinned along its direction, kept above "Max Threshold" and, next to a strong edge, above
// "Min Threshold". Program "shaders/Canny"; colours as vec4, thresholds as "minThresh", "maxThresh".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class CannySettings : public ShaderSettings {
public:
    CannySettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> background;    // "Background Color", colour (0, 0, 0, 1)
    std::shared_ptr<Parameter> edgeColor;     // "Edge Color", colour (1, 1, 1, 1)
    std::shared_ptr<Parameter> minThreshold;  // "Min Threshold", 0.1, 0 to 5
    std::shared_ptr<Parameter> maxThreshold;  // "Max Threshold", 0.6, 0 to 5
};

class CannyShader : public FilterShader {
public:
    explicit CannyShader(CannySettings* settings);
    ShaderType type() override { return 61; }

    CannySettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
