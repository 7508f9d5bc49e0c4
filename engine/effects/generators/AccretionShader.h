#pragma once
// Accretion (ShaderType 138, generator index 71): a black hole with a glowing accretion disk.
// Program "shaders/Accretion"; "brightness" <- "Brightness". The canvas is cleared to opaque black
// before the quad is drawn.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AccretionSettings : public TableSettings {
public:
    AccretionSettings(std::string shaderId, nlohmann::json json);
};

class AccretionShader : public GeneratorShader {
public:
    explicit AccretionShader(AccretionSettings* settings);
    ShaderType type() override { return 138; }

    AccretionSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
