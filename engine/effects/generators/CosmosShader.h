#pragma once
// Cosmos (ShaderType 103): a burning sun in a warped field of stars.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class CosmosSettings : public TableSettings {
public:
    CosmosSettings(std::string shaderId, nlohmann::json json);
};

class CosmosShader : public GeneratorShader {
public:
    explicit CosmosShader(CosmosSettings* settings);
    ShaderType type() override { return 103; }

    CosmosSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
