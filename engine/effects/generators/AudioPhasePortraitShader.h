#pragma once
// Audio Phase Portrait (ShaderType 187, generator index 102): an oscilloscope screen. A glowing beam
// sweeps a rotating Lissajous figure whose shape follows the bands, the whole figure shows as a faint
// trace, and while the sound is periodic a delay embedding of one period of it (its phase portrait)
// appears. Program "shaders/AudioPhasePortrait"; AudioPhasePortraitState computes the three point sets.
#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

// The oscilloscope simulation, advanced once per frame. Points are (x, y, depth) triples.
struct AudioPhasePortraitState {
    static constexpr int kBeamPoints = 58;  // two passes of 29
    static constexpr int kFigurePoints = 96;
    static constexpr int kEmbedPoints = 96;

    std::array<float, 4> fast{};
    std::array<float, 4> slow{};
    float kickEnv = 0.0f;
    float rmsAvg = 0.0f;
    float lastKickTime = -10.0f;
    float strobe = 0.0f;  // 1 in the frame of an accepted kick
    float flashNow = 0.0f;
    float flashPrev = 0.0f;
    float period = 112.0f;  // waveform period, in history samples
    float periodicity = 0.0f;
    float beamPhase = 0.0f;
    float portraitGain = 0.0f;
    float figureGain = 1.0f;
    float closure = 0.0f;  // 1 when the embedded loop closes on itself
    std::array<float, kBeamPoints * 3> beamPts{};
    std::array<float, kFigurePoints * 3> figurePts{};
    std::array<float, kEmbedPoints * 3> embedPts{};

    // The figure table: the frequency ratios of the six Lissajous figures.
    static constexpr int kFigures[6][3] = {{1, 2, 3}, {2, 3, 1}, {3, 4, 2}, {1, 3, 2}, {2, 3, 4}, {3, 2, 1}};
    // The row of the table used in the 20-unit segment `segment`.
    static int figureRow(long long segment);

    // t: global time; `spectrum`: 256 bins; `history`: 1024 samples; then the values of "Audio
    // Sensitivity", "Figure Size", "Beam Speed", "Wave Jitter" and "Kick Punch".
    void update(float t, float dt, const float* spectrum, const float* history, float sensitivity, float figureSize,
                float beamSpeed, float waveJitter, float kickPunch);
};

class AudioPhasePortraitSettings : public TableSettings {
public:
    AudioPhasePortraitSettings(std::string shaderId, nlohmann::json json);
};

class AudioPhasePortraitShader : public GeneratorShader {
public:
    explicit AudioPhasePortraitShader(AudioPhasePortraitSettings* settings);
    ShaderType type() override { return 187; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    AudioPhasePortraitSettings* typedSettings;  // owned by the base
    AudioPhasePortraitState state;
    FrameClock clock;
    float frameDt = 0.0f;

protected:
    void setUniforms(const ofFbo& input) override;
};
