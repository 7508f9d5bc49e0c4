#pragma once
// Triangle Land (ShaderType 32, generator index 6): a landscape of shaded triangles drifting by. Program
// "shaders/TriangleMap".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class TriangleMapSettings : public TableSettings {
public:
    TriangleMapSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class TriangleMapShader : public GeneratorShader {
public:
    explicit TriangleMapShader(TriangleMapSettings* settings);
    ShaderType type() override { return 32; }

    TriangleMapSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
