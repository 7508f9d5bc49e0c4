/*
 * Declares one float parameter, zoom, which starts at 1, the bottom of its range of 1 to 5, and
 * ties the settings to the program "shaders/Fractal"; no uniform is set by hand here.
 */
#include "engine/effects/generators/FractalShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kFractalRows = {
    {"zoom", ParameterType_Float, 1.0f, 1.0f, 5.0f, true},
};

}  // namespace

FractalSettings::FractalSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kFractalRows) {}

FractalShader::FractalShader(FractalSettings* settings)
    : GeneratorShader(settings, "shaders/Fractal"), typedSettings(settings) {
    sendsInputTexture = false;
}
