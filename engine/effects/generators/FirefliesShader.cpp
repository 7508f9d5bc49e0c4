/*
 * Runs the Fireflies program without any settings, sending it one value of its own, the time.
 */
#include "engine/effects/generators/FirefliesShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"

namespace {

const std::vector<ParameterRow> kFirefliesRows = {
};

}  // namespace

FirefliesSettings::FirefliesSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Fireflies", kFirefliesRows) {}

FirefliesShader::FirefliesShader(FirefliesSettings* settings)
    : GeneratorShader(settings, "shaders/Fireflies"), typedSettings(settings) {}

void FirefliesShader::setUniforms(const ofFbo& input) {
    (void)input;
    const ofShader& p = *program;
    // Read anew on each call, so nothing is accumulated here and skipped frames do not slow the
    // motion.
    p.setUniform1f("time", ofGetElapsedTimef());
}
