/*
 * Runs its program on the base's uniforms alone: the row table is empty, and the empty setUniforms
 * replaces the default sending of parameters.
 */
#include "engine/effects/generators/GlowBeatShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

GlowBeatSettings::GlowBeatSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "GlowBeat", {}) {}

GlowBeatShader::GlowBeatShader(GlowBeatSettings* settings)
    : GeneratorShader(settings, "shaders/GlowBeat"), typedSettings(settings) {}

void GlowBeatShader::setUniforms(const ofFbo& input) {
    (void)input;
}
