#pragma once
// Gameboy (ShaderType 54): a handheld-console screen: the picture reduced to a few tinted levels,
// ordered dithering between them and an optional pixel grid. Program "shaders/Gameboy"; clears
// twice. Uniforms: "mode" (int: "Color"), "scale", "tintColor" (vec4), "levels" (int, at least 2),
// "ditherAmount", "pixelGrid", "time", "dimensions".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;
class WaveformOscillator;

class GameboySettings : public ShaderSettings {
public:
    GameboySettings(std::string shaderId, nlohmann::json json, std::string name);

    // Listed after the four below, in the order Color, Scale, Texture (Scale's oscillator last).
    std::shared_ptr<Parameter> texture;  // "Texture", 0, 0 to 1000: index into textureNames
    std::shared_ptr<Parameter> scale;    // "Scale", 1, 0 to 5
    std::shared_ptr<WaveformOscillator> scaleOscillator;
    std::shared_ptr<Parameter> color;       // "Color", on: keep the picture's hues under the tint
    std::vector<std::string> textureNames;  // "No Texture" first; filled by setup
    // Listed first.
    std::shared_ptr<Parameter> tintColor;     // "Tint Color", colour (1, 1, 1, 1)
    std::shared_ptr<Parameter> levels;        // "Levels", Int 4, 2 to 8
    std::shared_ptr<Parameter> ditherAmount;  // "Dither Amount", 1, 0 to 1
    std::shared_ptr<Parameter> pixelGrid;     // "Pixel Grid", 0, 0 to 1
    std::shared_ptr<WaveformOscillator> levelsOscillator;
    std::shared_ptr<WaveformOscillator> ditherAmountOscillator;
    std::shared_ptr<WaveformOscillator> pixelGridOscillator;
};

class GameboyShader : public FilterShader {
public:
    explicit GameboyShader(GameboySettings* settings);
    ShaderType type() override { return 54; }
    // Loads the program and offers "No Texture" and the library's names as the choices of
    // "Texture". No library texture is ever bound: the effect never chooses one, so "tex2" reads
    // texture unit 0.
    void setup() override;

    GameboySettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
