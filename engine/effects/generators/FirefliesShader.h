#pragma once
// Fireflies (ShaderType 136): fireflies drifting over a dusky meadow. No Parameters; its "time" is
// the engine's elapsed seconds, so "Time Speed" and a frozen global time leave it moving.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class FirefliesSettings : public TableSettings {
public:
    FirefliesSettings(std::string shaderId, nlohmann::json json);
};

class FirefliesShader : public GeneratorShader {
public:
    explicit FirefliesShader(FirefliesSettings* settings);
    ShaderType type() override { return 136; }

    FirefliesSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
