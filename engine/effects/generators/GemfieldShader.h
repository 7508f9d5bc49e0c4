#pragma once
// Gemfield (ShaderType 178): a field of faceted gems with glowing seams. It keeps a clock of its own,
// so changing "Speed" changes the rate without a jump.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"
#include "engine/effects/generators/AudioFrame.h"

class GemfieldSettings : public TableSettings {
public:
    GemfieldSettings(std::string shaderId, nlohmann::json json);
};

class GemfieldShader : public GeneratorShader {
public:
    explicit GemfieldShader(GemfieldSettings* settings);
    ShaderType type() override { return 178; }

    GemfieldSettings* typedSettings;  // owned by the base
    // Its own clock: the global time's frame-to-frame change (0 when it jumps by more than 0.25
    // or backwards) times "Speed", summed; sent as "time".
    FrameClock clock;
    float animationTime = 0.0f;

protected:
    void setUniforms(const ofFbo& input) override;
};
