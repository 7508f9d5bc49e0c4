#pragma once
// Pixelate (ShaderType 3): the picture in square blocks of "Size" pixels, each the colour at its
// centre; "Gradient" shades each block from its top-left corner. Program "shaders/Pixel"; no "time".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class PixelSettings : public ShaderSettings {
public:
    PixelSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> size;      // "Size", 24.1, 1 to 300
    std::shared_ptr<Parameter> gradient;  // "Gradient", 0, 0 to 1
};

class PixelShader : public FilterShader {
public:
    explicit PixelShader(PixelSettings* settings);
    ShaderType type() override { return 3; }

    PixelSettings* typedSettings;  // owned by the base
};
