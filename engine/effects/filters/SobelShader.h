#pragma once
// Sobel (ShaderType 33): the picture's edges, lit in their own colours on black; flat areas go
// dark. "Width" spaces the taps in pixels, "Tolerance" scales the edge strength. Program "shaders/Sobel".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class SobelSettings : public ShaderSettings {
public:
    SobelSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> tolerance;  // "Tolerance", 1, 0 to 5
    std::shared_ptr<Parameter> width;      // "Width", 1, 1 to 10
};

class SobelShader : public FilterShader {
public:
    explicit SobelShader(SobelSettings* settings);
    ShaderType type() override { return 33; }

    SobelSettings* typedSettings;  // owned by the base
};
