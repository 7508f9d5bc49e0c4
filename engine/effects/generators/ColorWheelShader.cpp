/*
 * Sends a clock, an audio row and two shape values to the "shaders/ColorWheel" program. One flag,
 * audioOn, decides both the row and the amount, so the two always switch together.
 */
#include "engine/effects/generators/ColorWheelShader.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kColorWheelRows = {
    {"Enable Audio", ParameterType_Bool, 0.0f, 0.0f, 1.0f, false},
    {"Amount", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Ball Distance", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
};

}  // namespace

ColorWheelSettings::ColorWheelSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "ColorWheel", kColorWheelRows) {}

ColorWheelShader::ColorWheelShader(ColorWheelSettings* settings)
    : GeneratorShader(settings, "shaders/ColorWheel"), typedSettings(settings) {}

void ColorWheelShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("time", s.value("Speed") * TimeParameters::instance().time->value);
    const AudioFrame audio;
    // Both conditions are needed: the switch alone, with no source selected, still takes the
    // fallback.
    const bool audioOn = s.boolValue("Enable Audio") && audio.hasSource();
    if (audioOn) {
        audio.uploadAlways(p);
    } else {
        // A program keeps its uniform values between draws, so skipping the upload would leave the
        // last spectrum in place. The row is static to be built once, and is kRowLength long to
        // match the count sent.
        static const std::vector<float> ones(AudioFrame::kRowLength, 1.0f);
        p.setUniform1fv("audio", ones.data(), AudioFrame::kRowLength);
    }
    // With audio off the knob has no effect: an "Amount" of 3 still sends 1.
    p.setUniform1f("amount", audioOn ? s.value("Amount") : 1.0f);
    p.setUniform1f("ballDistance", s.value("Ball Distance"));
}
