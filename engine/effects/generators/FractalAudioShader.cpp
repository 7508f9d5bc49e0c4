#include "engine/effects/generators/FractalAudioShader.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kFractalAudioRows = {
    {"Enable Audio", ParameterType_Bool, 0.0f, 0.0f, 1.0f, false},
};

}  // namespace

FractalAudioSettings::FractalAudioSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "FractalAudio", kFractalAudioRows) {}

FractalAudioShader::FractalAudioShader(FractalAudioSettings* settings)
    : GeneratorShader(settings, "shaders/FractalAudio"), typedSettings(settings) {}

void FractalAudioShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    sendBands(p, s.boolValue("Enable Audio"));
    p.setUniform1f("enableAudio", s.value("Enable Audio"));
}

void FractalAudioShader::sendBands(const ofShader& program, bool enabled) const {
    constexpr int kBands = 14;
    std::array<float, kBands> bands{};
    if (enabled) {
        // Row 1 of the block is the normalised spectrum padded with zeros; ours holds the eleven
        // mel bands, which are sent with zeros after them rather than dropped for being fewer
        // than fourteen.
        const AudioFrame audio;
        if (audio.hasSource()) std::copy_n(audio.row(1), kBands, bands.begin());
    }
    program.setUniform1fv("audio", bands.data(), kBands);
}
