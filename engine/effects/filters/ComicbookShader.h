#pragma once
// Comicbook (ShaderType 125): inked outlines where the picture has edges, flat posterized colour
// between them and an optional bleed of the colour past the lines. Program "shaders/Comicbook"; every
// Parameter by the naming rule.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class ComicbookSettings : public ShaderSettings {
public:
    // Always named "Comicbook".
    ComicbookSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> edgeThreshold;  // "Edge Threshold", 0.8, 0 to 1
    std::shared_ptr<Parameter> edgeWidth;      // "Edge Width", 1, 0.5 to 5
    std::shared_ptr<Parameter> edgeSoftness;   // "Edge Softness", 0, 0 to 0.3
    std::shared_ptr<Parameter> saturation;     // "Saturation", 1, 0 to 1
    std::shared_ptr<Parameter> posterize;      // "Posterize", 0, 0 to 1
    std::shared_ptr<Parameter> colorBleed;     // "Color Bleed", 0, 0 to 1
};

class ComicbookShader : public FilterShader {
public:
    explicit ComicbookShader(ComicbookSettings* settings);
    ShaderType type() override { return 125; }

    ComicbookSettings* typedSettings;  // owned by the base
};
