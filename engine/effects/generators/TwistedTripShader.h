#pragma once
// Twister (ShaderType 85, generator index 37): a twisting tunnel of bands and colour. Program
// "shaders/TwistedTrip".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class TwistedTripSettings : public TableSettings {
public:
    TwistedTripSettings(std::string shaderId, nlohmann::json json);
};

class TwistedTripShader : public GeneratorShader {
public:
    explicit TwistedTripShader(TwistedTripSettings* settings);
    ShaderType type() override { return 85; }

    TwistedTripSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
