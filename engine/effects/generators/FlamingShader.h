#pragma once
// Flaming (ShaderType 139): a wall of turbulent flame. Its Parameters reach the program under their
// labels' uniform names.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class FlamingSettings : public TableSettings {
public:
    FlamingSettings(std::string shaderId, nlohmann::json json);
};

class FlamingShader : public GeneratorShader {
public:
    explicit FlamingShader(FlamingSettings* settings);
    ShaderType type() override { return 139; }

    FlamingSettings* typedSettings;  // owned by the base
};
