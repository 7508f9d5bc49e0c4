/*
 * Declares two rows and pairs them with the Flaming program, leaving the upload to the base.
 */
#include "engine/effects/generators/FlamingShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

// The labels give the uniform names: "Z Offset" is sent as "zOffset" and "Turbulence" as
// "turbulence".
const std::vector<ParameterRow> kFlamingRows = {
    {"Z Offset", ParameterType_Float, 4.0f, 1.0f, 10.0f, true},
    {"Turbulence", ParameterType_Float, 0.4f, 0.1f, 1.0f, true},
};

}  // namespace

FlamingSettings::FlamingSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Flaming", kFlamingRows) {}

FlamingShader::FlamingShader(FlamingSettings* settings)
    : GeneratorShader(settings, "shaders/Flaming"), typedSettings(settings) {}
