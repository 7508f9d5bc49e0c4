#pragma once
// 1b-Dither (ShaderType 87): one bit per pixel: ordered dithering of the brightness into "Light
// Color" and "Dark Color", in dots of "Scale" pixels. Program "shaders/OneBitDither"; colours as vec4.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class OneBitDitherSettings : public ShaderSettings {
public:
    // Always named "OneBitDither".
    OneBitDitherSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> scale;       // "Scale", 1, 0 to 5
    std::shared_ptr<Parameter> lightColor;  // "Light Color", colour (0.5, 0.8, 0.65, 1)
    std::shared_ptr<Parameter> darkColor;   // "Dark Color", colour (0.2, 0.3, 0.4, 1)
};

class OneBitDitherShader : public FilterShader {
public:
    explicit OneBitDitherShader(OneBitDitherSettings* settings);
    ShaderType type() override { return 87; }

    OneBitDitherSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
