#pragma once
// Autotangent (ShaderType 120): the picture's tangents in "Color": dashes crawling along its hard
// edges and contour lines of its brightness drifting over its slopes, at "Speed"; the rest is
// dimmed to "Brightness" and the whole mixed over the input by "Amount". Program
// "shaders/Autotangent"; "color" is a vec3.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class AutotangentSettings : public ShaderSettings {
public:
    // Always named "Autotangent".
    AutotangentSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> amount;      // "Amount", 1, 0 to 1
    std::shared_ptr<Parameter> brightness;  // "Brightness", 0.2, 0 to 3
    std::shared_ptr<Parameter> speed;       // "Speed", 1, 0 to 2
    std::shared_ptr<Parameter> color;       // "Color", colour (1, 1, 1, 1)
};

class AutotangentShader : public FilterShader {
public:
    explicit AutotangentShader(AutotangentSettings* settings);
    ShaderType type() override { return 120; }

    AutotangentSettings* typedSettings;  // owned by the base
};
