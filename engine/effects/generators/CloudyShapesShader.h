#pragma once
// Cloudy Shapes (ShaderType 106): soft shapes of cloud folding into one another. "time" is "Speed"
// times the global time.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class CloudyShapesSettings : public TableSettings {
public:
    CloudyShapesSettings(std::string shaderId, nlohmann::json json);
};

class CloudyShapesShader : public GeneratorShader {
public:
    explicit CloudyShapesShader(CloudyShapesSettings* settings);
    ShaderType type() override { return 106; }

    CloudyShapesSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
