#pragma once
// Wobble (ShaderType 13): the frame sways on slow crossing waves, at "Speed" and by "Amount".
// Program "shaders/Wobble".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class WobbleSettings : public ShaderSettings {
public:
    WobbleSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> speed;   // "Speed", 1, 0 to 2
    std::shared_ptr<Parameter> amount;  // "Amount", 1, 0 to 2
};

class WobbleShader : public FilterShader {
public:
    explicit WobbleShader(WobbleSettings* settings);
    ShaderType type() override { return 13; }

    WobbleSettings* typedSettings;  // owned by the base
};
