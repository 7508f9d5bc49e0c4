#pragma once
// PixelPlay (ShaderType 89): a mosaic whose cells slide along the picture by their own brightness
// ("Displace Factor"), mixed over the input by "Amount". Program "shaders/PixelPlay".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class PixelPlaySettings : public ShaderSettings {
public:
    // Always named "PixelPlay".
    PixelPlaySettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> displaceFactor;  // "Displace Factor", 0.5, 0 to 1
    std::shared_ptr<Parameter> amount;          // "Amount", 1, 0 to 1
};

class PixelPlayShader : public FilterShader {
public:
    explicit PixelPlayShader(PixelPlaySettings* settings);
    ShaderType type() override { return 89; }

    PixelPlaySettings* typedSettings;  // owned by the base
};
