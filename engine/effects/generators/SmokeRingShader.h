#pragma once
// Smoke Ring (ShaderType 66, generator index 28): a ring of smoke curling in the dark. Program
// "shaders/SmokeRing".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class SmokeRingSettings : public TableSettings {
public:
    SmokeRingSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class SmokeRingShader : public GeneratorShader {
public:
    explicit SmokeRingShader(SmokeRingSettings* settings);
    ShaderType type() override { return 66; }

    SmokeRingSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
