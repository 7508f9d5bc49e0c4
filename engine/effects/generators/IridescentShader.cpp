/*
 * Turns a table of adjustable rows into uniforms for the layered-line program. The table feeds the
 * settings object, which the shader reads back by row name. Time is kept on the CPU: shade first
 * adds a step to animationTime and then hands the draw to the base class, and setUniforms sends
 * the accumulated phase. Speed therefore acts on the growth of the phase and has no uniform of its
 * own.
 */
#include "engine/effects/generators/IridescentShader.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kIridescentRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Angle", ParameterType_Float, 0.0f, -180.0f, 180.0f, true},
    {"Layer Count", ParameterType_Int, 10.0f, 1.0f, 40.0f, false},
    {"Frequency", ParameterType_Float, 2.0f, 0.25f, 12.0f, true},
    {"Amplitude", ParameterType_Float, 0.25f, 0.0f, 1.0f, true},
    {"Amplitude Wobble", ParameterType_Float, 0.25f, 0.0f, 1.0f, true},
    {"Thickness", ParameterType_Float, 0.01f, 0.002f, 0.15f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Color Spread", ParameterType_Float, 0.5f, 0.0f, 3.0f, true},
    {"Layer Hue Offset", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Color Cycle Speed", ParameterType_Float, 0.5f, 0.0f, 4.0f, true},
    {"Brightness", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Waveform Morph", ParameterType_Float, 0.0f, 0.0f, 3.0f, true},
    {"Harmonics", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Warp (FM)", ParameterType_Float, 0.0f, 0.0f, 3.0f, true},
    {"Warp Frequency", ParameterType_Float, 3.0f, 0.25f, 16.0f, true},
    {"Skew", ParameterType_Float, 0.0f, -1.0f, 1.0f, true},
    {"Turbulence", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Detune", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
};

}  // namespace

IridescentSettings::IridescentSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Iridescent", kIridescentRows) {}

IridescentShader::IridescentShader(IridescentSettings* settings)
    : GeneratorShader(settings, "shaders/Iridescent"), typedSettings(settings) {}

void IridescentShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Speed scales only the newest step, so moving the slider changes the pace without a jump.
    // With the phase at 100 and a step of 0.5, going from Speed 1 to 2 gives 101; multiplying the
    // whole time by Speed would leap to about 200.
    animationTime += clock.advance(TimeParameters::instance().time->value) * typedSettings->value("Speed");
    GeneratorShader::shade(std::move(input), std::move(output));
}

void IridescentShader::setUniforms(const ofFbo& input) {
    (void)input;
    const IridescentSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("time", animationTime);
    // The row is in degrees and the program gets radians: 90 becomes about 1.571 and -180 about
    // -3.142.
    p.setUniform1f("angle", static_cast<float>(s.value("Angle") * M_PI / 180.0));
    // An Int row sent through setUniform1f, so the program must declare layerCount as a float.
    p.setUniform1f("layerCount", s.clampedValue("Layer Count"));
    p.setUniform1f("frequency", s.value("Frequency"));
    p.setUniform1f("amplitude", s.value("Amplitude"));
    p.setUniform1f("amplitudeWobble", s.value("Amplitude Wobble"));
    p.setUniform1f("thickness", s.value("Thickness"));
    p.setUniform1f("hueShift", s.value("Hue Shift"));
    p.setUniform1f("colorSpread", s.value("Color Spread"));
    p.setUniform1f("layerHueOffset", s.value("Layer Hue Offset"));
    p.setUniform1f("colorCycleSpeed", s.value("Color Cycle Speed"));
    p.setUniform1f("brightness", s.value("Brightness"));
    // From here some uniform names differ from their rows: waveShape, warpAmount and warpFreq.
    p.setUniform1f("waveShape", s.value("Waveform Morph"));
    p.setUniform1f("harmonics", s.value("Harmonics"));
    p.setUniform1f("warpAmount", s.value("Warp (FM)"));
    p.setUniform1f("warpFreq", s.value("Warp Frequency"));
    p.setUniform1f("skew", s.value("Skew"));
    p.setUniform1f("turbulence", s.value("Turbulence"));
    p.setUniform1f("detune", s.value("Detune"));
}
