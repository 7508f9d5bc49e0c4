/*
 * Pairs an empty parameter table with the "shaders/Fibers" program; there is no upload code
 * because there is nothing to tune.
 */
#include "engine/effects/generators/FibersShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kFibersRows = {
};

}  // namespace

FibersSettings::FibersSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Fibers", kFibersRows) {}

FibersShader::FibersShader(FibersSettings* settings)
    : GeneratorShader(settings, "shaders/Fibers"), typedSettings(settings) {}
