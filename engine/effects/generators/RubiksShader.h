#pragma once
// Rubiks (ShaderType 23, generator index 9): a turning cube of coloured cubelets. Program "shaders/Rubiks".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class RubiksSettings : public TableSettings {
public:
    RubiksSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class RubiksShader : public GeneratorShader {
public:
    explicit RubiksShader(RubiksSettings* settings);
    ShaderType type() override { return 23; }

    RubiksSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
