#pragma once
// Mountains (ShaderType 20, generator index 10): a fractal mountain range under a fading sky. Program
// "shaders/Mountains".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class MountainsSettings : public TableSettings {
public:
    MountainsSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class MountainsShader : public GeneratorShader {
public:
    explicit MountainsShader(MountainsSettings* settings);
    ShaderType type() override { return 20; }

    MountainsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
