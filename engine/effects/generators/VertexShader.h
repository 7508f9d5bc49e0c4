#pragma once
// Vertex (ShaderType 57, generator index 25): layers of a sparkling vertex net drifting in depth. Program
// "shaders/Vertex".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class VertexSettings : public TableSettings {
public:
    VertexSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class VertexShader : public GeneratorShader {
public:
    explicit VertexShader(VertexSettings* settings);
    ShaderType type() override { return 57; }

    VertexSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
