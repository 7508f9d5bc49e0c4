/*
 * Sends six knobs to the Reflector program. Values are looked up by row label, but several
 * uniforms have quite different names: Zoom goes to poly_zoom, Refraction to refr_index and
 * Symmetry to poly_type, so the pairs have to be kept matched by hand.
 */
#include "engine/effects/generators/ReflectorShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kReflectorRows = {
    {"Rotation Speed", ParameterType_Float, 0.25f, 0.0f, 2.0f, true},
    {"Zoom", ParameterType_Float, 2.0f, 0.5f, 6.0f, true},
    {"Inner Sphere", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Refraction", ParameterType_Float, 0.9f, 0.5f, 1.5f, true},
    {"Bounces", ParameterType_Float, 6.0f, 1.0f, 10.0f, false},
    {"Symmetry", ParameterType_Int, 3.0f, 2.0f, 5.0f, false},
};

}  // namespace

ReflectorSettings::ReflectorSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Reflector", kReflectorRows, OscillatorOrder::AfterAllParameters) {}

ReflectorShader::ReflectorShader(ReflectorSettings* settings)
    : GeneratorShader(settings, "shaders/Reflector"), typedSettings(settings) {}

void ReflectorShader::setUniforms(const ofFbo& input) {
    (void)input;
    const ReflectorSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("rotation_speed", s.value("Rotation Speed"));
    p.setUniform1f("poly_zoom", s.value("Zoom"));
    p.setUniform1f("inner_sphere", s.value("Inner Sphere"));
    p.setUniform1f("refr_index", s.value("Refraction"));
    // Bounces is a Float row, yet it goes out as an integer, hence clampedInt instead of value.
    // OpenGL rejects an integer call on a float uniform, so this call must agree with the type
    // declared in the shader.
    p.setUniform1i("max_bounces", s.clampedInt("Bounces"));
    p.setUniform1i("poly_type", s.clampedInt("Symmetry"));
}
