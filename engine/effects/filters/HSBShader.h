#pragma once
// HSB (ShaderType 1): turns the hue, scales saturation and brightness, and mixes the result with the
// input by "Amount". Program "shaders/hsb"; "hsbScalar" (vec3) carries hue, saturation and
// brightness, "amount" the mix. Clears twice; sends no "time".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;
class WaveformOscillator;

class HSBSettings : public ShaderSettings {
public:
    HSBSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> hue;         // "Hue", 0, 0 to 1: turns of the colour wheel
    std::shared_ptr<Parameter> saturation;  // "Saturation", 1, 0 to 2: factor
    std::shared_ptr<Parameter> brightness;  // "Brightness", 1, 0 to 2: factor
    std::shared_ptr<Parameter> amount;      // "Amount", 1, 0 to 1
    std::shared_ptr<WaveformOscillator> hueOscillator;
    std::shared_ptr<WaveformOscillator> saturationOscillator;
    std::shared_ptr<WaveformOscillator> brightnessOscillator;
    std::shared_ptr<WaveformOscillator> amountOscillator;
};

class HSBShader : public FilterShader {
public:
    explicit HSBShader(HSBSettings* settings);
    ShaderType type() override { return 1; }

    HSBSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
