#pragma once
// 16bit (ShaderType 49): a console-era frame: "Pixel Factor" pixels across the frame's smaller
// side and the colours cut to 5 bits per channel with ordered dithering. Program "shaders/16bit".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class SixteenBitSettings : public ShaderSettings {
public:
    SixteenBitSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> pixelFactor;  // "Pixel Factor", 150, 100 to 400
};

class SixteenBitShader : public FilterShader {
public:
    explicit SixteenBitShader(SixteenBitSettings* settings);
    ShaderType type() override { return 49; }

    SixteenBitSettings* typedSettings;  // owned by the base
};
