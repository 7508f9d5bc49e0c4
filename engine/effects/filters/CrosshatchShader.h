#pragma once
// Crosshatch (ShaderType 39): the picture drawn in pen on paper: up to four layers of hatching,
// denser where it is darker, wiggled by the library texture "bark1" (sampler "rand", unit 8), with
// outlines along its edges on "Paper Color R", "G", "B". Program "shaders/Crosshatch"; clears twice.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class CrosshatchSettings : public ShaderSettings {
public:
    CrosshatchSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> amount;                // "Amount", 1, 0 to 10
    std::shared_ptr<Parameter> texture;               // "texture", 0, 0 to 1000: index into textureNames
    std::vector<std::string> textureNames;            // the library's names, filled by the effect
    std::shared_ptr<Parameter> outlineExponentBase;   // "Outline Exponent Base", 1.3, 0.5 to 3
    std::shared_ptr<Parameter> hatchAngleQuadFactor;  // "Hatch Angle Quad Factor", 0.08, 0 to 0.5
    std::shared_ptr<Parameter> hatchSharpness;        // "Hatch Sharpness", 1, 0.01 to 5
    std::shared_ptr<Parameter> paperColorR;           // "Paper Color R", 0.95, 0 to 1
    std::shared_ptr<Parameter> paperColorG;           // "Paper Color G", 0.95, 0 to 1
    std::shared_ptr<Parameter> paperColorB;           // "Paper Color B", 0.92, 0 to 1
    std::shared_ptr<Parameter> noiseWiggleAmount;     // "Noise Wiggle Amount", 10, 0 to 50
};

class CrosshatchShader : public FilterShader {
public:
    explicit CrosshatchShader(CrosshatchSettings* settings);
    ShaderType type() override { return 39; }
    // Loads the program and chooses the library texture "bark1.png" again, refilling the names.
    void setup() override;

    CrosshatchSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
