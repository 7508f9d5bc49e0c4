/*
 * Feeds a terrain flight shader from eight table rows. The settings build a parameter and an
 * oscillator for each row, and setUniforms looks the parameters up by label and sends them as
 * floats. No clock or other state is kept here.
 */
#include "engine/effects/generators/SynthflyShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kSynthflyRows = {
    {"Plane Distance", ParameterType_Float, 0.5f, 0.1f, 2.0f, true},
    {"Max Planes", ParameterType_Float, 24.0f, 4.0f, 48.0f, true},
    {"Fade Start", ParameterType_Float, 22.0f, 2.0f, 47.0f, true},
    {"Alpha Cutoff", ParameterType_Float, 0.95f, 0.5f, 1.0f, true},
    {"Octave Scale", ParameterType_Float, 0.35f, 0.1f, 1.0f, true},
    {"Frequency Scale", ParameterType_Float, 1.8f, 0.5f, 4.0f, true},
    {"Channel Height", ParameterType_Float, 0.0125f, 0.001f, 0.05f, true},
    {"Sun Scale", ParameterType_Float, 25.0f, 5.0f, 50.0f, true},
};

}  // namespace

SynthflySettings::SynthflySettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Synthfly", kSynthflyRows, OscillatorOrder::AfterAllParameters) {}

SynthflyShader::SynthflyShader(SynthflySettings* settings)
    : GeneratorShader(settings, "shaders/Synthfly"), typedSettings(settings) {}

void SynthflyShader::setUniforms(const ofFbo& input) {
    (void)input;
    const SynthflySettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("planeDistance", s.value("Plane Distance"));
    // The one uniform here read through clampedValue: 60 is sent as 48, and a value that is not
    // finite becomes the default.
    p.setUniform1f("maxPlanes", s.clampedValue("Max Planes"));
    // Sent independently of "Max Planes": lowering that to 4 leaves a fade start of 22 unchanged.
    p.setUniform1f("fadeStart", s.value("Fade Start"));
    p.setUniform1f("alphaCutoff", s.value("Alpha Cutoff"));
    p.setUniform1f("octaveScale", s.value("Octave Scale"));
    p.setUniform1f("freqScale", s.value("Frequency Scale"));
    p.setUniform1f("channelHeight", s.value("Channel Height"));
    p.setUniform1f("sunScale", s.value("Sun Scale"));
}
