#pragma once
// Clouds (ShaderType 27, generator index 15): clouds drifting over a blue sky. Program
// "shaders/clouds" (lower case); "time" is "Speed" times the global time. The class reports its
// number, so a Cloud node survives a saved workspace.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class CloudSettings : public TableSettings {
public:
    CloudSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class CloudShader : public GeneratorShader {
public:
    explicit CloudShader(CloudSettings* settings);
    ShaderType type() override { return 27; }

    CloudSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
