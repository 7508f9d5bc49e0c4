#pragma once
// Melter (ShaderType 28, generator index 16): colour bands that drip and run. Program
// "shaders/Melt", loaded already by the constructor; "smoothness" is sent as 1 - "Smoothness".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/graph/Settings.h"

class Parameter;
class WaveformOscillator;

class MeltSettings : public ShaderSettings {
public:
    MeltSettings(std::string shaderId, nlohmann::json json, std::string name);

    // Made in this order; listed as Spread, Speed, Smoothness, Cycles, Offset.
    std::shared_ptr<Parameter> spread;  // "Spread", 1, 0 to 2
    std::shared_ptr<WaveformOscillator> spreadOscillator;
    std::shared_ptr<Parameter> offset;  // "Offset", 0, -1 to 1
    std::shared_ptr<WaveformOscillator> offsetOscillator;
    std::shared_ptr<Parameter> cycles;  // "Cycles", 1, 0 to 5
    std::shared_ptr<WaveformOscillator> cyclesOscillator;
    std::shared_ptr<Parameter> speed;  // "Speed", 1, 0 to 5
    std::shared_ptr<WaveformOscillator> speedOscillator;
    std::shared_ptr<Parameter> smoothness;  // "Smoothness", 0.6, 0 to 1
    std::shared_ptr<WaveformOscillator> smoothnessOscillator;
};

class MeltShader : public GeneratorShader {
public:
    // Loads the program at once when a GL context is current; setup loads it (again) as well.
    explicit MeltShader(MeltSettings* settings);
    // Saved graphs store this number; reporting 0 would drop the node on reload.
    ShaderType type() override { return 28; }
    std::string programName() override { return "Melt"; }

    MeltSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
