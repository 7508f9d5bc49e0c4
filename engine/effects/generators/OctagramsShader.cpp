/*
 * Draws the Octagrams program without knobs: the settings get an empty row table, and setUniforms
 * returns without sending anything to the shader.
 */
#include "engine/effects/generators/OctagramsShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

OctagramsSettings::OctagramsSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Octagrams", {}) {}

OctagramsShader::OctagramsShader(OctagramsSettings* settings)
    : GeneratorShader(settings, "shaders/Octagrams"), typedSettings(settings) {}

void OctagramsShader::setUniforms(const ofFbo& input) {
    (void)input;
}
