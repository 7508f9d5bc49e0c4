#pragma once
// Tile (ShaderType 10): the frame repeated "repeat" times across and down, with "spacing" pixels
// of transparent gap between copies and every other copy flipped when "mirror" is on. Program
// "shaders/Tile".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class TileSettings : public ShaderSettings {
public:
    TileSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> repeat;   // "repeat", 4, 1 to 10
    std::shared_ptr<Parameter> spacing;  // "spacing", 5, 0 to 50
    std::shared_ptr<Parameter> mirror;   // "mirror", Bool off; listed second
};

class TileShader : public FilterShader {
public:
    explicit TileShader(TileSettings* settings);
    ShaderType type() override { return 10; }

    TileSettings* typedSettings;  // owned by the base

protected:
    // "repeat" clamped to 1 to 10, "spacing" to 0 to 50, "mirror", then "tex" on unit 0.
    void setUniforms(const ofFbo& input) override;
};
