/*
 * Holds one KissFFT plan, allocated in the constructor, used by transform and freed in the
 * destructor.
 */
#include "engine/audio/FftPlan.h"

#include <kiss_fft.h>

#include <new>

// transform reinterprets the caller's arrays without copying, so both complex types need the same
// size.
static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>), "kiss_fft_cpx must match std::complex<float>");

FftPlan::FftPlan(int pointCount, bool isInverse)
    : pointCount(pointCount), plan(kiss_fft_alloc(pointCount, isInverse ? 1 : 0, nullptr, nullptr)) {
    if (!plan) throw std::bad_alloc();
}

FftPlan::~FftPlan() {
    kiss_fft_free(plan);
}

void FftPlan::transform(const std::complex<float>* in, std::complex<float>* out) const {
    kiss_fft(plan, reinterpret_cast<const kiss_fft_cpx*>(in), reinterpret_cast<kiss_fft_cpx*>(out));
}
