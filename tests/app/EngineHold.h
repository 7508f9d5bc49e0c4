#pragma once
// Holds every engine step for a while, as a slow show on a busy machine does: the engine then makes
// about 1000 / (stallMs + its own step) frames a second. For the tests and benchmarks of views that
// must keep up with, or stay independent of, the engine's pace.
#include <QtTest/QTest>

#include <atomic>
#include <thread>

#include "engine/api/halcyra_engine.h"

namespace halcyra::uitest {

class EngineHold {
public:
    // Waits `settleMs` so that the engine's once-a-second rate reports the held pace.
    EngineHold(int stallMs, int settleMs) {
        worker = std::thread([this, stallMs] {
            // One stall per step: the next is queued once the step that ran the last one has begun
            // (a handed-over call returns after the stall queued before it).
            while (!done.load()) {
                hlc_debug_stall_engine(stallMs);
                hlc_is_audio_running();
            }
        });
        QTest::qWait(settleMs);
    }
    ~EngineHold() {
        done.store(true);
        worker.join();
    }
    EngineHold(const EngineHold&) = delete;
    EngineHold& operator=(const EngineHold&) = delete;

private:
    std::atomic<bool> done{false};
    std::thread worker;
};

}  // namespace halcyra::uitest
