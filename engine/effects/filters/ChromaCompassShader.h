#pragma once
// Chroma Compass (ShaderType 170): turns the colours about a pivot in the chroma plane by "Rotation
// Angle", bends saturation by "Saturation Gamma" and shifts the brightness; "Mix" reaches the program
// as "mixAmount". Program "shaders/ChromaCompass".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class ChromaCompassSettings : public ShaderSettings {
public:
    // Always named "ChromaCompass".
    ChromaCompassSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> rotationAngle;    // "Rotation Angle", 0, -6.2832 to 6.2832
    std::shared_ptr<Parameter> pivotU;           // "Pivot U", 0, -0.5 to 0.5
    std::shared_ptr<Parameter> pivotV;           // "Pivot V", 0, -0.5 to 0.5
    std::shared_ptr<Parameter> saturationGamma;  // "Saturation Gamma", 1, 0.25 to 4
    std::shared_ptr<Parameter> lumaShift;        // "Luma Shift", 0, -0.25 to 0.25
    std::shared_ptr<Parameter> mix;              // "Mix", 1, 0 to 1
};

class ChromaCompassShader : public FilterShader {
public:
    explicit ChromaCompassShader(ChromaCompassSettings* settings);
    ShaderType type() override { return 170; }

    ChromaCompassSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
