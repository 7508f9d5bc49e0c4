/*
 * Names a parameter table with no rows and sends its program one uniform, the engine's elapsed
 * seconds.
 */
#include "engine/effects/generators/AerogelShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"

namespace {

const std::vector<ParameterRow> kAerogelRows = {};

}  // namespace

AerogelSettings::AerogelSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Aerogel", kAerogelRows) {}

AerogelShader::AerogelShader(AerogelSettings* settings)
    : GeneratorShader(settings, "shaders/Aerogel"), typedSettings(settings) {}

void AerogelShader::setUniforms(const ofFbo& input) {
    (void)input;
    // The clock is read anew on each call, so no time is stored between frames.
    program->setUniform1f("time", ofGetElapsedTimef());
}
