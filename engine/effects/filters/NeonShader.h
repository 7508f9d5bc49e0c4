#pragma once
// Neon (ShaderType 161): the picture's edges as glowing tubes whose colours cycle with time
// ("Speed"), "Glow" wide, on a darkened copy of the picture. Program "shaders/Neon".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class NeonSettings : public ShaderSettings {
public:
    // Always named "Neon".
    NeonSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> intensity;  // "Intensity", 1.5, 0 to 5
    std::shared_ptr<Parameter> speed;      // "Speed", 0.4, 0 to 2
    std::shared_ptr<Parameter> glow;       // "Glow", 0.005, 0.001 to 0.05
};

class NeonShader : public FilterShader {
public:
    explicit NeonShader(NeonSettings* settings);
    ShaderType type() override { return 161; }

    NeonSettings* typedSettings;  // owned by the base
};
