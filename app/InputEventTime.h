#pragma once
// When an input event happened, on the steady clock the engine's tap tempo reads. A tap is timed by
// its event, not by the moment the GUI thread gets to it: on a busy machine the handling lags by
// varying amounts, and a tempo is made of the intervals between taps.
//
// The window system stamps each event in 32-bit milliseconds. A local X server (Xorg, Xvfb) stamps
// with the monotonic clock that std::chrono::steady_clock reads on Linux, so a stamp a little
// before now (modulo the wrap) is taken as it stands. A stamp from another clock (a remote display)
// is placed by the smallest lag seen so far, renewed whenever an event would otherwise lie in the
// future or more than a minute back; intervals are exact while that lag holds.
//
// Threads: GUI thread only.
#include <QInputEvent>
#include <chrono>
#include <cstdint>

namespace halcyra {

inline double steadySecondsOfEvent(const QInputEvent& event) {
    static bool hasOffset = false;
    static double offsetMs = 0.0;
    constexpr uint32_t kSameClockLagMs = 10000;  // a handling lag beyond this is no lag of ours
    const double nowMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const auto stamp = static_cast<uint32_t>(event.timestamp());
    if (stamp == 0) return nowMs / 1000.0;  // a synthesised event without a time stamp
    const uint32_t lagMs = static_cast<uint32_t>(static_cast<uint64_t>(nowMs)) - stamp;
    if (lagMs < kSameClockLagMs) return (nowMs - lagMs) / 1000.0;
    double atMs = stamp + offsetMs;
    if (!hasOffset || atMs > nowMs || atMs < nowMs - 60000.0) {
        offsetMs = nowMs - stamp;
        hasOffset = true;
        atMs = nowMs;
    }
    return atMs / 1000.0;
}

}  // namespace halcyra
