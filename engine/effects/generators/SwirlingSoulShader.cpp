/*
 * Feeds a swirl shader its size and centre from a three-row table; the position is shifted on the
 * way to the program.
 */
#include "engine/effects/generators/SwirlingSoulShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kSwirlingSoulRows = {
    {"X", ParameterType_Float, 0.0f, -1.0f, 1.0f, true},
    {"Y", ParameterType_Float, 0.0f, -1.0f, 1.0f, true},
    {"Size", ParameterType_Float, 2.0f, 0.0f, 4.0f, true},
};

}  // namespace

SwirlingSoulSettings::SwirlingSoulSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kSwirlingSoulRows) {}

SwirlingSoulShader::SwirlingSoulShader(SwirlingSoulSettings* settings)
    : GeneratorShader(settings, "shaders/SwirlingSoul"), typedSettings(settings) {}

void SwirlingSoulShader::setUniforms(const ofFbo& input) {
    (void)input;
    const SwirlingSoulSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("size", s.value("Size"));
    // Moves the -1 to 1 range of "X" and "Y" to 0 to 2, so the default 0 is sent as 1. The sum is
    // made in double and narrowed back to float.
    p.setUniform2f("center", static_cast<float>(s.value("X") + 1.0), static_cast<float>(s.value("Y") + 1.0));
}
