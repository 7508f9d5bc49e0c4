#pragma once
// An n-point complex FFT plan (KissFFT, no scaling), built once and reused without allocating.
#include <complex>

struct kiss_fft_state;

class FftPlan {
public:
    FftPlan(int pointCount, bool isInverse);
    ~FftPlan();
    FftPlan(const FftPlan&) = delete;
    FftPlan& operator=(const FftPlan&) = delete;

    int size() const { return pointCount; }
    // out = FFT(in), both pointCount values; in and out must not overlap.
    void transform(const std::complex<float>* in, std::complex<float>* out) const;

private:
    int pointCount;
    kiss_fft_state* plan;
};
