#pragma once
// Colored Drops (ShaderType 122): drops of two colours spreading rings over each other. "time" is
// "Speed" times the global time.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class ColoredDropsSettings : public TableSettings {
public:
    ColoredDropsSettings(std::string shaderId, nlohmann::json json);
};

class ColoredDropsShader : public GeneratorShader {
public:
    explicit ColoredDropsShader(ColoredDropsSettings* settings);
    ShaderType type() override { return 122; }

    ColoredDropsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
