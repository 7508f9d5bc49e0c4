/*
 * Provides an edge filter with its strength and tap-spacing controls and the program they feed.
 */
#include "engine/effects/filters/SobelShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

// json is passed to the base without a move; moving it there could leave the load in the body with
// an emptied object.
SobelSettings::SobelSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      tolerance(std::make_shared<Parameter>("Tolerance", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      width(std::make_shared<Parameter>("Width", 1.0f, 1.0f, 10.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {tolerance, width}, waveformOscillatorsFor({tolerance, width}), std::move(json));
}

SobelShader::SobelShader(SobelSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Sobel"}), typedSettings(settings) {}
