/*
 * Sends the audio switch to the Flicker Audio program, and the audio itself only while the switch
 * is on.
 */
#include "engine/effects/generators/FlickerAudioShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kFlickerAudioRows = {
    {"Enable Audio", ParameterType_Bool, 0.0f, 0.0f, 1.0f, false},
};

}  // namespace

FlickerAudioSettings::FlickerAudioSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "FlickerAudio", kFlickerAudioRows) {}

FlickerAudioShader::FlickerAudioShader(FlickerAudioSettings* settings)
    : GeneratorShader(settings, "shaders/Flicker Audio"), typedSettings(settings) {}

void FlickerAudioShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    if (s.boolValue("Enable Audio")) AudioFrame().upload(p);
    // Sent on every call, on or off: a program keeps its uniforms' last values, so without the 0
    // it would go on seeing the switch as on.
    p.setUniform1i("enableAudio", s.intValue("Enable Audio"));
}
