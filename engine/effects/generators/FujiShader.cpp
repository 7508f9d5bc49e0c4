/*
 * Declares eleven float parameters, gives each an oscillator and hands their current values to the
 * program "shaders/fuji". The row table fixes names and ranges, and setUniforms looks the values
 * up by those same names, joining each cloud's two offsets into one vector.
 */
#include "engine/effects/generators/FujiShader.h"

#include <nlohmann/json.hpp>

#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kFujiRows = {
    {"cloud1Y", ParameterType_Float, 0.0f, -0.5f, 0.5f, true},
    {"cloud1X", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"cloud2Y", ParameterType_Float, 0.0f, -0.5f, 0.5f, true},
    {"cloud2X", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"speed", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Sun Size", ParameterType_Float, 0.3f, 0.01f, 1.0f, true},
    {"Snow Level", ParameterType_Float, 0.2f, -0.5f, 1.0f, true},
    {"Grid Density", ParameterType_Float, 0.01f, 0.001f, 0.1f, true},
    {"Fuji Steepness", ParameterType_Float, 0.5f, 0.1f, 1.5f, true},
    {"Grid Angle", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Grid Square Size", ParameterType_Float, 1.0f, 0.1f, 10.0f, true},
};

// These strings repeat the row names, so a renamed row has to be changed here and in setUniforms
// too.
const std::vector<const char*> kFujiOscillators = {"cloud1X", "cloud1Y", "cloud2X", "cloud2Y", "speed", "Sun Size", "Snow Level", "Grid Density", "Fuji Steepness", "Grid Angle", "Grid Square Size"};

}  // namespace

FujiSettings::FujiSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kFujiRows, kFujiOscillators) {}

FujiShader::FujiShader(FujiSettings* settings)
    : GeneratorShader(settings, "shaders/fuji"), typedSettings(settings) {
    sendsInputTexture = false;
}

void FujiShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // The product is taken afresh each time, not accumulated: at global time 10, moving speed from
    // 1 to 2 makes the sent time jump from 10 to 20, and speed 0 holds it at 0.
    p.setUniform1f("time", s.value("speed") * TimeParameters::instance().time->value);
    // X goes first in the vector, although the rows list Y before X.
    p.setUniform2f("cloud1", s.value("cloud1X"), s.value("cloud1Y"));
    p.setUniform2f("cloud2", s.value("cloud2X"), s.value("cloud2Y"));
    p.setUniform1f("sunSize", s.value("Sun Size"));
    p.setUniform1f("snowLevel", s.value("Snow Level"));
    p.setUniform1f("gridDensity", s.value("Grid Density"));
    p.setUniform1f("fujiSteepness", s.value("Fuji Steepness"));
    p.setUniform1f("gridAngle", s.value("Grid Angle"));
    p.setUniform1f("gridSquareSize", s.value("Grid Square Size"));
}
