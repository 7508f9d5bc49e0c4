#pragma once
// Silk (ShaderType 177, generator index 94): a sheet of silk folding in soft light. Program "shaders/Silk".
// "time" is its own clock, advanced by the change of the global time times "Speed".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class SilkSettings : public TableSettings {
public:
    SilkSettings(std::string shaderId, nlohmann::json json);
};

class SilkShader : public GeneratorShader {
public:
    explicit SilkShader(SilkSettings* settings);
    ShaderType type() override { return 177; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    SilkSettings* typedSettings;  // owned by the base
    float animationTime = 0.0f;  // the phase sent as "time"
    FrameClock clock;            // lastTime and hasLastTime of the clock step

protected:
    void setUniforms(const ofFbo& input) override;
};
