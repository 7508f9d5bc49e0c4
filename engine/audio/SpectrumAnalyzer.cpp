/*
 * Turns one frame of samples into a windowed FFT magnitude spectrum and derives an RMS and mel
 * bands on request. processFrame fills the raw frame and the magnitudes; rootMeanSquare reads the
 * former and melSpectrum the latter, so both describe the last processed frame. setFrameSize
 * clears these and rebuilds window, plan and filter bank together, since their lengths must agree.
 */
#include "engine/audio/SpectrumAnalyzer.h"

#include <cmath>
#include <numbers>

SpectrumAnalyzer::SpectrumAnalyzer(int frameSize, int samplingFrequencyHz)
    : frameSizeN(0), samplingFrequencyHz(samplingFrequencyHz), melBank(frameSize, samplingFrequencyHz) {
    setFrameSize(frameSize);
    melBands.assign(MelFilterBank::kBandCount, 0.0f);
}

void SpectrumAnalyzer::setFrameSize(int n) {
    // At least 2, because the window divides by size - 1: n = 1 becomes 2 and the divisor is 1.
    frameSizeN = n > 1 ? n : 2;
    size_t size = static_cast<size_t>(frameSizeN);
    frame.assign(size, 0.0f);
    real.assign(size, 0.0f);
    imaginary.assign(size, 0.0f);
    magnitude.assign(size / 2, 0.0f);
    // Symmetric Hann window.
    hannWindow.resize(size);
    for (size_t i = 0; i < size; ++i) {
        hannWindow[i] = static_cast<float>(
            (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size - 1))) / 2.0);
    }
    plan = std::make_unique<FftPlan>(frameSizeN, false);
    fftInput.assign(size, {});
    fftOutput.assign(size, {});
    melBank.setFrameSize(frameSizeN);
}

void SpectrumAnalyzer::setSamplingFrequency(int rateHz) {
    samplingFrequencyHz = rateHz;
    melBank.setSamplingFrequency(rateHz);
}

void SpectrumAnalyzer::processFrame(const float* samples) {
    size_t size = frame.size();
    for (size_t i = 0; i < size; ++i) {
        frame[i] = samples[i];
        fftInput[i] = {samples[i] * hannWindow[i], 0.0f};
    }
    plan->transform(fftInput.data(), fftOutput.data());
    for (size_t i = 0; i < size; ++i) {
        real[i] = fftOutput[i].real();
        imaginary[i] = fftOutput[i].imag();
    }
    // Real input gives a mirrored spectrum, so the lower half is enough: 1024 samples yield bins 0
    // .. 511, without the Nyquist bin.
    for (size_t k = 0; k < magnitude.size(); ++k)
        magnitude[k] = std::sqrt(real[k] * real[k] + imaginary[k] * imaginary[k]);
}

float SpectrumAnalyzer::rootMeanSquare() const {
    // Sums the samples as they came in, before the window, whose taper would lower the level.
    double sum = 0.0;
    for (float x : frame) sum += static_cast<double>(x) * x;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(frame.size())));
}

const std::vector<float>& SpectrumAnalyzer::melSpectrum() {
    melBank.computeBands(magnitude, melBands);
    return melBands;
}
