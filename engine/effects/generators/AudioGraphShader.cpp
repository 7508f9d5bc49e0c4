/*
 * Plots 256 waveform samples as a line, straight onto the output and without a program. shade
 * clears the canvas, turns a copy of the samples into vertices, smooths them and draws the result
 * once or twice. Thickness, position and colours come from the table on each call.
 */
#include "engine/effects/generators/AudioGraphShader.h"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofPolyline.h"

namespace {

const std::vector<ParameterRow> kAudioGraphRows = {
    {"Thickness", ParameterType_Float, 2.0f, 0.1f, 20.0f, true},
    {"Amplitude", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Y Translate", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"Stroke", ParameterType_Bool, 0.0f, 0.0f, 1.0f, false},
    {"Stroke Thickness", ParameterType_Float, 1.0f, 0.1f, 10.0f, false},
    {"Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.39f, 0.78f, 1.0f, 1.0f}},
    {"Stroke Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {1.0f, 1.0f, 1.0f, 1.0f}},
};

}  // namespace

AudioGraphSettings::AudioGraphSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioGraph", kAudioGraphRows,
                    OscillatorOrder::AfterAllParameters) {}

AudioGraphShader::AudioGraphShader(AudioGraphSettings* settings)
    : GeneratorShader(settings, "shaders/AudioGraph"), typedSettings(settings) {}

namespace {

void setDrawColor(const std::array<float, 4>& c) {
    // Adding 0.5 before the cast rounds to the nearest step: 0.78 gives 198.9, then 199.4, and
    // ends as 199.
    auto channel = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
    ofSetColor(channel(c[0]), channel(c[1]), channel(c[2]), channel(c[3]));
}

}  // namespace

void AudioGraphShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    (void)input;
    // Leaves before begin, so begin and end stay paired.
    if (!output || !output->isAllocated()) return;
    output->begin();
    // Done before the samples are checked, so without a source the result is plain black and not
    // the previous picture.
    ofClear(0, 0, 0, 255);
    const std::vector<float> samples = AudioFrame().waveform();
    // The waveform copy is empty without a source; the test also keeps samples[i] within bounds
    // below.
    if (samples.size() >= 256) {
        const TableSettings& s = *typedSettings;
        const float w = static_cast<float>(output->getWidth());
        const float h = static_cast<float>(output->getHeight());
        ofPolyline line;
        for (int i = 0; i < 256; ++i) {
            // Dividing by 255, not 256, puts the last vertex exactly on the right edge.
            const float x = static_cast<float>(i) / 255.0f * w;
            // Y runs downwards, hence the minus signs. With height 1080, "Y Translate" 0.5 and
            // "Amplitude" 1, a sample of 0 lies at 540, 1 at the top edge and -1 at 1080.
            const float y = (1.0f - s.value("Y Translate")) * h - h * s.value("Amplitude") * 0.5f * samples[i];
            line.addVertex(x, y, 0.0f);
        }
        const ofPolyline smooth = line.getSmoothed(8, 0.0f);
        const float strokeThickness = s.value("Stroke Thickness");
        if (s.boolValue("Stroke") && strokeThickness > 0.0f) {
            setDrawColor(s.color("Stroke Color"));
            // The outline is drawn first and shows on both sides of the line: thickness 2 and
            // stroke 1 give a width of 4, leaving 1 on each side.
            ofSetLineWidth(strokeThickness * 2.0f + s.value("Thickness"));
            smooth.draw();
        }
        setDrawColor(s.color("Color"));
        ofSetLineWidth(s.value("Thickness"));
        smooth.draw();
    }
    output->end();
}
