#pragma once
// Digital (ShaderType 94): a corrupt digital stream: blocks whose value in the library texture
// "bark1" (sampler "tex2", unit 8) passes "threshold" break up, up to "amount" of them, into
// shifted, colour-crushed or smeared macroblocks that change several times a second. Program
// "shaders/GlitchDigital".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class GlitchDigitalSettings : public ShaderSettings {
public:
    // Always named "GlitchDigital".
    GlitchDigitalSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> texture;     // "texture", 0, 0 to 1000: index into textureNames
    std::vector<std::string> textureNames;  // the library's names, filled by the effect
    std::shared_ptr<Parameter> amount;      // "amount", 0.5, 0 to 1
    std::shared_ptr<Parameter> threshold;   // "threshold", 0.5, 0 to 1
};

class GlitchDigitalShader : public FilterShader {
public:
    explicit GlitchDigitalShader(GlitchDigitalSettings* settings);
    ShaderType type() override { return 94; }
    // Loads the program and chooses the library texture "bark1.png" again, refilling the names.
    void setup() override;

    GlitchDigitalSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
