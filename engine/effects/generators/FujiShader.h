#pragma once
// Fuji (ShaderType 25): a snow-capped volcano under a setting sun over a neon grid. Reports its own
// number; "tex" is not bound; "time" is "speed" times the global time. Its oscillators are listed in
// an order of their own (cloud X before cloud Y).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class FujiSettings : public TableSettings {
public:
    FujiSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class FujiShader : public GeneratorShader {
public:
    explicit FujiShader(FujiSettings* settings);
    ShaderType type() override { return 25; }

    FujiSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
