#pragma once
// The steady clock of the audio analysis, replaceable per object so tests can feed sound
// offline while controlling what the analysis believes the time to be.
#include <chrono>
#include <cstdint>
#include <functional>

// Steady-clock nanoseconds.
using SteadyClock = std::function<int64_t()>;

inline int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
