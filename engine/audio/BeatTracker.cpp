/*
 * Follows the beat of a live audio stream and publishes its tempo, phase and beat count. Each
 * accepted block passes through process: a waiting reset and tempo hint are applied, the samples
 * become level-matched mono at 22050 Hz, and every 128 of those samples yield one onset value.
 * Periodic estimates over the latest onsets settle the tempo, and more frequent checks pull the
 * phase towards the onsets. The phase then advances by the block's duration and a snapshot goes
 * out. Other threads come in through the reset flag, the hint mutex and the snapshot mutex; the
 * remaining state is unguarded and belongs to the thread that calls process.
 */
#include "engine/audio/BeatTracker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/MonoMix.h"

namespace {

constexpr double kAnalysisRateHz = 22050.0;
constexpr int kFrameSize = 1024;
constexpr int kHopSize = 128;
constexpr int kSpectrumSize = kFrameSize / 2 + 1;
constexpr double kOnsetRateHz = kAnalysisRateHz / kHopSize;  // 172.265625
// At 120 BPM the lag is 10335.9375 / 120, about 86.13 onset frames.
constexpr double kLagTimesBpm = 60.0 * kOnsetRateHz;         // lag in onset frames = this / BPM
constexpr int kBandCount = 24;
// 43 hops are about a quarter of a second, and the 6 hops between phase checks about 35 ms.
constexpr uint64_t kEstimateEveryHops = 43;
constexpr uint64_t kPhaseCheckEveryHops = 6;
// In onset frames: the tempo window spans 8 s, the first estimate needs 3 s, and the history grows
// to 20 s before it is cut back to 10 s.
constexpr size_t kTempoWindow = 1378;
constexpr size_t kMinOnsets = 516;
constexpr size_t kOnsetHistoryMax = 3444;
constexpr size_t kOnsetHistoryKept = 1722;
constexpr double kMinLag = 51.6796875;  // 200 BPM
constexpr double kMaxLag = 172.265625;  // 60 BPM
constexpr double kLagStep = 0.25;
// 482 quarter-frame steps fit between the shortest and the longest lag, plus the first one.
constexpr size_t kLagCount = 483;
// More than twice kTempoWindow, so with zero padding the circular correlation does not wrap one
// end of the window onto the other.
constexpr int kCorrelationSize = 4096;
constexpr double kConfidenceNeeded = 0.15;
constexpr double kCombWeight = 0.85;
constexpr double kPriorCentreBpm = 120.0;
constexpr double kPriorOctaves = 0.9;
constexpr double kPhaseGain = 0.5;
constexpr int kHardResetChecks = 21;
constexpr double kPhaseErrorBeats = 0.25;
constexpr double kHintOffsetLimit = 0.35;
// Applied once per phase check, this gives the hint offset a time constant of about 8 s with
// checks 6 hops apart.
constexpr double kHintOffsetDecay = 1.0 - 6.0 / (8.0 * kOnsetRateHz);
// An onset is numbered by the start of its frame; the 512 samples, 23.2 ms, move its time to the
// middle of the frame.
constexpr double kBeatTimeOffsetSeconds = 512.0 / kAnalysisRateHz + 0.016;
constexpr double kDoubleTimeEvidence = 0.9;
constexpr double kTempoRatios[] = {2.0, 0.5, 1.5, 2.0 / 3.0, 3.0, 1.0 / 3.0, 4.0 / 3.0, 0.75};
constexpr int kResampleTaps = 32;  // i = -15 .. 16 around the read position
constexpr size_t kResamplerHistory = 16;
constexpr size_t kResamplerTrim = 4096;
constexpr uint64_t kStreamTrim = 65536;

// Wraps a difference in beats into -0.5 up to but not including 0.5, so 0.9 becomes -0.1.
double wrapHalf(double d) {
    return d - std::floor(d + 0.5);
}

// Linear interpolation of v at t; 0 outside the array.
double interpolate(const std::vector<double>& v, double t) {
    if (t < 0.0) return 0.0;
    size_t i = static_cast<size_t>(t);
    if (i + 1 >= v.size()) return (i < v.size() && t == static_cast<double>(i)) ? v[i] : 0.0;
    double f = t - static_cast<double>(i);
    return v[i] + f * (v[i + 1] - v[i]);
}

}  // namespace

BeatTracker::BeatTracker(SteadyClock clockSource) : clock(std::move(clockSource)) {
    // Must come before reset, which publishes and so already reads the clock.
    if (!clock) clock = steadyNowNs;
    reset();
}

BeatTracker::~BeatTracker() = default;

void BeatTracker::requestReset() {
    // Only raises a flag: the state is cleared by the processing thread at its next accepted
    // block, so the snapshot keeps its old values until then.
    isResetRequested.store(true);
}

void BeatTracker::setTempoHint(double bpm, int64_t beatTimeNs) {
    // Keeps just the latest hint; one set before the previous was taken replaces it. The range
    // check waits for applyPendingHint, and the beat time must be on the same clock that publish
    // reads.
    std::lock_guard lock(hintMutex);
    requestedHintBpm = bpm;
    requestedHintTimeNs = beatTimeNs;
    isHintPending = true;
}

BeatTrackerSnapshot BeatTracker::snapshot() const {
    std::lock_guard lock(snapshotMutex);
    return published;
}

void BeatTracker::reset() {
    // The transforms, tables and reserved buffers are built once; later resets clear values and
    // keep the memory.
    if (!isBuilt) {
        isBuilt = true;
        onsetFft = std::make_unique<FftPlan>(kFrameSize, false);
        correlationFft = std::make_unique<FftPlan>(kCorrelationSize, false);
        correlationInverseFft = std::make_unique<FftPlan>(kCorrelationSize, true);
        // Sized for the larger transform, because the onset and correlation transforms share these
        // two buffers.
        fftIn.assign(kCorrelationSize, {});
        fftOut.assign(kCorrelationSize, {});
        spectrumMagnitude.assign(kSpectrumSize, 0.0f);
        onsetWindow.resize(kFrameSize);
        for (int i = 0; i < kFrameSize; ++i) {
            onsetWindow[static_cast<size_t>(i)] =
                static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kFrameSize));
        }
        filterBank.assign(static_cast<size_t>(kBandCount * kSpectrumSize), 0.0f);
        filterFirstBin.assign(kBandCount, 0);
        filterEndBin.assign(kBandCount, 0);
        for (int b = 0; b < kBandCount; ++b) {
            // Triangular bands spaced evenly in pitch, each reaching to its neighbours' centres.
            // Band 0 runs from 40 Hz through 49.9 to 62.2 Hz, and the last one ends at 10 kHz.
            double lo = 40.0 * std::pow(250.0, b / 25.0);
            double centre = 40.0 * std::pow(250.0, (b + 1) / 25.0);
            double hi = 40.0 * std::pow(250.0, (b + 2) / 25.0);
            float* row = filterBank.data() + static_cast<size_t>(b * kSpectrumSize);
            for (int k = 0; k < kSpectrumSize; ++k) {
                double f = k * kAnalysisRateHz / kFrameSize;
                if (lo < f && f <= centre)
                    row[k] = static_cast<float>((f - lo) / (centre - lo));
                else if (centre < f && f < hi)
                    row[k] = static_cast<float>((hi - f) / (hi - centre));
            }
            int nearest =
                std::clamp(static_cast<int>(std::round(centre * kFrameSize / kAnalysisRateHz)), 0, kSpectrumSize - 1);
            // Low bands are about as narrow as the 21.5 Hz bin spacing, so the bin nearest the
            // centre gets full weight and no row is left empty. For band 0 that is bin 2 at 43.1
            // Hz, which the slope alone would give 0.31.
            row[nearest] = std::max(row[nearest], 1.0f);
            int first = kSpectrumSize, end = 0;
            for (int k = 0; k < kSpectrumSize; ++k) {
                if (row[k] > 0.0f) {
                    first = std::min(first, k);
                    end = k + 1;
                }
            }
            // The non-zero span of the row, so that computeOnset skips the zero weights around it.
            filterFirstBin[static_cast<size_t>(b)] = first;
            filterEndBin[static_cast<size_t>(b)] = end;
        }
        // Everything the sample thread fills is sized here, so processing never allocates.
        resamplerInput.reserve(kResamplerTrim + kResamplerHistory + kReservedFrames + 64);
        monoScratch.reserve(kReservedFrames);
        stream.reserve(kStreamTrim + kFrameSize + kReservedFrames + 64);
        onsets.reserve(kOnsetHistoryMax + 1);
        windowScratch.reserve(kTempoWindow);
        prefixSums.reserve(kTempoWindow + 1);
        autocorrelation.reserve(kTempoWindow);
        lagScores.reserve(kLagCount);
        medianScratch.reserve(kLagCount);
        peakScratch.reserve(kLagCount);
        // At most 14 are used: five peaks, eight tempo ratios and the locked tempo.
        candidates.reserve(16);
        smoothed.reserve(kTempoWindow);
        combScratch.reserve(static_cast<size_t>(2.0 * kMaxLag) + 4);
    }
    // Makes the next block count as a rate change, which restarts the resampler along with the
    // rest.
    sampleRateHz = 0.0;
    envelope = 0.0;
    stream.clear();
    readPosition = 0;
    hopCount = 0;
    std::fill(&bandHistory[0][0], &bandHistory[0][0] + 3 * kBandCount, 0.0f);
    onsets.clear();
    droppedOnsets = 0;
    tempo = 120.0;
    isLocked = false;
    lockCandidate = 0.0;
    lockCount = 0;
    switchCandidate = 0.0;
    switchCount = 0;
    confidence = 0.0;
    beatPhase = 0.0;
    countedBeat = 0.0;
    streamTime = 0.0;
    phaseErrorCount = 0;
    isPhaseResetPending = true;
    hintTempo = 0.0;
    publish();
}

void BeatTracker::process(const float* samples, int frames, int channels, double rateHz) {
    if (!samples || frames <= 0 || channels <= 0) return;
    // A refused block changes nothing: stream time stands still, nothing is published, and a
    // waiting reset or hint stays waiting.
    if (!std::isfinite(rateHz) || rateHz < kMinSampleRateHz || rateHz > kMaxSampleRateHz) return;

    // The reset comes before the hint, since it would otherwise wipe the lock and tempo the hint
    // has just set.
    if (isResetRequested.exchange(false)) reset();
    applyPendingHint();

    if (rateHz != sampleRateHz) {
        sampleRateHz = rateHz;
        resampleStep = rateHz / kAnalysisRateHz;
        // As a fraction of the input's Nyquist frequency, 10 % below the lower of the two Nyquist
        // limits to hold back aliasing. At 48000 Hz it is 0.413, about 9.9 kHz.
        resampleCutoff = std::min(kAnalysisRateHz / rateHz, 1.0) * 0.9;
        resampleSinStep = std::sin(resampleCutoff * std::numbers::pi);
        resampleCosStep = std::cos(resampleCutoff * std::numbers::pi);
        // The filter reads 15 samples behind the read position, so it starts behind 16 zeros.
        resamplerInput.assign(kResamplerHistory, 0.0f);
        resamplerPosition = static_cast<double>(kResamplerHistory);
    }

    monoScratch.resize(static_cast<size_t>(frames));
    mixToMono(samples, frames, channels, monoScratch.data());

    // Gain follower: 50 ms attack, 3 s release; the onset detector sees a level near 0.25.
    double attack = 1.0 - std::exp(-1.0 / (rateHz * 0.05));
    double release = 1.0 - std::exp(-1.0 / (rateHz * 3.0));
    for (float& v : monoScratch) {
        double level = std::fabs(static_cast<double>(v));
        envelope += (level - envelope) * (level > envelope ? attack : release);
        // The gain is capped at 200 and an envelope at or below 0.0003 is muted, so near silence
        // is not blown up into onsets. An envelope of 0.05 gives a gain of 5; one of 0.001 would
        // give 250 and gets 200.
        v = static_cast<float>(v * (envelope > 0.0003 ? std::min(0.25 / envelope, 200.0) : 0.0));
    }
    resample(monoScratch.data(), frames);

    double t0 = streamTime;
    streamTime += frames / rateHz;
    double t1 = streamTime;

    // Frames overlap by 896 samples. Whatever is too short for a frame stays in the stream for the
    // next block.
    while (stream.size() - readPosition >= static_cast<size_t>(kFrameSize)) {
        computeOnset(static_cast<size_t>(readPosition));
        readPosition += kHopSize;
        ++hopCount;
        // An estimate may end with its own phase correction, so a hop that is due for both takes
        // this branch alone.
        if (hopCount % kEstimateEveryHops == 0) {
            estimateTempo();
        } else if (isLocked && hopCount % kPhaseCheckEveryHops == 0 && onsets.size() >= kMinOnsets &&
                   confidence >= kConfidenceNeeded) {
            size_t windowLength = std::min(kTempoWindow, onsets.size());
            // evaluateComb reads the smoothed window and its normaliser, so both must be refreshed
            // for the current onsets first.
            smoothWindow(windowLength);
            correctPhase(evaluateComb(kLagTimesBpm / tempo, windowLength).phaseOffset);
        }
    }
    // Consumed samples are erased in large batches, because each erase moves the remaining samples
    // to the front.
    if (readPosition > kStreamTrim) {
        stream.erase(stream.begin(), stream.begin() + static_cast<long>(readPosition));
        readPosition = 0;
    }
    advancePhase(t0, t1);
    publish();
}

void BeatTracker::applyPendingHint() {
    double bpm;
    int64_t beatTimeNs;
    {
        std::lock_guard lock(hintMutex);
        if (!isHintPending) return;
        isHintPending = false;
        bpm = requestedHintBpm;
        beatTimeNs = requestedHintTimeNs;
    }
    // Written as a negated range so that NaN is refused too. A refused hint has already been taken
    // off the pending state and leaves the lock as it was.
    if (!(bpm >= 30.0 && bpm <= 300.0)) return;
    double hinted = std::clamp(bpm, 60.0, 200.0);
    // A hint locks at once, without the three agreeing estimates that decideTempo asks for.
    isLocked = true;
    hintTempo = hinted;
    tempo = hinted;
    lockCandidate = 0.0;
    lockCount = 0;
    switchCount = 0;
    switchCandidate = 0.0;
    // Places a beat on the hinted time, counted from the last publication.
    double dt = static_cast<double>(beatTimeNs - lastProcessTimeNs) / 1e9;
    // Beats elapsed from the hinted beat to the last publication; the fraction is the phase. At
    // 120 BPM a beat 0.25 s earlier gives 0.5, and one 0.1 s later gives -0.2, which becomes phase
    // 0.8.
    double x = -dt * hinted / 60.0;
    snapPhase(x - std::floor(x));
    isPhaseResetPending = false;
    phaseErrorCount = 0;
    hintPhaseOffset = 0.0;
}

// Windowed-sinc resampling (32 taps, Hann-tapered) into the 22050 Hz stream.
void BeatTracker::resample(const float* mono, int count) {
    resamplerInput.insert(resamplerInput.end(), mono, mono + count);
    const double c = resampleCutoff;
    const double windowSin = std::sin(std::numbers::pi / 16.0), windowCos = std::cos(std::numbers::pi / 16.0);
    double coefficients[kResampleTaps];
    double coefficientsFraction = -1.0;
    // Tap 16 reads sample i0 + 16, so output stops while that much look-ahead is not there yet;
    // the rest waits for the next block.
    while (resamplerPosition + 17.0 < static_cast<double>(resamplerInput.size())) {
        size_t i0 = static_cast<size_t>(resamplerPosition);
        double f = resamplerPosition - static_cast<double>(i0);
        // Coefficients depend only on the fractional position. At 44100 Hz the step is exactly 2,
        // the fraction stays 0 and one set serves the whole call; the initial -1 matches no
        // fraction.
        if (f != coefficientsFraction) {
            // sin and cos of the tap angles by rotation, starting at tap i = -15.
            double u = c * std::numbers::pi * (-15.0 - f);
            double sinU = std::sin(u), cosU = std::cos(u);
            double w = std::numbers::pi * (-15.0 - f) / 16.0;
            double sinW = std::sin(w), cosW = std::cos(w);
            for (int tap = 0; tap < kResampleTaps; ++tap) {
                // The angle is built up by repeated addition and may miss zero by a rounding
                // error, so the centre tap is recognised by a small tolerance.
                double sinc = std::fabs(u) < 1e-9 ? 1.0 : sinU / u;
                coefficients[tap] = c * sinc * (0.5 + 0.5 * cosW);
                // Angle-addition formulas step the sinc's angle, and below the window's, from tap
                // to tap, which saves a sine and cosine call for each of the 32 taps.
                double nextSin = sinU * resampleCosStep + cosU * resampleSinStep;
                cosU = cosU * resampleCosStep - sinU * resampleSinStep;
                sinU = nextSin;
                u += c * std::numbers::pi;
                double nextSinW = sinW * windowCos + cosW * windowSin;
                cosW = cosW * windowCos - sinW * windowSin;
                sinW = nextSinW;
            }
            coefficientsFraction = f;
        }
        const float* x = resamplerInput.data() + i0 - 15;
        double out = 0.0;
        for (int tap = 0; tap < kResampleTaps; ++tap) out += x[tap] * coefficients[tap];
        stream.push_back(static_cast<float>(out));
        resamplerPosition += resampleStep;
    }
    // Keeps 16 samples behind the read position for the taps that look back. At position 5000.4,
    // 4984 samples are dropped and the position becomes 16.4, its fraction unchanged.
    double consumed = std::floor(resamplerPosition) - static_cast<double>(kResamplerHistory);
    if (consumed > static_cast<double>(kResamplerTrim)) {
        size_t drop = std::min(static_cast<size_t>(consumed), resamplerInput.size());
        resamplerInput.erase(resamplerInput.begin(), resamplerInput.begin() + static_cast<long>(drop));
        resamplerPosition -= static_cast<double>(drop);
    }
}

// One onset value: positive change of 24 log-spaced band levels against two hops earlier.
void BeatTracker::computeOnset(size_t start) {
    // The caller guarantees a full frame of 1024 samples from `start`.
    const float* s = stream.data() + start;
    for (int i = 0; i < kFrameSize; ++i)
        fftIn[static_cast<size_t>(i)] = {s[i] * onsetWindow[static_cast<size_t>(i)], 0.0f};
    onsetFft->transform(fftIn.data(), fftOut.data());
    for (int k = 0; k < kSpectrumSize; ++k)
        spectrumMagnitude[static_cast<size_t>(k)] = std::abs(fftOut[static_cast<size_t>(k)]);

    float bands[kBandCount];
    double onset = 0.0;
    for (int b = 0; b < kBandCount; ++b) {
        const float* row = filterBank.data() + static_cast<size_t>(b * kSpectrumSize);
        double sum = 0.0;
        for (int k = filterFirstBin[static_cast<size_t>(b)]; k < filterEndBin[static_cast<size_t>(b)]; ++k) {
            sum += static_cast<double>(row[k]) * spectrumMagnitude[static_cast<size_t>(k)];
        }
        // The square root compresses loud levels: a band sum rising from 1 to 4 adds 1 to the
        // onset, while 100 to 103 adds only about 0.15.
        bands[b] = static_cast<float>(std::sqrt(sum));
        onset += std::max(0.0, static_cast<double>(bands[b]) - bandHistory[1][b]);
    }
    // The older row takes the previous hop before that row is overwritten; the other order would
    // compare against one hop back.
    std::copy(bandHistory[0], bandHistory[0] + kBandCount, bandHistory[1]);
    std::copy(bands, bands + kBandCount, bandHistory[0]);

    onsets.push_back(static_cast<float>(onset));
    if (onsets.size() > kOnsetHistoryMax) {
        size_t drop = onsets.size() - kOnsetHistoryKept;
        onsets.erase(onsets.begin(), onsets.begin() + static_cast<long>(drop));
        // Keeps the absolute number of the newest onset known after a cut; correctPhase turns that
        // number into stream time.
        droppedOnsets += drop;
    }
}

void BeatTracker::estimateTempo() {
    // Leaving early, here or below for silence or low confidence, keeps the tempo and the lock, so
    // the beat carries on at the last tempo.
    if (onsets.size() < kMinOnsets) return;
    const size_t n = std::min(kTempoWindow, onsets.size());
    const float* o = onsets.data() + (onsets.size() - n);

    // Local mean removal over +-43 values.
    prefixSums.resize(n + 1);
    prefixSums[0] = 0.0;
    for (size_t k = 0; k < n; ++k) prefixSums[k + 1] = prefixSums[k] + o[k];
    windowScratch.resize(n);
    double energy = 0.0;
    for (size_t k = 0; k < n; ++k) {
        size_t lo = k >= 43 ? k - 43 : 0;
        size_t hi = std::min(n - 1, k + 43);
        // The mean of up to 87 values, about half a second, shortened at the window's ends. Only
        // what rises above it counts, which removes slow changes in loudness.
        double mean = (prefixSums[hi + 1] - prefixSums[lo]) / static_cast<double>(hi - lo + 1);
        double p = std::max(0.0, o[k] - mean);
        windowScratch[k] = p;
        energy += p * p;
    }
    if (energy < 1e-9) {
        confidence = 0.0;
        return;
    }

    // Autocorrelation through the power spectrum, unbiased by n / (n - k).
    for (size_t k = 0; k < static_cast<size_t>(kCorrelationSize); ++k) {
        fftIn[k] = {k < n ? static_cast<float>(windowScratch[k]) : 0.0f, 0.0f};
    }
    correlationFft->transform(fftIn.data(), fftOut.data());
    for (size_t k = 0; k < static_cast<size_t>(kCorrelationSize); ++k) fftOut[k] = {std::norm(fftOut[k]), 0.0f};
    correlationInverseFft->transform(fftOut.data(), fftIn.data());
    // Dividing by the value at lag 0 also cancels whatever scale the inverse transform leaves.
    double r0 = fftIn[0].real();
    if (!(r0 > 0.0) || !std::isfinite(r0)) {
        confidence = 0.0;
        return;
    }
    autocorrelation.resize(n);
    for (size_t k = 0; k < n; ++k) {
        // A lag of k has only n - k products to add up; the factor evens that out and is 2 at half
        // the window.
        autocorrelation[k] = (fftIn[k].real() / r0) * static_cast<double>(n) / static_cast<double>(n - k);
    }

    // Harmonic-summed lag scores.
    lagScores.clear();
    // Lags beyond 60 % of the window rest on too few products. With 1378 onsets all four multiples
    // of any lag fit; with 516 the limit is 309.6, so lag 86 uses three and lag 172 only one.
    const double usable = 0.6 * static_cast<double>(n);
    for (size_t i = 0; i < kLagCount; ++i) {
        double lag = kMinLag + kLagStep * static_cast<double>(i);
        double sum = 0.0;
        int terms = 0;
        for (int h = 1; h <= 4 && h * lag < usable; ++h, ++terms) sum += interpolate(autocorrelation, h * lag);
        lagScores.push_back(terms > 0 ? sum / terms : 0.0);
    }
    medianScratch.assign(lagScores.begin(), lagScores.end());
    auto middle = medianScratch.begin() + static_cast<long>(medianScratch.size() / 2);
    std::nth_element(medianScratch.begin(), middle, medianScratch.end());
    double median = *middle;
    double best = *std::max_element(lagScores.begin(), lagScores.end());
    // How far the best lag stands out from the typical one: scores of 0.5 and 0.2 give 0.6, and a
    // flat curve gives 0.
    confidence = std::clamp((best - median) / (std::fabs(best) + 1e-9), 0.0, 1.0);
    if (confidence < kConfidenceNeeded) return;

    smoothWindow(n);

    // The five strongest peaks, equal scores in lag order.
    peakScratch.clear();
    for (size_t i = 1; i + 1 < lagScores.size(); ++i) {
        if (lagScores[i] >= lagScores[i - 1] && lagScores[i] >= lagScores[i + 1] && lagScores[i] > 0.0) {
            peakScratch.push_back(i);
        }
    }
    std::sort(peakScratch.begin(), peakScratch.end(),
              [&](size_t a, size_t b) { return lagScores[a] != lagScores[b] ? lagScores[a] > lagScores[b] : a < b; });
    if (peakScratch.size() > 5) peakScratch.resize(5);

    candidates.clear();
    for (size_t peak : peakScratch) candidates.push_back(refineLag(kMinLag + kLagStep * static_cast<double>(peak), n));
    if (!candidates.empty()) {
        // A peak can sit at a multiple or fraction of the real beat, so related lags of the
        // strongest peak compete as well.
        double first = candidates.front();
        for (double ratio : kTempoRatios) {
            double lag = ratio * first;
            if (lag >= kMinLag && lag <= kMaxLag) candidates.push_back(refineLag(lag, n));
        }
    }
    // Lets the current tempo compete even when it is not among the strongest peaks.
    if (isLocked) candidates.push_back(refineLag(kLagTimesBpm / tempo, n));

    CombResult winner;
    for (double lag : candidates) {
        CombResult result = evaluateComb(lag, n);
        if (result.score > winner.score) winner = result;
    }
    if (winner.score > 0.0) winner = preferDoubleTime(winner, n);
    if (winner.score > 0.0) {
        decideTempo(kLagTimesBpm / winner.lag, winner.score);
        if (isLocked && onsets.size() >= kMinOnsets && confidence >= kConfidenceNeeded) {
            // Evaluated again at `tempo`, which decideTempo may have nudged or left apart from the
            // winner, so the winner's own phase need not fit.
            correctPhase(evaluateComb(kLagTimesBpm / tempo, n).phaseOffset);
        }
    }
}

double BeatTracker::refineLag(double lag, size_t windowLength) const {
    // Looks for the correlation peak near each of the first four multiples of the lag and fits one
    // lag to them by least squares, the sum of h * m over the sum of h * h. Peaks at 86, 172, 258
    // and 345 give 2584 / 30 = 86.13, finer than a whole frame. Relies on the autocorrelation of
    // the latest estimate.
    const std::vector<double>& ac = autocorrelation;
    const long length = static_cast<long>(ac.size());
    double sum = 0.0, weight = 0.0;
    for (int h = 1; h <= 4 && h * lag + 3.0 < 0.6 * static_cast<double>(windowLength); ++h) {
        double target = h * lag;
        long j = std::lround(target);
        for (long k = std::lround(target - 1.5); k <= std::lround(target + 1.5); ++k) {
            if (k > 0 && k + 1 < length &&
                (j < 0 || j >= length || ac[static_cast<size_t>(k)] > ac[static_cast<size_t>(j)]))
                j = k;
        }
        if (j <= 0 || j + 1 >= length) continue;
        double m = static_cast<double>(j);
        double below = ac[static_cast<size_t>(j - 1)], at = ac[static_cast<size_t>(j)],
               above = ac[static_cast<size_t>(j + 1)];
        double curvature = below - 2.0 * at + above;
        // The vertex of a parabola through three points, at most half a frame away; without a
        // downward curve there is no peak to refine.
        if (curvature < 0.0) m += std::clamp((below - above) * 0.5 / curvature, -0.5, 0.5);
        // A peak that implies a lag more than one frame off belongs to something else and is left
        // out. If none qualifies, the lag is returned unchanged.
        if (std::fabs(m / h - lag) <= 1.0) {
            sum += h * m;
            weight += h * h;
        }
    }
    return weight > 0.0 ? sum / weight : lag;
}

void BeatTracker::smoothWindow(size_t n) {
    // A Gaussian with a deviation of 1.5 frames, so a beat slightly off the comb's grid still
    // counts.
    static const double kTaps[9] = {std::exp(-0.5 * (16.0 / 2.25)),
                                    std::exp(-0.5 * (9.0 / 2.25)),
                                    std::exp(-0.5 * (4.0 / 2.25)),
                                    std::exp(-0.5 * (1.0 / 2.25)),
                                    1.0,
                                    std::exp(-0.5 * (1.0 / 2.25)),
                                    std::exp(-0.5 * (4.0 / 2.25)),
                                    std::exp(-0.5 * (9.0 / 2.25)),
                                    std::exp(-0.5 * (16.0 / 2.25))};
    const float* o = onsets.data() + (onsets.size() - n);
    smoothed.resize(n);
    double total = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double sum = 0.0, weights = 0.0;
        for (int j = -4; j <= 4; ++j) {
            long at = static_cast<long>(i) + j;
            if (at < 0 || at >= static_cast<long>(n)) continue;
            sum += o[at] * kTaps[j + 4];
            weights += kTaps[j + 4];
        }
        // Dividing by the weights actually used keeps the window's ends from sagging.
        smoothed[i] = static_cast<float>(sum / weights);
        total += smoothed[i];
    }
    // The mean level makes comb scores comparable between quiet and busy passages; the small
    // addend avoids a division by zero.
    normaliser = (n > 0 ? total / static_cast<double>(n) : 0.0) + 1e-9;
}

BeatTracker::CombResult BeatTracker::evaluateComb(double lag, size_t n) {
    // Lays teeth one lag apart back from the newest onset, tries each offset within one lag and
    // returns the best. The resulting phase is the distance in onset frames from the newest onset
    // back to the latest beat.
    const double last = static_cast<double>(n) - 1.0;
    auto value = [&](double t) -> double {
        // The upper bound keeps the read of the next element inside the window; teeth before its
        // start add nothing.
        if (t < 0.0 || t >= last) return 0.0;
        size_t i = static_cast<size_t>(t);
        double f = t - static_cast<double>(i);
        return smoothed[i] + f * (smoothed[i + 1] - smoothed[i]);
    };
    const int beats = std::max(2, static_cast<int>(last / lag));
    auto comb = [&](double phase) {
        double sum = 0.0, weight = 1.0;
        // Each older beat weighs 0.85 of the next newer one, so a beat ten back counts about 0.2
        // and recent playing decides.
        for (int i = 0; i < beats; ++i, weight *= kCombWeight) sum += weight * value(last - phase - i * lag);
        return sum;
    };

    combScratch.clear();
    size_t bestIndex = 0;
    for (double phase = 0.0; phase < lag; phase += 0.5) {
        combScratch.push_back(comb(phase));
        if (combScratch.back() > combScratch[bestIndex]) bestIndex = combScratch.size() - 1;
    }
    double phase = 0.5 * static_cast<double>(bestIndex);
    if (bestIndex > 0 && bestIndex + 1 < combScratch.size()) {
        double before = combScratch[bestIndex - 1], at = combScratch[bestIndex], after = combScratch[bestIndex + 1];
        double curvature = before - 2.0 * at + after;
        // The correction is in units of scan steps, hence the final factor of a half frame.
        if (curvature < 0.0) phase += std::clamp((before - after) * 0.5 / curvature, -0.5, 0.5) * 0.5;
    }

    double weightSum = 0.0, weight = 1.0;
    for (int i = 0; i < beats; ++i, weight *= kCombWeight) weightSum += weight;
    double bpm = kLagTimesBpm / lag;
    // Distance from 120 BPM in octaves: 120 BPM has a prior of 1, and 60 or 240 BPM about 0.54.
    double z = std::log2(bpm / kPriorCentreBpm) / kPriorOctaves;
    double prior = std::exp(-0.5 * z * z);
    if (hintTempo > 0.0) {
        // A tempo within 4 % of the hint gets the full prior, and one at a related ratio is cut to
        // 0.3 of its own. With a hint of 120, 60 BPM falls from 0.54 to 0.16.
        if (std::fabs(bpm / hintTempo - 1.0) < 0.04) {
            prior = 1.0;
        } else {
            for (double ratio : kTempoRatios) {
                if (std::fabs(bpm / (hintTempo * ratio) - 1.0) < 0.04) {
                    prior *= 0.3;
                    break;
                }
            }
        }
    }
    return {lag, comb(phase) / weightSum / normaliser * prior, phase, prior};
}

// The prior centred on 120 BPM favours the slower of two tempos an octave apart whenever the comb
// finds both equally strong, which for a steady beat above ~170 BPM means locking at half tempo.
// Equal evidence at half the lag means every beat of the faster grid is really there: take it.
// A tapped hint decides octaves itself, so this stays out of its way.
BeatTracker::CombResult BeatTracker::preferDoubleTime(const CombResult& winner, size_t n) {
    // Half the lag must stay in the search range, so a winner above 100 BPM is kept as it is.
    if (hintTempo > 0.0 || winner.lag / 2.0 < kMinLag) return winner;
    CombResult faster = evaluateComb(refineLag(winner.lag / 2.0, n), n);
    if (std::fabs(faster.lag * 2.0 / winner.lag - 1.0) > 0.04) return winner;
    // Dividing the prior out compares the onset evidence alone.
    double rawFaster = faster.score / faster.prior, rawWinner = winner.score / winner.prior;
    return rawFaster >= kDoubleTimeEvidence * rawWinner ? faster : winner;
}

void BeatTracker::decideTempo(double estimate, double score) {
    if (!isLocked) {
        // Locking takes three estimates in a row within 2 % of the running average: 120, 121 and
        // 120.5 lock at 120.5. One that disagrees starts the count afresh.
        if (lockCandidate > 0.0 && std::fabs(estimate / lockCandidate - 1.0) < 0.02) {
            ++lockCount;
            lockCandidate = (lockCandidate + estimate) / 2.0;
            if (lockCount >= 3) {
                tempo = lockCandidate;
                isLocked = true;
                isPhaseResetPending = true;
                switchCandidate = 0.0;
                switchCount = 0;
            }
        } else {
            lockCandidate = estimate;
            lockCount = 1;
        }
        return;
    }
    if (std::fabs(estimate / tempo - 1.0) < 0.04) {
        // A small difference is followed by a fifth on a ratio scale, so an estimate of 122 moves
        // 120 to about 120.4 and jitter is damped.
        tempo *= std::pow(estimate / tempo, 0.2);
        switchCandidate = 0.0;
        switchCount = 0;
        return;
    }
    size_t n = smoothed.size();
    // A different tempo must beat the current one's score on the same window by 20 %, in eight
    // successive comparisons that agree within 3 %. This keeps a brief fill or break from changing
    // the tempo.
    double needed = 1.2 * evaluateComb(refineLag(kLagTimesBpm / tempo, n), n).score;
    if (score < needed) {
        switchCandidate = 0.0;
        switchCount = 0;
        return;
    }
    if (switchCandidate > 0.0 && std::fabs(estimate / switchCandidate - 1.0) < 0.03) {
        ++switchCount;
        switchCandidate = (switchCandidate + estimate) / 2.0;
        if (switchCount >= 8) {
            tempo = switchCandidate;
            isPhaseResetPending = true;
            // Once the music has clearly left the hinted tempo, the hint must go, or its prior
            // would keep pulling back and its phase limit would still apply.
            if (hintTempo > 0.0 && std::fabs(tempo / hintTempo - 1.0) > 0.04) hintTempo = 0.0;
            switchCandidate = 0.0;
            switchCount = 0;
        }
    } else {
        switchCandidate = estimate;
        switchCount = 1;
    }
}

void BeatTracker::correctPhase(double phaseOffset) {
    // Stream time of the latest beat the comb found. With the beat at 9.85 s, stream time 10.0 s
    // and 120 BPM, the wanted fraction is 0.3; a phase of 20.2 then has an error of 0.1 and moves
    // to 20.25.
    double anchor = static_cast<double>(droppedOnsets + onsets.size() - 1) * kHopSize / kAnalysisRateHz +
                    kBeatTimeOffsetSeconds - phaseOffset / kOnsetRateHz;
    double u = (streamTime - anchor) / (60.0 / tempo);
    double fraction = u - std::floor(u);
    // Takes the shorter way round: from phase 0.95 to fraction 0.05 is +0.1, not -0.9.
    double d = wrapHalf(fraction - (beatPhase - std::floor(beatPhase)));

    if (hintTempo > 0.0) {
        // While a hint holds, corrections add up to at most 0.35 beat either way, so the onsets
        // cannot drag the beat over to the off-beat of what was tapped.
        double offset = std::clamp(hintPhaseOffset + kPhaseGain * d, -kHintOffsetLimit, kHintOffsetLimit);
        movePhase(beatPhase + offset - hintPhaseOffset);
        hintPhaseOffset = offset;
        // Shrinks only the remembered offset, not the phase, so room for further correction slowly
        // returns while the beat fits.
        if (std::fabs(d) < 0.1) hintPhaseOffset *= kHintOffsetDecay;
        return;
    }
    if (isPhaseResetPending) {
        // After a new lock or a tempo switch the old phase means nothing, so it jumps at once
        // instead of closing in by halves.
        snapPhase(fraction);
        isPhaseResetPending = false;
        phaseErrorCount = 0;
        return;
    }
    // An error above a quarter beat is the comb settling on an off-beat for a moment (syncopated
    // and swung music has strong ones): followed, each would pull the beat a quarter beat away and
    // fire it off the beat. Only an error that lasts is believed, by the snap.
    if (std::fabs(d) > kPhaseErrorBeats) {
        // Counts checks in a row, since any smaller error clears it; 21 of them take roughly 0.7
        // s.
        if (++phaseErrorCount >= kHardResetChecks) {
            snapPhase(fraction);
            isPhaseResetPending = false;
            phaseErrorCount = 0;
        }
        return;
    }
    phaseErrorCount = 0;
    movePhase(beatPhase + kPhaseGain * d);
}

void BeatTracker::snapPhase(double fraction) {
    // Picks the position with this fraction nearest to the current phase: from 7.9 with fraction
    // 0.1 it goes on to 8.1. From 8.1 with fraction 0.9 the nearest is 7.9, behind the beat, so it
    // stops at 8.
    double b = std::floor(beatPhase) + fraction;
    if (beatPhase - 0.5 > b) b += 1.0;
    if (b > beatPhase + 0.5) b -= 1.0;
    movePhase(std::max(b, std::floor(beatPhase - 1e-9)));
}

// A correction may move the phase back within the beat, never back across a beat already
// counted: it stops on that beat, and the next checks take up the rest once time has moved on.
// Otherwise the beat would be crossed, counted and pulsed a second time a few ms later.
void BeatTracker::movePhase(double phase) {
    beatPhase = std::max(phase, countedBeat);
}

// Every beat crossed since the last one counted, whether time or a correction forward crossed it.
void BeatTracker::advancePhase(double t0, double t1) {
    beatPhase += (t1 - t0) * tempo / 60.0;
    double reached = std::floor(beatPhase);
    if (reached > countedBeat) {
        // Adds several beats when a long block crosses more than one. Unlike the phase and
        // countedBeat, beatCount is not cleared by reset, so readers do not see it fall back.
        beatCount += static_cast<uint64_t>(reached - countedBeat);
        countedBeat = reached;
    }
}

void BeatTracker::publish() {
    int64_t now = clock();
    // The same instant goes into the snapshot's timestamp, and applyPendingHint measures a hinted
    // beat from it, so the phase and its time belong together.
    lastProcessTimeNs = now;
    std::lock_guard lock(snapshotMutex);
    published.bpm = tempo;
    published.confidence = confidence;
    published.locked = isLocked;
    published.phase = beatPhase - std::floor(beatPhase);
    published.streamTime = streamTime;
    published.beatCount = beatCount;
    published.timestamp = now;
}
