/*
 * Drives the "shaders/Tissue" program from a table of four Parameters: the settings class hands
 * the table to its base, which builds and loads them, and setUniforms reads the values back by
 * label on its call and uploads them.
 */
#include "engine/effects/generators/TissueShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kTissueRows = {
    {"Modulation Speed", ParameterType_Float, 1.0f, 0.0f, 10.0f, true},
    {"Distortion Amount", ParameterType_Float, 1.0f, 0.8f, 2.0f, true},
    {"Wave Intensity", ParameterType_Float, 1.0f, -3.14f, 3.14f, true},
    {"Cycles", ParameterType_Float, 30.0f, 1.0f, 100.0f, false},
};

}  // namespace

// The caller's name is dropped: these settings are always named "Tissue".
TissueSettings::TissueSettings(std::string shaderId, nlohmann::json json, std::string /*name*/)
    : TableSettings(std::move(shaderId), std::move(json), "Tissue", kTissueRows) {}

TissueShader::TissueShader(TissueSettings* settings)
    : GeneratorShader(settings, "shaders/Tissue"), typedSettings(settings) {}

void TissueShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TissueSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("modulationSpeed", s.value("Modulation Speed"));
    p.setUniform1f("distortionAmount", s.value("Distortion Amount"));
    p.setUniform1f("waveIntensity", s.value("Wave Intensity"));
    // The only value sent as an integer. clampedInt limits it to 1..100 and then drops the
    // fraction, so 30.7 arrives as 30; a value that is not finite becomes the default 30.
    p.setUniform1i("cycles", s.clampedInt("Cycles"));
}
