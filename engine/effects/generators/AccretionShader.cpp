/*
 * Describes its parameter as a table row, from which the settings are built, and hands the value
 * to the program.
 */
#include "engine/effects/generators/AccretionShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kAccretionRows = {
    {"Brightness", ParameterType_Float, 400.0f, 50.0f, 1000.0f, true},
};

}  // namespace

AccretionSettings::AccretionSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Accretion", kAccretionRows) {}

AccretionShader::AccretionShader(AccretionSettings* settings)
    : GeneratorShader(settings, "shaders/Accretion"), typedSettings(settings) {}

void AccretionShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // Looked up by name, so the text must match the row in kAccretionRows.
    p.setUniform1f("brightness", s.value("Brightness"));
    // Clears to opaque black, with alpha 255.
    ofClear(0, 0, 0, 255);
}
