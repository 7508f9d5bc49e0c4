/*
 * Offers a single size slider to the cube program and leaves sending it to the base, as there is
 * no setUniforms here.
 */
#include "engine/effects/filters/CubifyShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

CubifySettings::CubifySettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      cubeSize(std::make_shared<Parameter>("Cube Size", 1.0f, 0.0f, 10.0f, ParameterType_Float)) {
    // The slider's range includes 0, so the program can receive a size of zero.
    listLoadAndRegister(*this, {cubeSize}, waveformOscillatorsFor({cubeSize}), std::move(json));
}

CubifyShader::CubifyShader(CubifySettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Cubify", .clearsTwice = true}), typedSettings(settings) {}
