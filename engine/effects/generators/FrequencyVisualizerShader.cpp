/*
 * Feeds a spectrum program and prepares the picture beneath it. The row table declares five float
 * parameters, setUniforms sends the audio frame and then those values under the program's own
 * uniform names, and drawInput replaces a plain draw of the input with two mirrored halves.
 */
#include "engine/effects/generators/FrequencyVisualizerShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofTexture.h"

namespace {

const std::vector<ParameterRow> kFrequencyVisualizerRows = {
    {"Amount", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Vertical Start", ParameterType_Float, 0.3f, 0.0f, 1.0f, true},
    {"Vertical Bars", ParameterType_Float, 256.0f, 1.0f, 256.0f, true},
    {"H Spacing", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"V Spacing", ParameterType_Float, 0.18f, 0.0f, 2.0f, true},
};

}  // namespace

FrequencyVisualizerSettings::FrequencyVisualizerSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kFrequencyVisualizerRows) {}

FrequencyVisualizerShader::FrequencyVisualizerShader(FrequencyVisualizerSettings* settings)
    : GeneratorShader(settings, "shaders/Frequency Visualizer"), typedSettings(settings) {}

void FrequencyVisualizerShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    AudioFrame().upload(p);
    p.setUniform1f("amount", s.value("Amount"));
    p.setUniform1f("verticalStart", s.value("Vertical Start"));
    // The bar count is the one value held to its row's range, 1 to 256, so it cannot reach the
    // program as zero; the others go as they stand.
    p.setUniform1f("verticalBarCount", s.clampedValue("Vertical Bars"));
    p.setUniform1f("horizontalSpacing", s.value("H Spacing"));
    p.setUniform1f("verticalSpacing", s.value("V Spacing"));
}

void FrequencyVisualizerShader::drawInput(const ofFbo& input) {
    // The left half of the input, then the same half mirrored into the right half.
    const float w = static_cast<float>(input.getWidth());
    const float h = static_cast<float>(input.getHeight());
    const ofTexture& texture = input.getTexture();
    for (bool mirrored : {false, true}) {
        ofPushMatrix();
        if (mirrored) {
            // Scale before translate sends x to w - x: with w = 1920, 0 lands on 1920 and 960
            // stays at 960, which fills the right half. In the other order x would become -x - w,
            // off the canvas.
            ofScale(-1, 1, 1);
            ofTranslate(-w, 0, 0);
        }
        texture.drawSubsection(0, 0, w / 2, h, 0, 0);
        ofPopMatrix();
    }
}
