#pragma once
// Swirl (ShaderType 90): the frame twisted about its centre, most in the middle, by
// "Amount" (negative turns the other way). Program "shaders/Swirl".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class SwirlSettings : public ShaderSettings {
public:
    SwirlSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> amount;  // "Amount", 0.5, -3 to 3
};

class SwirlShader : public FilterShader {
public:
    explicit SwirlShader(SwirlSettings* settings);
    ShaderType type() override { return 90; }

    SwirlSettings* typedSettings;  // owned by the base
};
