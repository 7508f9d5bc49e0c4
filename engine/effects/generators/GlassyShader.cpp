/*
 * Feeds the glass scene from a table of six float rows: the settings constructor hands the table
 * to TableSettings, and setUniforms reads the values back by label. The animation uses the global
 * "time" that the base has already sent.
 */
#include "engine/effects/generators/GlassyShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

// The labels are the keys setUniforms reads by, so a label renamed here has to be renamed there
// too. A new row also needs its own line there.
const std::vector<ParameterRow> kGlassyRows = {
    {"Specular Power", ParameterType_Float, 32.0f, 4.0f, 128.0f, true},
    {"Reflectivity", ParameterType_Float, 0.9f, 0.0f, 1.0f, true},
    {"Shape Size", ParameterType_Float, 0.175f, 0.05f, 0.5f, true},
    {"Distortion", ParameterType_Float, 2.0f, 0.0f, 4.0f, true},
    {"Repetition Scale", ParameterType_Float, 1.0f, 0.5f, 3.0f, true},
    {"Shape Blend", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
};

}  // namespace

GlassySettings::GlassySettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Glassy", kGlassyRows) {}

GlassyShader::GlassyShader(GlassySettings* settings)
    : GeneratorShader(settings, "shaders/Glassy"), typedSettings(settings) {}

void GlassyShader::setUniforms(const ofFbo& input) {
    (void)input;
    const GlassySettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("specularPower", s.value("Specular Power"));
    p.setUniform1f("reflectivity", s.value("Reflectivity"));
    p.setUniform1f("shapeSize", s.value("Shape Size"));
    p.setUniform1f("distortion", s.value("Distortion"));
    p.setUniform1f("repetitionScale", s.value("Repetition Scale"));
    p.setUniform1f("shapeBlend", s.value("Shape Blend"));
}
