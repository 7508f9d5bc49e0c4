#pragma once
// Space Rings (ShaderType 107, generator index 50): rings of glowing particles orbiting in space. Program
// "shaders/SpaceRings".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class SpaceRingsSettings : public TableSettings {
public:
    SpaceRingsSettings(std::string shaderId, nlohmann::json json);
};

class SpaceRingsShader : public GeneratorShader {
public:
    explicit SpaceRingsShader(SpaceRingsSettings* settings);
    ShaderType type() override { return 107; }

    SpaceRingsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
