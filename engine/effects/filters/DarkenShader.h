#pragma once
// Darken (ShaderType 173, an optional effect): pulls the picture toward black by "Amount". Program
// "shaders/Darken"; "amount" by the naming rule. No clear.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/AmountSettings.h"
#include "engine/effects/filters/FilterShader.h"

class DarkenSettings : public AmountSettings {
public:
    // Always named "Darken".
    DarkenSettings(std::string shaderId, nlohmann::json json);
};

class DarkenShader : public FilterShader {
public:
    explicit DarkenShader(DarkenSettings* settings);
    ShaderType type() override { return 173; }

    DarkenSettings* typedSettings;  // owned by the base
};
