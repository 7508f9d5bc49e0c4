#pragma once
// Octahedron (ShaderType 29, generator index 8): a turning crystal octahedron. Program "shaders/Octahedron".
// The canvas is cleared to transparent before it draws; the constructor does not load the JSON.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class OctahedronSettings : public TableSettings {
public:
    OctahedronSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class OctahedronShader : public GeneratorShader {
public:
    explicit OctahedronShader(OctahedronSettings* settings);
    ShaderType type() override { return 29; }

    OctahedronSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
