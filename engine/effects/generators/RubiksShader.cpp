/*
 * Draws the Rubiks program with an empty row table and no uniforms sent from here. Its settings
 * pass SettingsStart::Nothing, where Octahedron, Psycurves and Rings pass RegisterOnly.
 */
#include "engine/effects/generators/RubiksShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

RubiksSettings::RubiksSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), {}, OscillatorOrder::AfterEachParameter, SettingsStart::Nothing) {}

RubiksShader::RubiksShader(RubiksSettings* settings)
    : GeneratorShader(settings, "shaders/Rubiks"), typedSettings(settings) {}

void RubiksShader::setUniforms(const ofFbo& input) {
    (void)input;
}
