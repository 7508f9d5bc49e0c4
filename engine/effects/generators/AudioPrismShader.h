#pragma once
// Audio Prism (ShaderType 185, generator index 100): a beam of white light split by a glass prism
// into a spectrum that plays with the music. Program "shaders/AudioPrism". A slow follower of the
// bass band (0 to 0.08, time constant 4) reaches the program as "bassAvg".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class AudioPrismSettings : public TableSettings {
public:
    AudioPrismSettings(std::string shaderId, nlohmann::json json);
};

class AudioPrismShader : public GeneratorShader {
public:
    explicit AudioPrismShader(AudioPrismSettings* settings);
    ShaderType type() override { return 185; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    AudioPrismSettings* typedSettings;  // owned by the base
    FrameClock clock;
    float frameDt = 0.0f;
    float bassLevel = 0.0f;     // smoothed mean of the bass band
    bool hasBassLevel = false;  // false until the first frame seeded bassLevel

protected:
    void setUniforms(const ofFbo& input) override;
};
