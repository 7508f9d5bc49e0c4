/*
 * Passes three parameters and two audio levels to its program. The parameters go out on every
 * call, the levels only when a source is selected.
 */
#include "engine/effects/generators/AudioBlocksShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kAudioBlocksRows = {
    {"Size", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 10.0f, true},
    {"Y Spread", ParameterType_Float, 0.5f, 0.0f, 2.0f, true},
};

}  // namespace

AudioBlocksSettings::AudioBlocksSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioBlocks", kAudioBlocksRows) {}

AudioBlocksShader::AudioBlocksShader(AudioBlocksSettings* settings)
    : GeneratorShader(settings, "shaders/AudioBlocks"), typedSettings(settings) {}

void AudioBlocksShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("size", s.value("Size"));
    p.setUniform1f("speed", s.value("Speed"));
    p.setUniform1f("ySpread", s.value("Y Spread"));
    // The program receives "Size" twice, as "size" and as "audio". This name carries a single
    // float here, so AudioFrame::upload, which sends 256 values, does not fit it.
    p.setUniform1f("audio", s.value("Size"));
    // One frame serves the test and both reads, so they all refer to the same source even if the
    // service's selection changes.
    const AudioFrame audio;
    if (audio.hasSource()) {
        p.setUniform1f("audioLow", audio.lows());
        p.setUniform1f("audioHigh", audio.highs());
    }
}
