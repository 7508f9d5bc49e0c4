#pragma once
// When an input event happened, on the steady clock the engine's tap tempo reads. A tap is timed by
// its event, not by the moment the GUI thread gets to it: on a busy machine the handling lags by
// varying amounts, and tempo is made of the intervals between taps.
//
// The window system stamps each event in milliseconds of its own clock (the X server's, which may
// run on another machine and wraps after 49 days). The offset to the steady clock is the smallest
// seen so far, taken when an event would otherwise lie in the future; an event that would lie more
// than a minute back (a wrapped or reset clock) starts a new offset. Equal offsets keep intervals
// exact, so only the first event of a busy stretch can place the tempo's phase a little late.
//
// Threads: GUI thread only.
#include <QInputEvent>
#include <chrono>

namespace halcyra {

inline double steadySecondsOfEvent(const QInputEvent& event) {
    static bool hasOffset = false;
    static double offsetMs = 0.0;
    const double nowMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const double stampMs = static_cast<double>(event.timestamp());
    if (stampMs <= 0.0) return nowMs / 1000.0;  // a synthesised event without a time stamp
    double atMs = stampMs + offsetMs;
    if (!hasOffset || atMs > nowMs || atMs < nowMs - 60000.0) {
        offsetMs = nowMs - stampMs;
        hasOffset = true;
        atMs = nowMs;
    }
    return atMs / 1000.0;
}

}  // namespace halcyra
