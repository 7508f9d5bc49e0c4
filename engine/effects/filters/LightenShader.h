#pragma once
// Lighten (ShaderType 172, an optional effect): lifts the picture toward white by "Amount". Program
// "shaders/Lighten"; "amount" by the naming rule. No clear.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/AmountSettings.h"
#include "engine/effects/filters/FilterShader.h"

class LightenSettings : public AmountSettings {
public:
    // Always named "Lighten".
    LightenSettings(std::string shaderId, nlohmann::json json);
};

class LightenShader : public FilterShader {
public:
    explicit LightenShader(LightenSettings* settings);
    ShaderType type() override { return 172; }

    LightenSettings* typedSettings;  // owned by the base
};
