#pragma once
// Stellar (ShaderType 129): light rays: the parts of the picture brighter than "Threshold" streak
// toward and past a centre ("Center X", "Center Y"), added over the input. Program "shaders/Stellar";
// the centre goes as the vec2 "center".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class StellarSettings : public ShaderSettings {
public:
    StellarSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> threshold;  // "Threshold", 0.7, 0 to 1
    std::shared_ptr<Parameter> decay;      // "Decay", 1, 0.9 to 1
    std::shared_ptr<Parameter> density;    // "Density", 0.9, 0.1 to 2
    std::shared_ptr<Parameter> weight;     // "Weight", 0.05, 0 to 0.2
    std::shared_ptr<Parameter> centerX;    // "Center X", 0.5, 0 to 1
    std::shared_ptr<Parameter> centerY;    // "Center Y", 0.5, 0 to 1
};

class StellarShader : public FilterShader {
public:
    explicit StellarShader(StellarSettings* settings);
    ShaderType type() override { return 129; }

    StellarSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
