/*
 * Feeds a prism shader with the audio, the settings, the frame time and a slowly moving bass
 * level. Each frame, shade takes the time step and updates that level before the base class
 * drawing, and setUniforms passes both on. The level lives in the shader object and carries over
 * from frame to frame.
 */
#include "engine/effects/generators/AudioPrismShader.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/AudioHelpers.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

// setUniforms looks the values up by these exact labels, so both places must change together.
const std::vector<ParameterRow> kAudioPrismRows = {
    {"Beam Power", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Dispersion", ParameterType_Float, 1.0f, 0.0f, 1.5f, true},
    {"Haze", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Glass", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Floor Gloss", ParameterType_Float, 1.0f, 0.0f, 1.5f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Audio Sensitivity", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Brightness", ParameterType_Float, 1.4f, 0.2f, 4.0f, true},
};

}  // namespace

AudioPrismSettings::AudioPrismSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioPrism", kAudioPrismRows) {}

AudioPrismShader::AudioPrismShader(AudioPrismSettings* settings)
    : GeneratorShader(settings, "shaders/AudioPrism"), typedSettings(settings) {}

void AudioPrismShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    frameDt = clock.advance(TimeParameters::instance().time->value);
    const float bass = spectrumBandAverage(AudioFrame().spectrum(), 0.0f, 0.08f);
    // The first frame takes the measured bass as it is; starting from 0 would make the average
    // creep up over several time constants.
    if (!hasBassLevel) {
        bassLevel = bass;
        hasBassLevel = true;
    }
    // The exponential makes the smoothing independent of the frame rate: a step of 1 closes about
    // 22% of the gap, and two steps of 0.5 close the same amount for a steady bass. A step of 0
    // changes nothing.
    bassLevel += (1.0f - std::exp(-0.25f * frameDt)) * (bass - bassLevel);
    GeneratorShader::shade(std::move(input), std::move(output));
}

void AudioPrismShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    AudioFrame().upload(p);
    p.setUniform1f("frameDt", frameDt);
    p.setUniform1f("bassAvg", bassLevel);
    p.setUniform1f("beamPower", s.value("Beam Power"));
    p.setUniform1f("dispersion", s.value("Dispersion"));
    p.setUniform1f("haze", s.value("Haze"));
    p.setUniform1f("glass", s.value("Glass"));
    p.setUniform1f("floorGloss", s.value("Floor Gloss"));
    p.setUniform1f("hueShift", s.value("Hue Shift"));
    p.setUniform1f("audioSensitivity", s.value("Audio Sensitivity"));
    p.setUniform1f("brightness", s.value("Brightness"));
}
