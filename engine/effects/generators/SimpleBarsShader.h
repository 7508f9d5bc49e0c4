#pragma once
// Simple Bars (ShaderType 126, generator index 65): evenly spaced bars of one colour, laid out from the
// centre of the canvas, drawn with the kit's rectangles. Its set-up loads "shaders/SimpleBars", which
// the drawing does not use.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class SimpleBarsSettings : public TableSettings {
public:
    SimpleBarsSettings(std::string shaderId, nlohmann::json json);
};

class SimpleBarsShader : public GeneratorShader {
public:
    explicit SimpleBarsShader(SimpleBarsSettings* settings);
    ShaderType type() override { return 126; }
    // Clears the canvas to transparent, then draws "Bar Count" bars (truncated; none below 1) of
    // "Bar Width" with gaps of "Bar Spacing", bar i starting at (i - n / 2) x (width + gap) from the
    // centre. Vertical bars span the input's height, horizontal ones its width.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    SimpleBarsSettings* typedSettings;  // owned by the base
};
