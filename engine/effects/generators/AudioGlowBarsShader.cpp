/*
 * Draws bars from the audio block's row 1 over a background colour of its own. setUniforms does
 * more than its name says: it also clears the canvas, then sends the audio row and the parameters.
 */
#include "engine/effects/generators/AudioGlowBarsShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kAudioGlowBarsRows = {
    {"Bar Height", ParameterType_Float, 0.7f, 0.1f, 1.0f, true},
    {"Bloom Intensity", ParameterType_Float, 0.3f, 0.0f, 1.0f, true},
    {"Bloom Size", ParameterType_Float, 12.0f, 1.0f, 30.0f, true},
    {"Background Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false},
    {"Boost", ParameterType_Float, 1.0f, 1.0f, 10.0f, true},
};

}  // namespace

AudioGlowBarsSettings::AudioGlowBarsSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioGlowBars", kAudioGlowBarsRows) {}

AudioGlowBarsShader::AudioGlowBarsShader(AudioGlowBarsSettings* settings)
    : GeneratorShader(settings, "shaders/AudioGlowBars"), typedSettings(settings) {}

void AudioGlowBarsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // Has to come before the quad is drawn, or it would erase the bars.
    ofClear(0, 0, 0, 0);
    // The row is named because upload defaults to row 0; without the last argument the program
    // would get the scaled spectrum.
    AudioFrame().upload(p, "audio", 1);
    p.setUniform1f("barHeight", s.value("Bar Height"));
    p.setUniform1f("bloomIntensity", s.value("Bloom Intensity"));
    p.setUniform1f("bloomSize", s.value("Bloom Size"));
    const auto& bg = s.color("Background Color");
    // Alpha is included, so the background can be set to a translucent colour in the program.
    p.setUniform4f("bgColor", bg[0], bg[1], bg[2], bg[3]);
    p.setUniform1f("boost", s.value("Boost"));
}
