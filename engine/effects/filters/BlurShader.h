#pragma once
// Retro Blur (ShaderType 2): a soft box blur over a ring of taps whose reach is "Amount" percent of
// the frame's smaller side. Program "shaders/blur"; "radius" carries "Amount". Clears twice.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class BlurSettings : public ShaderSettings {
public:
    BlurSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> amount;  // "Amount", 0.01, 0 to 10
};

class BlurShader : public FilterShader {
public:
    explicit BlurShader(BlurSettings* settings);
    ShaderType type() override { return 2; }

    BlurSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
