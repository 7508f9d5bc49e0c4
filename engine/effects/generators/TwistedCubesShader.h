#pragma once
// Vortex Cubes (ShaderType 84, generator index 36): a vortex of cubes twisting into the distance. Program
// "shaders/TwistedCubes".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class TwistedCubesSettings : public TableSettings {
public:
    TwistedCubesSettings(std::string shaderId, nlohmann::json json);
};

class TwistedCubesShader : public GeneratorShader {
public:
    explicit TwistedCubesShader(TwistedCubesSettings* settings);
    ShaderType type() override { return 84; }

    TwistedCubesSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
