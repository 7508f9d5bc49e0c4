#pragma once
// Magnitude spectrum, RMS and mel bands of one frame of mono samples (Hann window).
#include <complex>
#include <memory>
#include <vector>

#include "engine/audio/FftPlan.h"
#include "engine/audio/MelFilterBank.h"

class SpectrumAnalyzer {
public:
    SpectrumAnalyzer(int frameSize, int samplingFrequencyHz);

    // Re-dimensioning allocates: call when a stream (re)starts, not while it delivers samples.
    void setFrameSize(int frameSize);
    void setSamplingFrequency(int samplingFrequencyHz);

    int frameSize() const { return frameSizeN; }
    int samplingFrequency() const { return samplingFrequencyHz; }

    // Takes exactly frameSize() samples as the current frame and computes its spectrum.
    void processFrame(const float* samples);
    // sqrt(sum x^2 / N) over the current frame.
    float rootMeanSquare() const;
    // The mel filter bank's band energies of the current magnitude spectrum.
    const std::vector<float>& melSpectrum();

    // N/2 magnitudes, bin k at k * fs / N Hz; not normalised by N.
    const std::vector<float>& magnitudeSpectrum() const { return magnitude; }
    const std::vector<float>& window() const { return hannWindow; }
    const std::vector<float>& currentFrame() const { return frame; }
    const MelFilterBank& melFilterBank() const { return melBank; }

private:
    int frameSizeN;
    int samplingFrequencyHz;
    std::vector<float> hannWindow;
    std::vector<float> frame;
    std::unique_ptr<FftPlan> plan;
    std::vector<std::complex<float>> fftInput;
    std::vector<std::complex<float>> fftOutput;
    std::vector<float> real;
    std::vector<float> imaginary;
    std::vector<float> magnitude;
    MelFilterBank melBank;
    std::vector<float> melBands;
};
