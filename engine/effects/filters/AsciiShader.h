#pragma once
// ASCII (ShaderType 8): the picture as a grid of character cells, each cell a glyph whose ink
// covers more of the cell the brighter the cell is, in the cell's colour on black. "Size" scales
// the cells (8 pixels at 1). Program "shaders/Ascii"; no "time".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class AsciiSettings : public ShaderSettings {
public:
    AsciiSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> size;  // "Size", 1, 0 to 5
};

class AsciiShader : public FilterShader {
public:
    explicit AsciiShader(AsciiSettings* settings);
    ShaderType type() override { return 8; }

    AsciiSettings* typedSettings;  // owned by the base
};
