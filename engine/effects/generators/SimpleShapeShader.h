#pragma once
// Simple Shape (ShaderType 123, generator index 64): a square, triangle or circle with an outline,
// placed, turned and spun on a background colour, drawn with the kit's shapes. No program.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class WaveformOscillator;

class SimpleShapeSettings : public TableSettings {
public:
    SimpleShapeSettings(std::string shaderId, nlohmann::json json);

    // Made for "Scale" but in no list: never registered, saved or run.
    std::shared_ptr<WaveformOscillator> scaleOscillator;
};

class SimpleShapeShader : public GeneratorShader {
public:
    explicit SimpleShapeShader(SimpleShapeSettings* settings);
    ShaderType type() override { return 123; }
    void setup() override {}
    // Clears to "Background Color", then draws the shape of "Shape" (0 square, 1 triangle, 2 circle,
    // anything else nothing) at ("X Position", "Y Position") of the input's size, turned by "Rotate"
    // plus 50 degrees a second times "Auto-Rotate": first in "StrokeColor" at "Scale" x 50 +
    // "Stroke Width", then in "FillColor" at "Scale" x 50.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    SimpleShapeSettings* typedSettings;  // owned by the base
};
