/*
 * Feeds the "shaders/Core" program from eight knobs and controls the draw colour around the
 * input's draw. The colour is set once when the program is bound and again after the input is
 * drawn, so it is global state that outlives the pass. The table fixes the order of the
 * Parameters, while a second list fixes that of the oscillators.
 */
#include "engine/effects/generators/CoreShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kCoreRows = {
    {"Rotation Offset", ParameterType_Float, 0.001f, 0.0f, 0.05f, true},
    {"Shape Distance", ParameterType_Float, 0.5f, 0.0f, 5.0f, true},
    {"Speed", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"Count", ParameterType_Int, 20.0f, 1.0f, 50.0f, false},
    {"Color Offset R", ParameterType_Float, 0.0f, -5.0f, 5.0f, true},
    {"Color Offset G", ParameterType_Float, 1.0f, -5.0f, 5.0f, true},
    {"Color Offset B", ParameterType_Float, 2.0f, -5.0f, 5.0f, true},
    {"Rate", ParameterType_Float, 2.0f, 0.0f, 10.0f, true},
};

// These are exactly the seven rows flagged true, with "Rotation Offset" moved from first to last;
// "Count" is flagged false and absent. Names must match the row labels.
const std::vector<const char*> kCoreOscillators = {"Shape Distance", "Speed", "Color Offset R", "Color Offset G", "Color Offset B", "Rate", "Rotation Offset"};

}  // namespace

CoreSettings::CoreSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Core", kCoreRows, kCoreOscillators) {}

CoreShader::CoreShader(CoreSettings* settings)
    : GeneratorShader(settings, "shaders/Core"), typedSettings(settings) {}

void CoreShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("shapeDistance", s.value("Shape Distance"));
    p.setUniform1f("speed", s.value("Speed"));
    // Held to 1 to 50 before it bounds the loop: a stored 80 goes out as 50.
    p.setUniform1i("u_count", s.clampedInt("Count"));
    p.setUniform1f("u_colorOffsetR", s.value("Color Offset R"));
    p.setUniform1f("u_colorOffsetG", s.value("Color Offset G"));
    p.setUniform1f("u_colorOffsetB", s.value("Color Offset B"));
    p.setUniform1f("u_rate", s.value("Rate"));
    p.setUniform1f("u_rotationOffset", s.value("Rotation Offset"));
}

void CoreShader::programBound(const ofFbo& input) {
    // Transparent black before the uniforms, kept after the pass. No rectangle is drawn with it:
    // the input's draw covers the canvas anyway, and a second pass of the program doubled its cost.
    (void)input;
    ofSetColor(0, 0, 0, 0);
}

// The base draws first and the colour is set afterwards, so whatever colour that draw leaves
// behind is replaced. Code drawing next has to set its own colour, or it draws with alpha 0.
void CoreShader::drawInput(const ofFbo& input) {
    GeneratorShader::drawInput(input);
    ofSetColor(0, 0, 0, 0);
}
