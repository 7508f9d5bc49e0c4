#pragma once
// Warp (ShaderType 47, generator index 22): domain-warped noise flowing in a chosen colour map. Program
// "shaders/Warp".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class WarpSettings : public TableSettings {
public:
    WarpSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class WarpShader : public GeneratorShader {
public:
    explicit WarpShader(WarpSettings* settings);
    ShaderType type() override { return 47; }

    WarpSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
