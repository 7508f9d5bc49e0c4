#pragma once
// Dither (ShaderType 21): ordered dithering of each channel to a few levels; "shape" moves from a
// fine Bayer screen to a coarse dot screen. Program "shaders/Dither"; "shape" by the naming rule.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;
class WaveformOscillator;

class DitherSettings : public ShaderSettings {
public:
    DitherSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> shape;  // "shape" (lower case), 0, 0 to 1
    std::shared_ptr<WaveformOscillator> shapeOscillator;
};

class DitherShader : public FilterShader {
public:
    explicit DitherShader(DitherSettings* settings);
    ShaderType type() override { return 21; }

    DitherSettings* typedSettings;  // owned by the base
};
