#pragma once
// Scratchy (ShaderType 118): worn film: thin scratches that flicker across the picture, vertical,
// or horizontal while "Direction" is on; "Amount" sets how many. Program "shaders/Scratchy"; "direction"
// is an int.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class ScratchySettings : public ShaderSettings {
public:
    // Always named "Scratchy".
    ScratchySettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> amount;     // "Amount", 0.1, 0 to 1
    std::shared_ptr<Parameter> direction;  // "Direction", off
};

class ScratchyShader : public FilterShader {
public:
    explicit ScratchyShader(ScratchySettings* settings);
    ShaderType type() override { return 118; }

    ScratchySettings* typedSettings;  // owned by the base
};
