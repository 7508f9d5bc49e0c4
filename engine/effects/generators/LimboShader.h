#pragma once
// Limbo (ShaderType 64, generator index 26): rippling rings of colour falling inward. Program
// "shaders/Limbo".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class LimboSettings : public TableSettings {
public:
    LimboSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class LimboShader : public GeneratorShader {
public:
    explicit LimboShader(LimboSettings* settings);
    ShaderType type() override { return 64; }

    LimboSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
