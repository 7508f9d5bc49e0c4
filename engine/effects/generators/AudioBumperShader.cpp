/*
 * Colours a spectrum between two chosen colours and draws the quad mirrored vertically.
 * setUniforms supplies the audio row, the colours and the boost, while drawInput replaces only the
 * way the quad is placed.
 */
#include "engine/effects/generators/AudioBumperShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kAudioBumperRows = {
    {"Minimum Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {1.0f, 0.5f, 1.0f, 1.0f}},
    {"Maximum Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.5f, 1.0f, 1.0f, 1.0f}},
    {"Boost", ParameterType_Float, 3.0f, 1.0f, 10.0f, true},
};

}  // namespace

// The caller supplies the name here, where most settings classes of this family fix it themselves.
AudioBumperSettings::AudioBumperSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kAudioBumperRows) {}

AudioBumperShader::AudioBumperShader(AudioBumperSettings* settings)
    : GeneratorShader(settings, "shaders/AudioBumper"), typedSettings(settings) {}

void AudioBumperShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    AudioFrame().upload(p);
    const auto& low = s.color("Minimum Color");
    const auto& high = s.color("Maximum Color");
    // Three channels only: the alpha of either colour has no effect.
    p.setUniform3f("minColor", low[0], low[1], low[2]);
    p.setUniform3f("maxColor", high[0], high[1], high[2]);
    p.setUniform1f("boost", s.value("Boost"));
}

void AudioBumperShader::drawInput(const ofFbo& input) {
    ofPushMatrix();
    // The scale reaches the vertices first, then the shift, so y becomes height - y: at height
    // 1080, 0 goes to 1080 and 1080 to 0. In the opposite order the quad would land at -1080 to
    // -2160, off the canvas.
    ofTranslate(0, static_cast<float>(input.getHeight()), 0);
    ofScale(1, -1, 1);
    input.draw(0, 0);
    // Restores the matrix so that the flip does not carry over into later drawing.
    ofPopMatrix();
}
