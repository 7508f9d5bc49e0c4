#pragma once
// Cyber Run (ShaderType 72, generator index 31): a neon grid racing towards a hazy horizon. Program
// "shaders/Cyber Run".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class GridRunSettings : public TableSettings {
public:
    GridRunSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class GridRunShader : public GeneratorShader {
public:
    explicit GridRunShader(GridRunSettings* settings);
    ShaderType type() override { return 72; }

    GridRunSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
