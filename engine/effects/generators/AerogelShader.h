#pragma once
// Aerogel (ShaderType 117, generator index 60): drifting translucent foam. Program
// "shaders/Aerogel"; no Parameters. Its "time" is the engine's elapsed seconds, so "Time Speed" and a
// frozen global time leave it moving.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AerogelSettings : public TableSettings {
public:
    AerogelSettings(std::string shaderId, nlohmann::json json);
};

class AerogelShader : public GeneratorShader {
public:
    explicit AerogelShader(AerogelSettings* settings);
    ShaderType type() override { return 117; }

    AerogelSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
