#pragma once
// Paint (ShaderType 55): the frame laid down as wet paint over what was painted before: a buffer
// of the effect keeps the painting across frames and the program blends each new frame into it.
// The program reads the painting from one buffer and writes the next into another, as GL cannot
// read a texture that is being drawn into.
// Program "shaders/Paint" ("newTex" the input, "baseTex" the painting).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class ofFbo;

class PaintSettings : public ShaderSettings {
public:
    PaintSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class PaintShader : public FilterShader {
public:
    explicit PaintShader(PaintSettings* settings);
    ShaderType type() override { return 55; }
    // Loads the program and starts the painting again from the next input.
    void setup() override;
    // Blends the input into the painting and shows it; the first frame after setup shows the input.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    std::shared_ptr<ofFbo> paintBuffer;  // the painting, at the input's size
    std::shared_ptr<ofFbo> nextBuffer;   // the next painting, drawn from paintBuffer, then swapped in
    bool clearPending = true;            // the next frame starts a new painting
};
