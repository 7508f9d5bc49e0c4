#pragma once
// Iridescent (ShaderType 174, generator index 91): layers of thin waving lines in shifting oil-film colours.
// Program "shaders/Iridescent". "time" is its own clock, advanced by the change of the global time times
// "Speed".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class IridescentSettings : public TableSettings {
public:
    IridescentSettings(std::string shaderId, nlohmann::json json);
};

class IridescentShader : public GeneratorShader {
public:
    explicit IridescentShader(IridescentSettings* settings);
    ShaderType type() override { return 174; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    IridescentSettings* typedSettings;  // owned by the base
    float animationTime = 0.0f;  // the phase sent as "time"
    FrameClock clock;            // lastTime and hasLastTime of the clock step

protected:
    void setUniforms(const ofFbo& input) override;
};
