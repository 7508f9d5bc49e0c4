#pragma once
// Curly (ShaderType 44): squares curling around a centre in nested turns. No oscillators.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class CurlySquaresSettings : public TableSettings {
public:
    CurlySquaresSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class CurlySquaresShader : public GeneratorShader {
public:
    explicit CurlySquaresShader(CurlySquaresSettings* settings);
    ShaderType type() override { return 44; }

    CurlySquaresSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
