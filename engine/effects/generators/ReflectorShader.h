#pragma once
// Reflector (ShaderType 81, generator index 33): a mirrored polyhedron bouncing light around a glass sphere.
// Program "shaders/Reflector".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class ReflectorSettings : public TableSettings {
public:
    ReflectorSettings(std::string shaderId, nlohmann::json json);
};

class ReflectorShader : public GeneratorShader {
public:
    explicit ReflectorShader(ReflectorSettings* settings);
    ShaderType type() override { return 81; }

    ReflectorSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
