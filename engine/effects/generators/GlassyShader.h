#pragma once
// Glassy (ShaderType 144, generator index 75): glass shapes repeated through space, refracting a warm light.
// Program "shaders/Glassy".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class GlassySettings : public TableSettings {
public:
    GlassySettings(std::string shaderId, nlohmann::json json);
};

class GlassyShader : public GeneratorShader {
public:
    explicit GlassyShader(GlassySettings* settings);
    ShaderType type() override { return 144; }

    GlassySettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
