#pragma once
// Heptagons (ShaderType 115, generator index 58): a tiling of seven-sided cells that glow and shift. Program
// "shaders/Heptagons".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class HeptagonsSettings : public TableSettings {
public:
    HeptagonsSettings(std::string shaderId, nlohmann::json json);
};

class HeptagonsShader : public GeneratorShader {
public:
    explicit HeptagonsShader(HeptagonsSettings* settings);
    ShaderType type() override { return 115; }

    HeptagonsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
