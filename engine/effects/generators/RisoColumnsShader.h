#pragma once
// RisoColumns (ShaderType 183, generator index 98): columns of riso-printed colour with grain and
// misregistration. Program "shaders/RisoColumns". "time" is its own clock, advanced by the change of the
// global time times "Speed".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class RisoColumnsSettings : public TableSettings {
public:
    RisoColumnsSettings(std::string shaderId, nlohmann::json json);
};

class RisoColumnsShader : public GeneratorShader {
public:
    explicit RisoColumnsShader(RisoColumnsSettings* settings);
    ShaderType type() override { return 183; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    RisoColumnsSettings* typedSettings;  // owned by the base
    float animationTime = 0.0f;  // the phase sent as "time"
    FrameClock clock;            // lastTime and hasLastTime of the clock step

protected:
    void setUniforms(const ofFbo& input) override;
};
