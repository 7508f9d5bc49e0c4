#pragma once
// Plasmor (ShaderType 121, generator index 62): a dense, glossy plasma with metallic folds. Program
// "shaders/Plasmor".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class PlasmorSettings : public TableSettings {
public:
    PlasmorSettings(std::string shaderId, nlohmann::json json);
};

class PlasmorShader : public GeneratorShader {
public:
    explicit PlasmorShader(PlasmorSettings* settings);
    ShaderType type() override { return 121; }

    PlasmorSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
