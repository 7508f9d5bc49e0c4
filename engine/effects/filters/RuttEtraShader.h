#pragma once
// RuttEtra (ShaderType 160): a scan-line synthesiser: "Lines" horizontal lines on black, each bent
// upward by the brightness beneath it ("Extrusion") and lit by it ("Brightness"). Program
// "shaders/RuttEtra".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class RuttEtraSettings : public ShaderSettings {
public:
    // Always named "RuttEtra".
    RuttEtraSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> lines;        // "Lines", 42.6, 10 to 200
    std::shared_ptr<Parameter> lineWidth;    // "Line Width", 3.62, 0.1 to 5
    std::shared_ptr<Parameter> extrusion;    // "Extrusion", 0.02, 0 to 1
    std::shared_ptr<Parameter> yScale;       // "Y Scale", 0.98, 0.1 to 2
    std::shared_ptr<Parameter> brightness;   // "Brightness", 1.5, 0 to 5
    std::shared_ptr<Parameter> fillOpacity;  // "Fill Opacity", 1, 0 to 1
};

class RuttEtraShader : public FilterShader {
public:
    explicit RuttEtraShader(RuttEtraSettings* settings);
    ShaderType type() override { return 160; }

    RuttEtraSettings* typedSettings;  // owned by the base
};
