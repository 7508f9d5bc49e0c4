#pragma once
// RetroPC (ShaderType 157): the picture on an old home computer: blocks of "Pixel Size" pixels, each
// the nearest colour of the chosen "Palette", with ordered dithering. Program "shaders/RetroPC";
// "palette" is the option index (int).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class RetroPCSettings : public ShaderSettings {
public:
    // Always named "RetroPC".
    RetroPCSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> gamma;         // "Gamma", 1, 0.1 to 3
    std::shared_ptr<Parameter> pixelSize;     // "Pixel Size", 4, 1 to 16
    std::shared_ptr<Parameter> ditherAmount;  // "Dither Amount", 1, 0 to 1
    std::shared_ptr<Parameter> palette;       // "Palette", Int 0, 0 to 7
    std::shared_ptr<Parameter> hueShift;      // "Hue Shift", 0, -1 to 1
    std::shared_ptr<Parameter> saturation;    // "Saturation", 1, 0 to 2
};

class RetroPCShader : public FilterShader {
public:
    explicit RetroPCShader(RetroPCSettings* settings);
    ShaderType type() override { return 157; }

    RetroPCSettings* typedSettings;  // owned by the base
};
