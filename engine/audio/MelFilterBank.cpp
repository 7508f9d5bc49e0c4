/*
 * Turns a magnitude spectrum into band energies through overlapping triangular filters spaced
 * evenly in mel. The constructor and both setters rebuild the edges and the weight table, so
 * computeBands only has to sum.
 */
#include "engine/audio/MelFilterBank.h"

#include <algorithm>
#include <cmath>

MelFilterBank::MelFilterBank(int frameSize, int samplingFrequencyHz)
    : frameSize(frameSize), samplingFrequencyHz(samplingFrequencyHz) {
    rebuild();
}

void MelFilterBank::setFrameSize(int size) {
    frameSize = size;
    rebuild();
}

void MelFilterBank::setSamplingFrequency(int rateHz) {
    samplingFrequencyHz = rateHz;
    rebuild();
}

void MelFilterBank::rebuild() {
    spectrumSize = std::max(frameSize / 2, 0);
    int nyquistHz = std::max(samplingFrequencyHz / 2, 0);
    // The mel bounds are integers; the product is rounded to single precision before flooring.
    int maxMel = static_cast<int>(std::floor(static_cast<float>(1127.0 * std::log(1.0 + nyquistHz / 700.0))));
    int minMel = 0;
    edges.assign(kBandCount + 2, 0);
    for (int j = 0; j < kBandCount + 2; ++j) {
        int mel = minMel + j * (maxMel - minMel) / (kBandCount + 1);
        double frequencyRatio = std::exp(mel * std::log(2.428571428571429) / 1000.0);
        // Converts mel back to Hz, scales it to bins and rounds to the nearest. At 44100 Hz and
        // frame size 512, maxMel is 3923, about 22042 Hz, so the last edge is bin 256.
        double bin = nyquistHz > 0 ? (frequencyRatio - 1.0) / nyquistHz * (spectrumSize * 700.0) + 0.5 : 0.0;
        edges[static_cast<size_t>(j)] = static_cast<int>(std::floor(bin));
    }
    weights.assign(static_cast<size_t>(kBandCount * spectrumSize), 0.0f);
    for (int b = 0; b < kBandCount; ++b) {
        int lo = edges[static_cast<size_t>(b)];
        int centre = edges[static_cast<size_t>(b + 1)];
        int hi = edges[static_cast<size_t>(b + 2)];
        for (int k = std::max(lo, 0); k < std::min(hi, spectrumSize); ++k) {
            // Edges 10, 14, 20 give bin 12 a weight of 2/4, bin 14 a weight of 6/6 and bin 17 a
            // weight of 3/6. Coinciding edges never divide by zero, because the loop bounds leave
            // the branch with zero width unreached.
            float w = k < centre ? static_cast<float>(k - lo) / static_cast<float>(centre - lo)
                                 : static_cast<float>(hi - k) / static_cast<float>(hi - centre);
            weights[static_cast<size_t>(b * spectrumSize + k)] = w;
        }
    }
}

void MelFilterBank::computeBands(const std::vector<float>& magnitude, std::vector<float>& bands) const {
    if (bands.size() != kBandCount) bands.resize(kBandCount);
    size_t bins = std::min(magnitude.size(), static_cast<size_t>(spectrumSize));
    for (int b = 0; b < kBandCount; ++b) {
        const float* row = weights.data() + static_cast<size_t>(b * spectrumSize);
        double sum = 0.0;
        // Sums power, not magnitude: a magnitude of 2 under weight 0.5 adds 2.
        for (size_t k = 0; k < bins; ++k) sum += static_cast<double>(magnitude[k] * magnitude[k] * row[k]);
        bands[static_cast<size_t>(b)] = static_cast<float>(sum);
    }
}
