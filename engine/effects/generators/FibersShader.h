#pragma once
// Fibers (ShaderType 98): strands of light fibre swaying. No Parameters: "tex", "time" and
// "dimensions" only.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class FibersSettings : public TableSettings {
public:
    FibersSettings(std::string shaderId, nlohmann::json json);
};

class FibersShader : public GeneratorShader {
public:
    explicit FibersShader(FibersSettings* settings);
    ShaderType type() override { return 98; }

    FibersSettings* typedSettings;  // owned by the base
};
