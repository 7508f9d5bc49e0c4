#pragma once
// Background (ShaderType 124): the frame over a solid "Color", which shows through where the frame
// is transparent. Program "shaders/Background".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class BackgroundSettings : public ShaderSettings {
public:
    // Always named "Background".
    BackgroundSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> color;  // "Color", opaque black
};

class BackgroundShader : public FilterShader {
public:
    explicit BackgroundShader(BackgroundSettings* settings);
    ShaderType type() override { return 124; }

    BackgroundSettings* typedSettings;  // owned by the base

protected:
    // "color" as a vec4 of the colour's RGBA.
    void setUniforms(const ofFbo& input) override;
};
