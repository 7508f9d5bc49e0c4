#pragma once
// What a busy machine adds to a wait beyond the wait's own figure: the time the kernel kept a thread
// runnable but off a processor (its run-queue delay, which also counts its yields). A bound on a
// promised wait adds this instead of a margin wide enough for any load.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/api/halcyra_engine.h"

namespace halcyra::test {

// The steady clock in milliseconds, as the engine's step clock reads it.
inline double steadyMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Of a thread of this process; `tid` 0 is the calling thread.
inline double runQueueWaitSeconds(uint32_t tid = 0) {
    std::ifstream stats(tid == 0 ? std::string("/proc/thread-self/schedstat")
                                 : "/proc/self/task/" + std::to_string(tid) + "/schedstat");
    uint64_t runningNs = 0, waitingNs = 0;
    stats >> runningNs >> waitingNs;
    return static_cast<double>(waitingNs) * 1e-9;
}

// Of the engine thread and the calling thread together, since this was made: for a call the caller
// hands to the engine and waits for.
class Lateness {
public:
    Lateness() : engineAt(engineWait()), ownAt(runQueueWaitSeconds()) {}
    double seconds() const { return engineWait() - engineAt + runQueueWaitSeconds() - ownAt; }

private:
    static double engineWait() {
        const uint32_t engine = hlc_engine_native_thread_id();
        return engine != 0 ? runQueueWaitSeconds(engine) : 0.0;
    }
    double engineAt;
    double ownAt;
};

}  // namespace halcyra::test
