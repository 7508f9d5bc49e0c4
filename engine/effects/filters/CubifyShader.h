#pragma once
// Cubify (ShaderType 68): the frame broken into shaded cubes seen from above, their size by
// "Cube Size". Program "shaders/Cubify".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class CubifySettings : public ShaderSettings {
public:
    CubifySettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> cubeSize;  // "Cube Size", 1, 0 to 10
};

class CubifyShader : public FilterShader {
public:
    explicit CubifyShader(CubifySettings* settings);
    ShaderType type() override { return 68; }

    CubifySettings* typedSettings;  // owned by the base
};
