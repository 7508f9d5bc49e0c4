#pragma once
// Web (ShaderType 128): the frame seen through a spider's web of radial threads and rings that
// refract it, by "Amount". Program "shaders/Web".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class WebSettings : public ShaderSettings {
public:
    WebSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> amount;  // "Amount", 1, 0 to 3
};

class WebShader : public FilterShader {
public:
    explicit WebShader(WebSettings* settings);
    ShaderType type() override { return 128; }

    WebSettings* typedSettings;  // owned by the base
};
