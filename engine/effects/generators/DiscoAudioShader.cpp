/*
 * Sends the scaled audio spectrum and the look settings to the Disco Audio program. Each
 * setUniforms call makes a new AudioFrame, uploads its spectrum only if there is a source and
 * enough values, and then sends the table's values whether or not there was audio.
 */
#include "engine/effects/generators/DiscoAudioShader.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kDiscoAudioRows = {
    {"Audio Scale", ParameterType_Float, 4.0f, 0.0f, 20.0f, true},
    {"Complexity", ParameterType_Int, 4.0f, 1.0f, 10.0f, true},
    {"Palette Seed", ParameterType_Float, 0.0f, 0.0f, 100.0f, true},
    {"Glow Tint", ParameterType_Color, 0.0f, 0.0f, 1.0f, false},
    {"Saturation", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
};

}  // namespace

DiscoAudioSettings::DiscoAudioSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "DiscoAudio", kDiscoAudioRows) {}

DiscoAudioShader::DiscoAudioShader(DiscoAudioSettings* settings)
    : GeneratorShader(settings, "shaders/Disco Audio"), typedSettings(settings) {}

void DiscoAudioShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    const AudioFrame audio;
    if (audio.hasSource()) {
        const std::vector<float> spectrum = audio.scaledSpectrum();
        // The upload reads kRowLength floats from the pointer, so a shorter vector would be read
        // past its end.
        if (spectrum.size() >= AudioFrame::kRowLength) p.setUniform1fv("audio", spectrum.data(), AudioFrame::kRowLength);
    }
    // The slider is stretched by four: the starting 4 is sent as 16 and the maximum 20 as 80.
    p.setUniform1f("audioDisplacementScale", s.value("Audio Scale") * 4.0f);
    p.setUniform1i("patternComplexity", s.clampedInt("Complexity"));
    p.setUniform1f("colorPaletteSeed", s.value("Palette Seed"));
    const auto& tint = s.color("Glow Tint");
    // The program takes a vec3, so the colour's alpha is left out.
    p.setUniform3f("glowTintColor", tint[0], tint[1], tint[2]);
    p.setUniform1f("objectSaturation", s.value("Saturation"));
}
