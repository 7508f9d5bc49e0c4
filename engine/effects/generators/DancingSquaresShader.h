#pragma once
// Dancing Squares (ShaderType 42): squares that jump with the spectrum of the selected audio
// source. "audio" is sent only while a source is selected (the program keeps the last values);
// "tex" is not bound.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class DancingSquaresSettings : public TableSettings {
public:
    DancingSquaresSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class DancingSquaresShader : public GeneratorShader {
public:
    explicit DancingSquaresShader(DancingSquaresSettings* settings);
    ShaderType type() override { return 42; }

    DancingSquaresSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
