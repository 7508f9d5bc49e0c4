#pragma once
// Snowfall (ShaderType 62): small copies of the frame fall like snowflakes over a transparent
// canvas, drifting from side to side. Its program "shaders/Snowfall" is loaded but the flakes are
// drawn with the kit.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class SnowfallSettings : public ShaderSettings {
public:
    SnowfallSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> flakeCount;    // "Flake Count", Int 50, 1 to 100
    std::shared_ptr<Parameter> descentSpeed;  // "descentSpeed", 10, 0 to 50
    std::shared_ptr<Parameter> size;          // "size", 0.3, 0 to 1
};

class SnowfallShader : public FilterShader {
public:
    struct Flake {
        float x, y;   // pixels, top-left of the flake
        float phase;  // 0 to 2 pi
        float speed;  // 0 to 1
    };

    explicit SnowfallShader(SnowfallSettings* settings);
    ShaderType type() override { return 62; }
    // Moves every flake one step and draws the input at each flake's place, a quarter to a half of
    // its size. A flake past the canvas's bottom starts again above the top.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    // Empties the flake list; the next frame starts a new fall.
    void resetState() override { flakes.clear(); }

    SnowfallSettings* typedSettings;  // owned by the base
    std::vector<Flake> flakes;
    int flakeCount;  // the count the list was built for, 1 to 100

private:
    void rebuildFlakes(float width);
};
