/*
 * Builds the "Amount" parameter, loads and registers it, and names the program. The JSON is copied
 * for the base and moved only in the last call, which is its final use.
 */
#include "engine/effects/filters/WebShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

WebSettings::WebSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      amount(std::make_shared<Parameter>("Amount", 1.0f, 0.0f, 3.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {amount}, waveformOscillatorsFor({amount}), std::move(json));
}

WebShader::WebShader(WebSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Web"}), typedSettings(settings) {}
