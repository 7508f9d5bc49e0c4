/*
 * Declares four rows and ties them to the "shaders/Disco" program, with no upload code of its own.
 * The labels therefore decide the uniform names, as in "Time Scale" to "timeScale".
 */
#include "engine/effects/generators/DiscoShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kDiscoRows = {
    {"Scale X", ParameterType_Float, 0.5f, 0.0f, 2.0f, true},
    {"Scale Y", ParameterType_Float, 0.5f, 0.0f, 2.0f, true},
    {"Time Scale", ParameterType_Float, 0.1f, 0.0f, 1.0f, true},
    {"Border", ParameterType_Float, 9.5f, 0.0f, 20.0f, true},
};

}  // namespace

// The settings name comes from the caller rather than being fixed here.
DiscoSettings::DiscoSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kDiscoRows,
                    OscillatorOrder::AfterAllParameters) {}

DiscoShader::DiscoShader(DiscoSettings* settings)
    : GeneratorShader(settings, "shaders/Disco"), typedSettings(settings) {}
