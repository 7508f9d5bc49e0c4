#pragma once
// Plasma Two (ShaderType 43, generator index 2): interfering sine fields in liquid colour. Program
// "shaders/PlasmaTwo".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class PlasmaTwoSettings : public TableSettings {
public:
    PlasmaTwoSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class PlasmaTwoShader : public GeneratorShader {
public:
    explicit PlasmaTwoShader(PlasmaTwoSettings* settings);
    ShaderType type() override { return 43; }

    PlasmaTwoSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
