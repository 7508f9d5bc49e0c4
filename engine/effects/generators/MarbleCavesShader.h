#pragma once
// MarbleCaves (ShaderType 176, generator index 93): a flight through veined marble caves over a still pool.
// Program "shaders/MarbleCaves".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class MarbleCavesSettings : public TableSettings {
public:
    MarbleCavesSettings(std::string shaderId, nlohmann::json json);
};

class MarbleCavesShader : public GeneratorShader {
public:
    explicit MarbleCavesShader(MarbleCavesSettings* settings);
    ShaderType type() override { return 176; }

    MarbleCavesSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
