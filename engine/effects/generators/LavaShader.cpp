/*
 * Feeds a blob program two table values, the smoothness and the number of blobs.
 */
#include "engine/effects/generators/LavaShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kLavaRows = {
    {"Smoothness", ParameterType_Float, 0.4f, 0.1f, 1.0f, true},
    {"Blob Count", ParameterType_Int, 8.0f, 2.0f, 16.0f, true},
};

}  // namespace

LavaSettings::LavaSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Lava", kLavaRows) {}

LavaShader::LavaShader(LavaSettings* settings)
    : GeneratorShader(settings, "shaders/Lava"), typedSettings(settings) {}

void LavaShader::setUniforms(const ofFbo& input) {
    (void)input;
    const LavaSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("smoothness", s.value("Smoothness"));
    // Blob Count is an Int row but travels as a float uniform, so the program must declare it
    // float. It is read with clampedValue where Smoothness uses value.
    p.setUniform1f("blobCount", s.clampedValue("Blob Count"));
}
