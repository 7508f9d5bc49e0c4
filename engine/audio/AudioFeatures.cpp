#include "engine/audio/AudioFeatures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "engine/audio/SpectrumAnalyzer.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

namespace {

// The first mel band of the lows, the mids and the highs, and the end of the highs: the groups of
// the mel row (bands 2 to 5, 6 to 9, 10 to 12), with the two lowest bands joined to the lows.
constexpr size_t kBandGroupStarts[4] = {0, 6, 10, 13};

std::shared_ptr<Parameter> makeParameter(const char* name, float value, float min, float max,
                                         ParameterType type = ParameterType_Float) {
    return std::make_shared<Parameter>(name, value, min, max, type);
}

uint64_t monotonicMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Every vector the analysis fills is given its full capacity up front: the sample thread never allocates.
void reserveRow(std::vector<float>& v) {
    v.reserve(AudioFeatures::kRowLength);
}

}  // namespace

AudioFeatures::AudioFeatures(int64_t nowNs)
    : loudness(makeParameter("Loudness", 0.0f, 0.0f, 1.0f)),
      highs(makeParameter("Highs", 0.0f, 0.0f, 1.0f)),
      lows(makeParameter("Lows", 0.0f, 0.0f, 1.0f)),
      mids(makeParameter("Mids", 0.0f, 0.0f, 1.0f)),
      pulse(makeParameter("BPM", 0.0f, 0.0f, 1.0f)),
      bpm(makeParameter("bpm", 120.0f, 0.0f, 300.0f)),
      bpmModeParameter(makeParameter("", 0.0f, 0.0f, 2.0f)),
      bpmLocked(makeParameter("BPM Locked", 0.0f, 0.0f, 1.0f, ParameterType_Bool)),
      bpmNudge(makeParameter("BPM Nudge", 0.0f, -1.0f, 1.0f)),
      release(makeParameter("Release", 0.25f, 0.0f, 2.0f)),
      scale(makeParameter("Scale", 1.0f, 0.01f, 2.0f)),
      loudnessScale(makeParameter("Loudness Scale", 1.0f, 0.1f, 5.0f)),
      loudnessOscillator(std::make_shared<ValueOscillator>(loudness)),
      pulseOscillator(std::make_shared<PulseOscillator>(pulse)),
      highsOscillator(std::make_shared<ValueOscillator>(highs)),
      midsOscillator(std::make_shared<ValueOscillator>(mids)),
      lowsOscillator(std::make_shared<ValueOscillator>(lows)),
      lastAnalysisTime(nowNs),
      loudnessDetector(loudness),
      highsDetector(highs),
      midsDetector(mids),
      lowsDetector(lows),
      beatAnchorMs(monotonicMs()),
      drivers{pulse, loudness, highs, mids, lows},
      pulseDetectors{&loudnessDetector, &lowsDetector, &midsDetector, &highsDetector} {
    rawMelValues.reserve(kRowLength);
    for (auto* v : {&rawSpectrum, &spectrumRow, &melRow, &waveform, &smoothedWaveformRow}) reserveRow(*v);
    for (SmoothingHistory& history : smoothingHistory) {
        for (auto& entry : history.entries) reserveRow(entry);
        reserveRow(history.average);
        reserveRow(history.hold);
    }
    bpmModeParameter->intValue = bpmMode;
}

void AudioFeatures::applyBeatPhase(float phase) {
    if (!bpmRunning || !(phase >= 0.0f && phase <= 1.0f)) return;
    lastPhase = phase;
    float nudge = std::isfinite(bpmNudge->value) ? bpmNudge->value : 0.0f;
    // A floor rather than repeated +-1 steps: any nudge wraps in one step.
    double q = static_cast<double>(phase) + nudge;
    q -= std::floor(q);
    pulse->value = static_cast<float>(std::exp(-5.0 * q));
}

void AudioFeatures::smooth(const std::vector<float>& fresh, std::vector<float>& row, SmoothingHistory& history) {
    const size_t n = fresh.size();
    const float decay = decayFactor;
    auto followFalling = [&](const std::vector<float>& target) {
        if (row.size() != n) {
            row.assign(n, 0.0f);
            return;
        }
        for (size_t i = 0; i < n; ++i) row[i] = target[i] > row[i] ? target[i] : row[i] * decay;
    };
    switch (smoothingMode) {
        case SmoothingMode_Exponential:
            followFalling(fresh);
            return;
        case SmoothingMode_MovingAverage: {
            int length = std::clamp(movingAverageLength, 1, static_cast<int>(history.entries.size()));
            history.entries[static_cast<size_t>(history.nextEntry)].assign(fresh.begin(), fresh.end());
            history.nextEntry = (history.nextEntry + 1) % length;
            history.entryCount = std::min(history.entryCount + 1, length);
            history.average.assign(n, 0.0f);
            for (int e = 0; e < history.entryCount; ++e) {
                const std::vector<float>& entry = history.entries[static_cast<size_t>(e)];
                for (size_t i = 0; i < std::min(n, entry.size()); ++i) history.average[i] += entry[i];
            }
            for (float& v : history.average) v /= static_cast<float>(history.entryCount);
            followFalling(history.average);
            return;
        }
        case SmoothingMode_PeakHold: {
            if (history.hold.empty()) history.hold.assign(fresh.begin(), fresh.end());
            row.assign(n, 0.0f);
            for (size_t i = 0; i < std::min(n, history.hold.size()); ++i) {
                float v = fresh[i] > history.hold[i] ? fresh[i] : history.hold[i] * decay;
                history.hold[i] = v;
                row[i] = v;
            }
            return;
        }
        default:  // None, and any value outside the four modes
            row.assign(fresh.begin(), fresh.end());
            return;
    }
}

void AudioFeatures::writeRow(int index, const std::vector<float>& values) {
    float* target = analysisRow(index);
    size_t count = std::min(values.size(), static_cast<size_t>(kRowLength));
    std::copy_n(values.begin(), count, target);
    std::fill(target + count, target + kRowLength, 0.0f);
}

AudioFeatures::Settings AudioFeatures::currentSettings() const {
    return {release->value, scale->value, loudnessScale->value, loudnessDetector.release->value};
}

void AudioFeatures::applyLevels(const Levels& levels) {
    loudness->value = levels.loudness;
    loudnessDetector.autoPulse->value = levels.autoPulse;
    Parameter* bands[3] = {lows.get(), mids.get(), highs.get()};
    const float values[3] = {levels.lows, levels.mids, levels.highs};
    for (int i = 0; i < 3; ++i) bands[i]->setValue(values[i]);
}

void AudioFeatures::publish() {
    Settings settings = currentSettings();
    Levels levels;
    bool hasLevels;
    {
        std::lock_guard lock(exchangeMutex);
        isEngineCollecting = true;
        publishedSettings = settings;
        hasLevels = std::exchange(hasNewLevels, false);
        levels = newLevels;
        if (std::exchange(hasNewBlock, false)) audioBlock = newBlock;
    }
    if (hasLevels) applyLevels(levels);
}

void AudioFeatures::silence() {
    {
        std::lock_guard lock(exchangeMutex);
        hasNewLevels = false;
        hasNewBlock = false;
    }
    applyLevels({});
    audioBlock.fill(0.0f);
}

void AudioFeatures::analyzeFrame(SpectrumAnalyzer& analyzer, int64_t nowNs) {
    Settings settings;
    {
        // Used on its own, no other thread owns the Parameters and they are read directly.
        std::lock_guard lock(exchangeMutex);
        settings = isEngineCollecting ? publishedSettings : currentSettings();
    }

    // 1. "Release" is the half-life in seconds of a falling value.
    double elapsedSeconds = static_cast<double>(nowNs - lastAnalysisTime) / 1e9;
    lastAnalysisTime = nowNs;
    float releaseSeconds = settings.release;
    double decay = releaseSeconds > 0.0f ? std::pow(0.5, elapsedSeconds / releaseSeconds) : 0.0;
    decayFactor = std::isfinite(decay) ? static_cast<float>(std::clamp(decay, 0.0, 1.0)) : 0.0f;

    // 2, 3. Raw spectrum and mel values (the two lowest mel bands are left out). The mel values
    // are relative to the largest; all-zero bands stay zero rather than dividing by zero.
    const std::vector<float>& magnitude = analyzer.magnitudeSpectrum();
    rawSpectrum.assign(magnitude.begin(),
                       magnitude.begin() + std::min<long>(static_cast<long>(magnitude.size()), kRowLength));
    const std::vector<float>& mel = analyzer.melSpectrum();
    rawMelValues.clear();
    if (mel.size() > 2) {
        float largest = 0.0f;
        for (size_t i = 2; i < mel.size(); ++i) {
            rawMelValues.push_back(std::sqrt(std::max(mel[i], 0.0f)));
            largest = std::max(largest, rawMelValues.back());
        }
        for (float& v : rawMelValues) v = largest > 0.0f && std::isfinite(largest) ? v / largest : 0.0f;
    }

    const float gain = settings.scale;
    // 4. Spectrum row.
    smooth(rawSpectrum, spectrumRow, smoothingHistory[0]);
    for (float& v : spectrumRow) v *= gain;
    if (spectrumRow.size() < static_cast<size_t>(kRowLength)) spectrumRow.resize(kRowLength, 0.0f);
    for (float& v : spectrumRow) v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    // 5. Mel row.
    smooth(rawMelValues, melRow, smoothingHistory[1]);
    for (float& v : melRow) v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    // 6. Smoothed waveform row: one frame behind, since `waveform` still holds the previous frame.
    if (waveform.size() == smoothedWaveformRow.size()) {
        smooth(waveform, smoothedWaveformRow, smoothingHistory[2]);
        for (float& v : smoothedWaveformRow) v = std::isnan(v * gain) ? 0.0f : std::clamp(v * gain, -1.0f, 1.0f);
    } else {
        smoothedWaveformRow.assign(waveform.begin(), waveform.end());
    }
    // 7.
    writeRow(0, spectrumRow);
    writeRow(1, melRow);
    writeRow(2, smoothedWaveformRow);

    // 8. Loudness.
    Levels levels;
    levels.autoPulse = loudnessDetector.step(analyzer.rootMeanSquare(), settings.loudnessRelease);
    float scaledLoudness = settings.loudnessScale * levels.autoPulse;
    levels.loudness = std::isnan(scaledLoudness) ? 0.0f : std::min(scaledLoudness, 1.0f);

    // 9. Lows, mids and highs follow the sound in their part of the spectrum: the ranged level of
    // step 8 (before "Loudness Scale"), times the group's share of the frame's mel amplitude, times
    // "Scale". The lows take in the two lowest mel bands, where a kick or a bass line sounds, so a
    // kick moves the lows with every hit and leaves the highs near 0. (The mel row's thirds are
    // relative to the loudest band: they stand still while a kick comes and goes.)
    const size_t melBands = mel.size();
    double groupEnergy[3] = {0.0, 0.0, 0.0};
    double totalEnergy = 0.0;
    for (size_t group = 0; group < 3; ++group) {
        for (size_t i = kBandGroupStarts[group]; i < std::min(kBandGroupStarts[group + 1], melBands); ++i)
            groupEnergy[group] += std::max(static_cast<double>(mel[i]), 0.0);
        totalEnergy += groupEnergy[group];
    }
    const float ranged = std::isfinite(levels.autoPulse) ? std::clamp(levels.autoPulse, 0.0f, 1.0f) : 0.0f;
    float* bands[3] = {&levels.lows, &levels.mids, &levels.highs};
    for (size_t group = 0; group < 3; ++group) {
        const double share = totalEnergy > 0.0 ? std::sqrt(groupEnergy[group] / totalEnergy) : 0.0;
        const float level = gain * ranged * static_cast<float>(share);
        *bands[group] = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
    }
    {
        // Asked again under the lock: the engine may have begun collecting during this frame, and
        // from then on only it writes the Parameters.
        std::lock_guard lock(exchangeMutex);
        if (isEngineCollecting) {
            newLevels = levels;
            hasNewLevels = true;
        } else {
            applyLevels(levels);
        }
    }

    // Waveform rows: the newest 256-point waveform into row 3 and row 7, older ones shifted up.
    const float* frame = analyzer.currentFrame().data();
    size_t points = std::min(static_cast<size_t>(kRowLength), analyzer.currentFrame().size() / 2);
    waveform.resize(points);
    for (size_t j = 0; j < points; ++j) waveform[j] = (frame[2 * j] + frame[2 * j + 1]) / 2.0f;
    writeRow(3, waveform);
    std::copy(analysisRow(5), analysisRow(8), analysisRow(4));
    writeRow(7, waveform);

    // The finished block goes to the engine thread whole, never half written.
    std::lock_guard lock(exchangeMutex);
    if (isEngineCollecting) {
        newBlock = analysisBlock;
        hasNewBlock = true;
    } else {
        audioBlock = analysisBlock;
    }
}
