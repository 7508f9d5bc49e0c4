/*
 * Drives the "shaders/Bubbles" program from a table of eight knobs. The settings hand the table to
 * TableSettings, and setUniforms reads each row back by its label and sends it under a camel-case
 * uniform name. Table, lookups and uniform names have to stay in step.
 */
#include "engine/effects/generators/BubblesShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kBubblesRows = {
    {"Max Iterations", ParameterType_Int, 12.0f, 4.0f, 24.0f, true},
    {"Near Plane", ParameterType_Float, 4.0f, 1.0f, 8.0f, true},
    {"Fade Intensity", ParameterType_Float, 0.25f, 0.1f, 1.0f, true},
    {"Bubble Opacity", ParameterType_Float, 1.0f, 0.1f, 1.0f, true},
    {"Bubble Size", ParameterType_Float, 0.475f, 0.1f, 1.0f, true},
    {"Bubble Speed", ParameterType_Float, 0.25f, 0.1f, 1.0f, true},
    {"Color Intensity", ParameterType_Float, 1.5f, 0.5f, 3.0f, true},
    {"Light Intensity", ParameterType_Float, 2.0f, 0.5f, 4.0f, true},
};

}  // namespace

BubblesSettings::BubblesSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Bubbles", kBubblesRows,
                    OscillatorOrder::AfterAllParameters) {}

BubblesShader::BubblesShader(BubblesSettings* settings)
    : GeneratorShader(settings, "shaders/Bubbles"), typedSettings(settings) {}

void BubblesShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // The one knob read through clampedValue, which holds it to the row's 4 to 24: a reading of 30
    // goes out as 24. The uniform has to be a float in the program, since OpenGL rejects a float
    // upload to an int uniform.
    p.setUniform1f("maxIterations", s.clampedValue("Max Iterations"));
    p.setUniform1f("nearPlane", s.value("Near Plane"));
    p.setUniform1f("fadeIntensity", s.value("Fade Intensity"));
    p.setUniform1f("bubbleOpacity", s.value("Bubble Opacity"));
    p.setUniform1f("bubbleSize", s.value("Bubble Size"));
    p.setUniform1f("bubbleSpeed", s.value("Bubble Speed"));
    p.setUniform1f("colorIntensity", s.value("Color Intensity"));
    p.setUniform1f("lightIntensity", s.value("Light Intensity"));
}
