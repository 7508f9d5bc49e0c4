/*
 * Computes the beam, figure and phase portrait of an oscilloscope picture on the CPU and sends
 * them to a shader program as point arrays. Each frame, shade runs the state's update before the
 * base class drawing, and setUniforms then uploads the points with bounding circles made from
 * them. Within update, the followers and the period estimate come first, because the figure's
 * shape, the smoothing window and the delay embedding depend on them. One Curve, filled once per
 * frame, projects all three point sets, so they share the same rotation.
 */
#include "engine/effects/generators/AudioPhasePortraitShader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/effects/generators/AudioHelpers.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/NumberConversion.h"

namespace {

// Figure Size, Beam Speed and Wave Jitter act only through update, while Kick Punch and Audio
// Sensitivity go both there and to the program. Rulings is sent under the uniform name "ribbon".
const std::vector<ParameterRow> kAudioPhasePortraitRows = {
    {"Persistence", ParameterType_Float, 0.8f, 0.0f, 1.0f, true},
    {"Beam Intensity", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Rulings", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Phase Portrait", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Kick Punch", ParameterType_Float, 1.0f, 0.0f, 1.0f, true},
    {"Figure Size", ParameterType_Float, 1.0f, 0.3f, 2.0f, true},
    {"Beam Speed", ParameterType_Float, 1.0f, 0.1f, 3.0f, true},
    {"Wave Jitter", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Audio Sensitivity", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Brightness", ParameterType_Float, 1.4f, 0.2f, 4.0f, true},
};

}  // namespace

AudioPhasePortraitSettings::AudioPhasePortraitSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "AudioPhasePortrait", kAudioPhasePortraitRows) {}

AudioPhasePortraitShader::AudioPhasePortraitShader(AudioPhasePortraitSettings* settings)
    : GeneratorShader(settings, "shaders/AudioPhasePortrait"), typedSettings(settings) {}

namespace {

constexpr float kTau = 6.2831855f;

// Frequencies, amplitudes and the cosines and sines of yaw and pitch for one frame's figure. Every
// field must be set before point is called; project needs only the four rotation values.
struct Curve {
    float fA, fB, fC, A, B, C, KA, KB, KC, drift;
    float cy, sy, cp, sp;

    // The figure at parameter u and scale m, rotated and put in perspective: (x, y, depth).
    void point(float u, float m, float* out) const {
        // All the frequencies are whole numbers, so the curve closes on itself after u has grown
        // by one full turn, whatever the drift.
        const float X = (std::sin(u * fA + 0.5f) * KC + std::sin(u * A) * KA) * m;
        const float Y = (std::sin(u * C + 2.1f) * KB + std::sin(u * fC + 1.1f) * KC) * m;
        const float Z = (std::sin(u * B + drift + 1.3f) * KA + std::sin(u * fB) * KB) * m;
        project(X, Y, Z, out);
    }
    void project(float X, float Y, float Z, float* out) const {
        const float a = cy * Y + sy * X;
        const float depth = cp * a + sp * Z;
        // Perspective factor: 1 at depth 0 and 2.2 / 3 = 0.73 at depth 1, so greater depth draws
        // smaller.
        const float q = 2.2f / (0.8f * depth + 2.2f);
        out[0] = (cy * X - sy * Y) * q * 1.6f;
        out[1] = (cp * Z - sp * a) * q;
        out[2] = depth;
    }
};

// M at x, clamped to the history and read between samples.
float readHistory(const float* m, float x) {
    // A non-finite position reads sample 0. At 1023 the upper neighbour is the sample itself, so
    // the read stays inside the 1024 entries.
    x = std::isfinite(x) ? std::clamp(x, 0.0f, 1023.0f) : 0.0f;
    const int i = clampedInt(x, 0, 1023);
    const int upper = std::min(i + 1, 1023);
    const float f = x - static_cast<float>(i);
    return m[i] + (m[upper] - m[i]) * f;
}

}  // namespace

int AudioPhasePortraitState::figureRow(long long segment) {
    // As 7 leaves remainder 1 on division by 6, successive segments walk the table in order:
    // segment 0 gives row 3, 1 gives 4, 3 gives 0. The remainder is negative for negative
    // segments, hence the correction: -1 gives -4, then row 2.
    long long r = (7 * segment + 3) % 6;
    if (r < 0) r += 6;
    return static_cast<int>(r);
}

void AudioPhasePortraitState::update(float t, float dt, const float* spectrum, const float* history, float sensitivity,
                                     float figureSize, float beamSpeed, float waveJitter, float kickPunch) {
    using namespace audiogen;
    // A. Followers and kicks.
    const float live = audioPresence(spectrum);
    const float b[4] = {spectrumBandAverage(spectrum, 0.0f, 0.06f), spectrumBandAverage(spectrum, 0.06f, 0.2f),
                        spectrumBandAverage(spectrum, 0.2f, 0.5f), spectrumBandAverage(spectrum, 0.5f, 1.0f)};
    // Seeds all followers at the first sound, or after a silence that let the slow ones sink to
    // their floor, so the fast / slow ratios start at 1.
    if (live > 0.01f && *std::max_element(slow.begin(), slow.end()) <= 0.001f) {
        for (int i = 0; i < 4; ++i) fast[i] = slow[i] = b[i];
    }
    for (int i = 0; i < 4; ++i) {
        follow(fast[i], b[i], 1.5f, dt);
        follow(slow[i], fast[i], 8.0f, dt);
        slow[i] = std::max(slow[i], 0.001f);
    }
    const float rms = historyLevel(history);
    if (rmsAvg <= 0.0f) rmsAvg = rms;
    follow(rmsAvg, rms, 4.0f, dt);
    const float target =
        smoothUnit(((rms / std::max(rmsAvg, 0.001f) - 1.0f) * (sensitivity * 0.25f + 0.75f) - 0.25f) / 0.55f) * live;
    const float previous = kickEnv;
    kickEnv = std::max(kickEnv * std::exp(-dt / 0.15f), target);
    // Cleared on every update, so an accepted kick shows for exactly one frame.
    strobe = 0.0f;
    if (kickEnv > 0.5f && previous <= 0.5f && t - lastKickTime > 0.45f) {
        strobe = 1.0f;
        lastKickTime = t;
    }
    // Must be saved before flashNow is overwritten; the program receives both this frame's flash
    // and the last one.
    flashPrev = flashNow;
    flashNow = std::min(1.0f, kickEnv * kickPunch * 0.5f);

    // B. Period.
    float confidence = 0.0f;
    estimateAudioPeriod(history, period, confidence);
    // The argument runs from 0 at a confidence of 0.7 to 1 at 0.92, and silence pulls the target
    // to 0.
    follow(periodicity, smoothUnit((confidence - 0.7f) / 0.22f) * live, 0.15f, dt);
    // A quarter period as delay turns a sine into a cosine, which opens its loop into a round
    // shape instead of a flat line. A period of 112 gives a lag of 28.
    const float lag = std::clamp(period * 0.25f, 2.0f, 100.0f);

    // C. Figure schedule: a new figure every 20 time units, changed inside a dip of the gain.
    const double segments = std::floor(static_cast<double>(t) / 20.0);
    const long long segment = static_cast<long long>(segments);
    const float f = static_cast<float>(static_cast<double>(t) / 20.0 - segments);
    // The next segment's row is taken from f = 0.875 on, while figureGain is at the bottom of its
    // dip (down by 0.86, rising again from 0.89). The following segment starts with that same row,
    // so nothing jumps at the boundary.
    const int* figure = kFigures[figureRow(f < 0.875f ? segment : segment + 1)];
    figureGain = 1.0f - (1.0f - smoothUnit((f - 0.89f) / 0.05f)) * smoothUnit((f - 0.8f) / 0.06f);
    // Every third segment has a special stretch that enlarges the figure and tilts it. In segment
    // 1 it rises from t = 27 to 29 and fades from 31 to 33.6. Negative segments never give
    // remainder 1.
    const float special =
        segment % 3 == 1 ? smoothUnit((f - 0.35f) / 0.1f) * (1.0f - smoothUnit((f - 0.55f) / 0.13f)) : 0.0f;

    // D. Shape.
    float L[4];
    if (live > 0.01f) {
        const float k = (sensitivity * 0.5f + 0.5f) * 0.5f;
        for (int i = 0; i < 4; ++i) L[i] = smoothUnit((fast[i] / slow[i] - 1.0f) * k + 0.5f);
    } else {
        // Without sound, slow sines stand in for the two lower bands so that the figure keeps
        // breathing.
        L[0] = std::sin(0.11f * t) * 0.2f + 0.5f;
        L[1] = std::sin(0.07f * t) * 0.2f + 0.35f;
        L[2] = 0.25f;
        L[3] = 0.15f;
    }
    const float size = (L[0] * 0.12f + 0.92f) * (figureSize * 0.66f) * (special * 0.3f + 1.0f);
    Curve curve{};
    curve.A = static_cast<float>(figure[0]);
    curve.B = static_cast<float>(figure[1]);
    curve.C = static_cast<float>(figure[2]);
    // Row {1, 3, 2} gives 3, 7 and 4 here. These stay whole numbers, which the closing of the
    // figure and the removal of whole turns from the beam both rely on.
    curve.fA = 2.0f * curve.A + 1.0f;
    curve.fB = 2.0f * curve.B + 1.0f;
    curve.fC = 2.0f * curve.C;
    curve.KA = (L[0] * 0.15f + 0.7f) * size;
    curve.KB = (L[1] * 0.16f + 0.06f) * size;
    curve.KC = ((L[3] * 0.4f + L[2] * 0.6f) * 0.06f + 0.015f) * size;
    curve.drift = 0.03f * t;
    const float yaw = std::sin(0.05f * t) * 0.15f + 0.035f * t;
    const float w = std::sin(0.07f * t) * 0.25f;
    // Moves the pitch from its slow sway of at most 0.25 to a fixed 0.6 as special goes from 0 to
    // 1.
    const float pitch = (0.6f - w) * special + w;
    curve.cy = std::cos(yaw);
    curve.sy = std::sin(yaw);
    curve.cp = std::cos(pitch);
    curve.sp = std::sin(pitch);

    // H. The history smoothed over about a fortieth of the period.
    float smoothed[1024];
    const float wide = std::round(period / 40.0f);
    // A period of 112 rounds to a window of 3, one sample on each side. Below 60 the window is 1
    // and the history is copied unchanged.
    const int window = std::max(1, std::isfinite(wide) ? static_cast<int>(std::min(wide, 1024.0f)) : 1);
    if (window > 1) {
        const int h = window / 2;
        // Running sums give each mean from one subtraction, whatever the window. Near the ends the
        // window is cut short and divided by its real count, so sample 0 with h = 1 averages two
        // samples.
        double prefix[1025];
        prefix[0] = 0.0;
        for (int i = 0; i < 1024; ++i) prefix[i + 1] = prefix[i] + history[i];
        for (int i = 0; i < 1024; ++i) {
            const int lo = std::max(0, i - h);
            const int hi = std::min(1023, i + h);
            smoothed[i] = static_cast<float>((prefix[hi + 1] - prefix[lo]) / (hi - lo + 1));
        }
    } else {
        std::copy(history, history + 1024, smoothed);
    }
    double energy = 0.0;
    // Only the last 256 samples count, the same stretch the beam reads for its jitter.
    for (int i = 768; i < 1024; ++i) energy += static_cast<double>(smoothed[i]) * smoothed[i];
    const float rmsLast = static_cast<float>(std::sqrt(energy / 256.0));

    // F. The beam: two passes of 29 points over the stretch swept this frame, nudged across the
    // line by the waveform.
    const float old = beamPhase;
    // Whole turns are taken off the sine arguments to keep them small; the figure is the same
    // without them.
    const float wrap = std::floor(old / kTau) * kTau;
    beamPhase = old + dt * beamSpeed * 3.0f;
    for (int pass = 0; pass < 2; ++pass) {
        float* pts = beamPts.data() + pass * 29 * 3;
        const float m = pass == 0 ? 1.0f : 1.3f;
        for (int j = 0; j < 29; ++j) {
            // Point 0 lies at the old phase and point 28 at the new one, so successive frames join
            // up. The second pass is 1.3 times larger and trails by 0.9 radians.
            const float u = static_cast<float>(j) / 28.0f * (beamPhase - old) + old - wrap - 0.9f * pass;
            curve.point(u, m, pts + j * 3);
        }
        for (int j = 0; j < 29; ++j) {
            const float* next = pts + std::min(j + 1, 28) * 3;
            const float* prev = pts + std::max(j - 1, 0) * 3;
            const float dx = next[0] - prev[0];
            const float dy = next[1] - prev[1];
            // The small term avoids dividing by zero when neighbouring points coincide, as they do
            // when dt is 0.
            const float len = std::hypot(dx, dy) + 0.000001f;
            // Position in the waveform as a fraction, repeating three times per turn of the
            // figure; it selects a sample between 768 and 1023.
            float g = std::fmod((static_cast<float>(j) / 28.0f * (beamPhase - old) + old) * 3.0f / kTau, 1.0f);
            if (g < 0.0f) g += 1.0f;
            float offset = 0.0f;
            if (rmsLast >= 0.0001f) {
                const float v =
                    std::clamp(readHistory(smoothed, std::min(g * 255.0f, 255.0f) + 768.0f) / rmsLast, -2.0f, 2.0f);
                // With Wave Jitter at 1, v = 1 shifts the point by 0.002 and v = 2 reaches the
                // limit of 0.004. Higher settings reach that limit sooner but never pass it.
                offset = std::clamp(waveJitter * 0.004f * v * 0.5f, -0.004f, 0.004f);
            }
            pts[j * 3] -= dy / len * offset;
            pts[j * 3 + 1] += dx / len * offset;
        }
    }

    // G. The whole figure.
    for (int j = 0; j < kFigurePoints; ++j)
        curve.point(static_cast<float>(j) * kTau / 95.0f, 1.06f, figurePts.data() + j * 3);

    // I. The phase portrait: one period from an upward zero crossing, embedded with delays lag and 2 lag.
    closure = 0.0f;
    // Without a usable crossing the points stay zero and closure stays 0, which hides the
    // portrait.
    embedPts.fill(0.0f);
    // These bounds keep every read inside the history: two lags before the start and one period
    // after it. With a period of 112 the search covers samples 57 to 909.
    const int first = static_cast<int>(std::ceil(2.0f * lag)) + 1;
    const int end = static_cast<int>(1023.0f - period - 1.0f);
    int crossing = -1;
    for (int k = std::max(first, 1); k < end; ++k) {
        if (smoothed[k - 1] < 0.0f && smoothed[k] >= 0.0f) {
            crossing = k;
            break;
        }
    }
    if (crossing >= 0) {
        // Places the crossing between two samples by linear interpolation: values -0.1 and 0.3 put
        // it a quarter of the way along. This steadies the loop from frame to frame.
        const float start = static_cast<float>(crossing - 1) -
                            smoothed[crossing - 1] / (smoothed[crossing] - smoothed[crossing - 1] + 1e-12f);
        double squares = 0.0;
        for (int h = 0; h < kEmbedPoints; ++h) {
            const float v = readHistory(smoothed, start + h * period / 95.0f);
            squares += static_cast<double>(v) * v;
        }
        // Dividing by the RMS over the period makes the loop's size independent of loudness.
        const float r = static_cast<float>(std::sqrt(squares / kEmbedPoints)) + 0.000001f;
        float e[kEmbedPoints][3];
        float peak = 0.0f;
        for (int h = 0; h < kEmbedPoints; ++h) {
            const float x = start + h * period / 95.0f;
            e[h][0] = std::clamp(readHistory(smoothed, x) / r, -2.5f, 2.5f);
            e[h][1] = std::clamp(readHistory(smoothed, x - lag) / r, -2.5f, 2.5f);
            e[h][2] = std::clamp(readHistory(smoothed, x - 2.0f * lag) / r, -2.5f, 2.5f);
            for (float c : e[h]) peak = std::max(peak, std::fabs(c));
        }
        peak += 0.000001f;
        float total = 0.0f;
        for (int h = 1; h < kEmbedPoints; ++h)
            total += std::sqrt((e[h][0] - e[h - 1][0]) * (e[h][0] - e[h - 1][0]) +
                               (e[h][1] - e[h - 1][1]) * (e[h][1] - e[h - 1][1]) +
                               (e[h][2] - e[h - 1][2]) * (e[h][2] - e[h - 1][2]));
        const float* a = e[0];
        const float* z = e[kEmbedPoints - 1];
        const float gap =
            std::sqrt((a[0] - z[0]) * (a[0] - z[0]) + (a[1] - z[1]) * (a[1] - z[1]) + (a[2] - z[2]) * (a[2] - z[2]));
        // A loop scores fully when the gap between its ends is at most 0.05 of the peak and its
        // length at most 9 peaks; it scores nothing from 0.2 or 14 on. Tangled or open loops thus
        // fade out.
        closure = smoothUnit((gap / peak - 0.2f) / -0.15f) * smoothUnit((total / peak - 14.0f) / -5.0f);
        for (int h = 0; h < kEmbedPoints; ++h)
            curve.project(e[h][0] * 0.3f * size, e[h][1] * 0.3f * size, e[h][2] * 0.3f * size, embedPts.data() + h * 3);
    }
    // The portrait needs both a loop that closes and a sound that has been periodic for a while.
    portraitGain = closure * periodicity;
}

void AudioPhasePortraitShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    const float t = TimeParameters::instance().time->value;
    // Kept as a member because setUniforms sends it to the program later.
    frameDt = clock.advance(t);
    const AudioFrame audio;
    const TableSettings& s = *typedSettings;
    state.update(t, frameDt, audio.spectrum(), audio.history(), s.value("Audio Sensitivity"), s.value("Figure Size"),
                 s.value("Beam Speed"), s.value("Wave Jitter"), s.value("Kick Punch"));
    GeneratorShader::shade(std::move(input), std::move(output));
}

namespace {

// A circle (x, y, radius) holding the points first..last (each x, y, depth) and so every segment
// between them: the program passes over a run of segments whose circle is out of its glow's reach.
void boundingCircle(const float* points, int first, int last, float* circle) {
    float lo[2] = {points[first * 3], points[first * 3 + 1]};
    float hi[2] = {lo[0], lo[1]};
    for (int j = first; j <= last; ++j)
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], points[j * 3 + k]);
            hi[k] = std::max(hi[k], points[j * 3 + k]);
        }
    // The centre is the middle of the bounding box, not of the smallest circle, so the radius is
    // then measured to the farthest point.
    circle[0] = (lo[0] + hi[0]) * 0.5f;
    circle[1] = (lo[1] + hi[1]) * 0.5f;
    float radius = 0.0f;
    for (int j = first; j <= last; ++j)
        radius = std::max(radius, std::hypot(points[j * 3] - circle[0], points[j * 3 + 1] - circle[1]));
    // The slight enlargement covers rounding and keeps the radius above zero when all points
    // coincide.
    circle[2] = radius * 1.001f + 1e-5f;
}

}  // namespace

void AudioPhasePortraitShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    AudioFrame().uploadAlways(p);
    p.setUniform1f("frameDt", frameDt);
    p.setUniform3fv("beamPts", state.beamPts.data(), AudioPhasePortraitState::kBeamPoints);
    p.setUniform3fv("figurePts", state.figurePts.data(), AudioPhasePortraitState::kFigurePoints);
    p.setUniform3fv("embedPts", state.embedPts.data(), AudioPhasePortraitState::kEmbedPoints);
    // The figure in six runs of eight segments (points 0, 2, ..., 94 and 95), the beam by pass.
    std::array<float, 6 * 3> figureRuns{};
    for (int run = 0; run < 6; ++run)
        boundingCircle(state.figurePts.data(), run * 16, std::min(run * 16 + 16, 95), figureRuns.data() + run * 3);
    p.setUniform3fv("figureRuns", figureRuns.data(), 6);
    std::array<float, 2 * 3> beamRuns{};
    // The passes share no point, as no segment joins point 28 to point 29.
    for (int pass = 0; pass < 2; ++pass) boundingCircle(state.beamPts.data(), pass * 29, pass * 29 + 28, beamRuns.data() + pass * 3);
    p.setUniform3fv("beamRuns", beamRuns.data(), 2);
    p.setUniform1f("portraitGain", state.portraitGain);
    p.setUniform1f("figureGain", state.figureGain);
    p.setUniform1f("kickEnv", state.kickEnv);
    p.setUniform1f("strobe", state.strobe);
    p.setUniform1f("flashNow", state.flashNow);
    p.setUniform1f("flashPrev", state.flashPrev);
    p.setUniform1f("persistence", s.value("Persistence"));
    p.setUniform1f("beamIntensity", s.value("Beam Intensity"));
    p.setUniform1f("ribbon", s.value("Rulings"));
    p.setUniform1f("portrait", s.value("Phase Portrait"));
    p.setUniform1f("kickPunch", s.value("Kick Punch"));
    p.setUniform1f("hueShift", s.value("Hue Shift"));
    p.setUniform1f("audioSensitivity", s.value("Audio Sensitivity"));
    p.setUniform1f("brightness", s.value("Brightness"));
}
