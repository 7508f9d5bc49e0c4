#pragma once
// Warpspeed (ShaderType 82, generator index 34): stars streaking past in a hyperspace tunnel. Program
// "shaders/Warpspeed".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class WarpspeedSettings : public TableSettings {
public:
    WarpspeedSettings(std::string shaderId, nlohmann::json json);
};

class WarpspeedShader : public GeneratorShader {
public:
    explicit WarpspeedShader(WarpspeedSettings* settings);
    ShaderType type() override { return 82; }

    WarpspeedSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
