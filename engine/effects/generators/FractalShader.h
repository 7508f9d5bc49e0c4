#pragma once
// Fractal (ShaderType 26): a slowly turning Julia set. Reports its own number, so a saved node
// comes back as a Fractal; "tex" is not bound.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class FractalSettings : public TableSettings {
public:
    FractalSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class FractalShader : public GeneratorShader {
public:
    explicit FractalShader(FractalSettings* settings);
    ShaderType type() override { return 26; }

    FractalSettings* typedSettings;  // owned by the base
};
