/*
 * Supplies the gyroid scene with four floats, an integer and a colour from its table. The
 * constructor passes the caller's name on, and setUniforms does the sending in place of the base's
 * default.
 */
#include "engine/effects/generators/GyroidsShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kGyroidsRows = {
    {"Palette Morph", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Gyroid Complexity", ParameterType_Float, 1.0f, 0.1f, 5.0f, true},
    {"Surface Distortion", ParameterType_Float, 0.0f, 0.0f, 0.5f, true},
    {"Max Steps", ParameterType_Int, 100.0f, 20.0f, 200.0f, true},
    {"AO Intensity", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Fresnel", ParameterType_Color, 0.0f, 0.0f, 1.0f, false},
};

}  // namespace

GyroidsSettings::GyroidsSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kGyroidsRows) {}

GyroidsShader::GyroidsShader(GyroidsSettings* settings)
    : GeneratorShader(settings, "shaders/Gyroids"), typedSettings(settings) {}

void GyroidsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const GyroidsSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("paletteMorph", s.value("Palette Morph"));
    p.setUniform1f("gyroidComplexity", s.value("Gyroid Complexity"));
    p.setUniform1f("surfaceDistortion", s.value("Surface Distortion"));
    // The row is of type Int and goes out through setUniform1i, because GL does not accept a float
    // call for an int uniform.
    p.setUniform1i("maxSteps", s.clampedInt("Max Steps"));
    p.setUniform1f("aoIntensity", s.value("AO Intensity"));
    // The label is "Fresnel" but the uniform is "fresnelColor", so the two names have to be kept
    // paired by hand.
    setRgb(p, "fresnelColor", s.color("Fresnel"));
}
