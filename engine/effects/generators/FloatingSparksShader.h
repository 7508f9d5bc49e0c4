#pragma once
// Floating Sparks (ShaderType 104): embers rising and glowing. "Red" reaches the program times 0.7.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class FloatingSparksSettings : public TableSettings {
public:
    FloatingSparksSettings(std::string shaderId, nlohmann::json json);
};

class FloatingSparksShader : public GeneratorShader {
public:
    explicit FloatingSparksShader(FloatingSparksSettings* settings);
    ShaderType type() override { return 104; }

    FloatingSparksSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
