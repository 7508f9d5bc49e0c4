#pragma once
// Plasma (ShaderType 24, generator index 12): a flowing colour plasma. Program "shaders/Plasma";
// the Parameters reach it by the naming rule ("Color" is a float, "color"), plus "sourceDimensions".
// It sends no "tex" and repeats the input and canvas textures at their edges.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/graph/Settings.h"

class Parameter;
class WaveformOscillator;

class PlasmaSettings : public ShaderSettings {
public:
    PlasmaSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> speed;  // "Speed", 1, 0 to 5
    std::shared_ptr<Parameter> color;  // "Color", 1, 0 to 1: a Float knob, not a colour
    std::shared_ptr<Parameter> alpha;  // "Alpha", 0.5, 0 to 1
    std::shared_ptr<Parameter> gamma;  // "Gamma", 1, 0 to 3
    std::shared_ptr<Parameter> beta;   // "Beta", 1, 0 to 3
    std::shared_ptr<Parameter> delta;  // "Delta", 1, 0 to 3
    std::shared_ptr<WaveformOscillator> speedOscillator;
    std::shared_ptr<WaveformOscillator> colorOscillator;
    std::shared_ptr<WaveformOscillator> alphaOscillator;
    std::shared_ptr<WaveformOscillator> gammaOscillator;
    std::shared_ptr<WaveformOscillator> betaOscillator;
    std::shared_ptr<WaveformOscillator> deltaOscillator;
};

class PlasmaShader : public GeneratorShader {
public:
    explicit PlasmaShader(PlasmaSettings* settings);
    // Saved graphs store this number; reporting 0 would drop the node on reload.
    ShaderType type() override { return 24; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    PlasmaSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
