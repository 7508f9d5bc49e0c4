#pragma once
// Tissue (ShaderType 37, generator index 4): a living cellular tissue, pulsing and folding. Program
// "shaders/Tissue". Its settings are named "Tissue" whatever name it is given.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class TissueSettings : public TableSettings {
public:
    TissueSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class TissueShader : public GeneratorShader {
public:
    explicit TissueShader(TissueSettings* settings);
    ShaderType type() override { return 37; }

    TissueSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
