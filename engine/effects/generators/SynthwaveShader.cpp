/*
 * Runs a program without any parameters of its own: the settings table is empty, and setUniforms
 * is an override that sends nothing.
 */
#include "engine/effects/generators/SynthwaveShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

SynthwaveSettings::SynthwaveSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Synthwave", {}) {}

SynthwaveShader::SynthwaveShader(SynthwaveSettings* settings)
    : GeneratorShader(settings, "shaders/Synthwave"), typedSettings(settings) {}

void SynthwaveShader::setUniforms(const ofFbo& input) {
    (void)input;
}
