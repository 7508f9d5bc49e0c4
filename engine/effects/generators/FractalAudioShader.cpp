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
        // Our normalised spectrum holds the eleven mel bands: those are sent and the rest stay 0,
        // rather than dropping the whole spectrum for being shorter than fourteen.
        const std::vector<float> spectrum = AudioFrame().normalizedSpectrum();
        std::copy_n(spectrum.begin(), std::min<size_t>(spectrum.size(), kBands), bands.begin());
    }
    program.setUniform1fv("audio", bands.data(), kBands);
}
