/*
 * Declares the DiscoSun rows and pairs them with their program, leaving the upload to the base.
 */
#include "engine/effects/generators/DiscoSunShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

// Renaming a row also renames its uniform: "Twist" is sent as "twist", so the program's
// declaration has to change with it.
const std::vector<ParameterRow> kDiscoSunRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Twist", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Shimmer", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Brightness", ParameterType_Float, 1.0f, 0.1f, 3.0f, true},
};

}  // namespace

DiscoSunSettings::DiscoSunSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "DiscoSun", kDiscoSunRows) {}

DiscoSunShader::DiscoSunShader(DiscoSunSettings* settings)
    : GeneratorShader(settings, "shaders/DiscoSun"), typedSettings(settings) {}
