/*
 * Sends the current audio data, one knob and a running clock to the PixelAudioParty program.
 */
#include "engine/effects/generators/PixelAudioPartyShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"

namespace {

const std::vector<ParameterRow> kPixelAudioPartyRows = {
    {"amount", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
};

}  // namespace

PixelAudioPartySettings::PixelAudioPartySettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "PixelAudioParty", kPixelAudioPartyRows) {}

PixelAudioPartyShader::PixelAudioPartyShader(PixelAudioPartySettings* settings)
    : GeneratorShader(settings, "shaders/PixelAudioParty"), typedSettings(settings) {}

void PixelAudioPartyShader::setUniforms(const ofFbo& input) {
    (void)input;
    const PixelAudioPartySettings& s = *typedSettings;
    const ofShader& p = *program;
    // A temporary AudioFrame is built and uploaded on each call, so this class keeps no audio
    // state of its own between frames.
    AudioFrame().upload(p);
    p.setUniform1f("amount", s.value("amount"));
    // This clock is not scaled by a knob, and it does not come from the global time parameter that
    // RisoColumns follows.
    p.setUniform1f("time", ofGetElapsedTimef());
}
