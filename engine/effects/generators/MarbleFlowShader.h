#pragma once
// MarbleFlow (ShaderType 179, generator index 96): folded marble veins flowing like slow paint. Program
// "shaders/MarbleFlow". "time" is its own clock, advanced by the change of the global time times "Speed".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class MarbleFlowSettings : public TableSettings {
public:
    MarbleFlowSettings(std::string shaderId, nlohmann::json json);
};

class MarbleFlowShader : public GeneratorShader {
public:
    explicit MarbleFlowShader(MarbleFlowSettings* settings);
    ShaderType type() override { return 179; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    MarbleFlowSettings* typedSettings;  // owned by the base
    float animationTime = 0.0f;  // the phase sent as "time"
    FrameClock clock;            // lastTime and hasLastTime of the clock step

protected:
    void setUniforms(const ofFbo& input) override;
};
