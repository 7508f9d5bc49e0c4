#pragma once
// Britpop (ShaderType 108, generator index 51): stacked pulse lines rising into a ridge. Program
// "shaders/UnknownPleasures".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class UnknownPleasuresSettings : public TableSettings {
public:
    UnknownPleasuresSettings(std::string shaderId, nlohmann::json json);
};

class UnknownPleasuresShader : public GeneratorShader {
public:
    explicit UnknownPleasuresShader(UnknownPleasuresSettings* settings);
    ShaderType type() override { return 108; }

    UnknownPleasuresSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
