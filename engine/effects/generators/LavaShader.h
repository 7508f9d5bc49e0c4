#pragma once
// Lava (ShaderType 153, generator index 82): molten blobs that merge and part in a lamp. Program
// "shaders/Lava".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class LavaSettings : public TableSettings {
public:
    LavaSettings(std::string shaderId, nlohmann::json json);
};

class LavaShader : public GeneratorShader {
public:
    explicit LavaShader(LavaSettings* settings);
    ShaderType type() override { return 153; }

    LavaSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
