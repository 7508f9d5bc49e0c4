#pragma once
// Turning a knob's float into an int, a count or a list index. The value may come from a file, an
// entry, a driver or a MIDI message and be NaN, infinite or far outside the knob's range; a plain
// cast of such a float is undefined (on x86 it gives INT_MIN) and an index made from it reads out
// of bounds. Every such conversion in the effects and sources goes through these two.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// `x` truncated toward zero and clamped to [lo, hi]; NaN gives `fallback` (clamped as well).
inline int32_t clampedInt(double x, int32_t lo, int32_t hi, int32_t fallback = 0) {
    if (hi < lo) hi = lo;
    if (std::isnan(x)) return std::clamp(fallback, lo, hi);
    return static_cast<int32_t>(std::clamp(std::trunc(x), static_cast<double>(lo), static_cast<double>(hi)));
}

// The entry of a list of `count` that `x` names (truncated toward zero), or -1 when it names none:
// NaN, infinite, negative or past the end.
inline int32_t indexIn(double x, size_t count) {
    if (!std::isfinite(x) || x < 0.0 || x >= static_cast<double>(count)) return -1;
    return static_cast<int32_t>(x);
}
