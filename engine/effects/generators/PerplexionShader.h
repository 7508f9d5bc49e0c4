#pragma once
// Perplexion (ShaderType 113, generator index 56): interlocking knots of light folding through each other.
// Program "shaders/Perplexion".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class PerplexionSettings : public TableSettings {
public:
    PerplexionSettings(std::string shaderId, nlohmann::json json);
};

class PerplexionShader : public GeneratorShader {
public:
    explicit PerplexionShader(PerplexionSettings* settings);
    ShaderType type() override { return 113; }

    PerplexionSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
