#pragma once
// Half Tone (ShaderType 38): a rotated screen of dots whose size follows the brightness. Program
// "shaders/Half Tone"; every Parameter by the naming rule ("Dot Size" as "dotSize"). No clear.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;
class WaveformOscillator;

class HalfToneSettings : public ShaderSettings {
public:
    HalfToneSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> speed;     // "Speed", 0, 0 to 10: turns of the screen per second / 10
    std::shared_ptr<Parameter> radius;    // "Radius", 0, 0 to 10: dot cell size in pixels beyond the base
    std::shared_ptr<Parameter> dotSize;   // "Dot Size", 1.48, 0.5 to 3
    std::shared_ptr<Parameter> contrast;  // "Contrast", 0.888, 0.3 to 1
    std::shared_ptr<Parameter> softness;  // "Softness", 0.288, 0.05 to 0.5
    std::shared_ptr<WaveformOscillator> speedOscillator;
    std::shared_ptr<WaveformOscillator> radiusOscillator;
    std::shared_ptr<WaveformOscillator> dotSizeOscillator;
    std::shared_ptr<WaveformOscillator> contrastOscillator;
    std::shared_ptr<WaveformOscillator> softnessOscillator;
};

class HalfToneShader : public FilterShader {
public:
    explicit HalfToneShader(HalfToneSettings* settings);
    ShaderType type() override { return 38; }

    HalfToneSettings* typedSettings;  // owned by the base
};
