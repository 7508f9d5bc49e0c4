#pragma once
// Triangular mel-spaced filters over a magnitude spectrum.
#include <cstddef>
#include <vector>

class MelFilterBank {
public:
    static constexpr int kBandCount = 13;

    MelFilterBank(int frameSize, int samplingFrequencyHz);

    // Each recomputes the weights; not on the sample thread while it analyses.
    void setFrameSize(int frameSize);
    void setSamplingFrequency(int samplingFrequencyHz);

    // The kBandCount + 2 edge bins of the filters (band b spans edges b .. b + 2).
    const std::vector<int>& edgeBins() const { return edges; }
    // Weight of spectrum bin k in band b.
    float weight(int band, int bin) const { return weights[static_cast<std::size_t>(band * spectrumSize + bin)]; }

    // Energy per band: sum of magnitude squared times weight. Fills `bands` (kBandCount values,
    // resized only when its size differs); an empty magnitude spectrum gives zeros.
    void computeBands(const std::vector<float>& magnitude, std::vector<float>& bands) const;

private:
    void rebuild();

    int frameSize;
    int samplingFrequencyHz;
    int spectrumSize = 0;
    std::vector<int> edges;
    std::vector<float> weights;  // kBandCount rows of spectrumSize values
};
