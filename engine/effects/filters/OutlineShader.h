#pragma once
// Outline (ShaderType 102): strokes the picture's contours in "Color", "Weight" / 5 pixels thick;
// "Fineness" sets how faint a contour is still stroked. Program "shaders/Outline" (the text sources own "shaders/Stroke"); the colour goes as
// an opaque vec4 "strokeColor".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class OutlineSettings : public ShaderSettings {
public:
    // Always named "Outline".
    OutlineSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> weight;    // "Weight", 10, 0 to 100
    std::shared_ptr<Parameter> fineness;  // "Fineness", 64, 1 to 300
    std::shared_ptr<Parameter> color;     // "Color", colour (0, 0, 0, 1)
};

class OutlineShader : public FilterShader {
public:
    explicit OutlineShader(OutlineSettings* settings);
    ShaderType type() override { return 102; }

    OutlineSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
