#pragma once
// Solar Wave (ShaderType 171): solarisation by a wave: each channel passes through a sine of its
// own level ("Frequency", "Phase", spread between the channels by "Phase Spread", sharpened by
// "Drive", offset by "Bias"); "Mix" reaches the program as "mixAmount". Program "shaders/SolarWave".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class SolarWaveSettings : public ShaderSettings {
public:
    SolarWaveSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> frequency;    // "Frequency", 1, 0.5 to 6
    std::shared_ptr<Parameter> phase;        // "Phase", 0, 0 to 6.2832
    std::shared_ptr<Parameter> phaseSpread;  // "Phase Spread", 0, -3.1416 to 3.1416
    std::shared_ptr<Parameter> drive;        // "Drive", 1, 0.5 to 3
    std::shared_ptr<Parameter> bias;         // "Bias", 0, -0.5 to 0.5
    std::shared_ptr<Parameter> mix;          // "Mix", 1, 0 to 1
};

class SolarWaveShader : public FilterShader {
public:
    explicit SolarWaveShader(SolarWaveSettings* settings);
    ShaderType type() override { return 171; }

    SolarWaveSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
