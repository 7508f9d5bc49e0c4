#pragma once
// When each of the engine's frame steps began and ended, and how long before it began the kernel
// kept the engine thread waiting for a processor: its run-queue delay since the step before ended,
// from /proc/thread-self/schedstat. A step late by no more than that was held back by a busy
// machine, not by the pacer. That delay also holds the yields the thread chose in the last 2 ms
// before a deadline, so it excuses at most that much more than the kernel cost.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/halcyra_engine.h"
#include "engine/runtime/EngineLoop.h"
#include "tests/support/Lateness.h"

namespace halcyra::test {

class StepTimes {
public:
    struct Step {
        double startMs;  // the steady clock in milliseconds, as the step clock read it to begin the step
        double endMs;
        double heldMs;  // run-queue delay between the step before's end and this step's start
    };

    // Before the engine starts: the step clock is set before its thread runs and read without a lock.
    StepTimes() {
        hasEnded = false;
        EngineLoop::instance().setStepClock(&StepTimes::clock);
        hlc_register_step_ended_callback(&StepTimes::ended);
    }
    // Stops the engine first, so no step reads the clock as it goes.
    ~StepTimes() {
        hlc_engine_stop();
        hlc_register_step_ended_callback(nullptr);
        EngineLoop::instance().setStepClock(nullptr);
    }
    void clear() {
        std::lock_guard lock(mutex);
        steps.clear();
    }
    std::vector<Step> taken() {
        std::lock_guard lock(mutex);
        return steps;
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return steps.size();
    }

    // Where on a grid of `periodMs` the steps' deadlines lie (0 <= phase < periodMs). A step never
    // starts before its deadline and a promptly woken one starts on it, so the grid is the one that
    // makes the steps' summed lateness least: that stays true however many steps the machine held.
    static double gridPhase(const std::vector<Step>& steps, double periodMs) {
        double best = 0.0, leastSum = INFINITY;
        for (const Step& candidate : steps) {
            const double phase = std::fmod(candidate.startMs, periodMs);
            double sum = 0.0;
            for (const Step& step : steps) sum += lateness(step.startMs, phase, periodMs);
            if (sum < leastSum) leastSum = sum, best = phase;
        }
        return best;
    }
    // How long after its deadline on that grid a step started; a start a hair before a deadline (the
    // clock's rounding) counts as on it.
    static double lateness(double startMs, double phase, double periodMs) {
        constexpr double kRoundingMs = 0.05;
        return std::fmod(std::fmod(startMs - phase + kRoundingMs, periodMs) + periodMs, periodMs) - kRoundingMs;
    }

    // How much later than that grid's deadlines the steps started beyond what held them back: the
    // run-queue delay since the step before ended, and the step before running past the deadline. A
    // missed deadline counts its period as late. A pacer that runs slow drifts off the grid and is
    // late by half a period a step on average.
    static double unexcusedMs(const std::vector<Step>& steps, double phase, double periodMs) {
        double sum = 0.0;
        for (size_t i = 1; i < steps.size(); ++i) {
            const Step &before = steps[i - 1], &step = steps[i];
            const double due = before.startMs - lateness(before.startMs, phase, periodMs) + periodMs;
            const double late = step.startMs - due;
            sum += std::max(0.0, late - std::max(0.0, before.endMs - due) - step.heldMs);
        }
        return sum;
    }

private:
    static double steadyMs() {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static double runQueueDelayMs() { return runQueueWaitSeconds() * 1e3; }
    // The engine thread reads the clock with no step running (heartbeat 0) only to begin one, or to
    // run tasks between steps; the last such reading before a step ends is that step's start.
    static double clock() {
        const double now = steadyMs();
        if (isEngineThread() && EngineLoop::instance().heartbeatMs.load() == 0) {
            startMs = now;
            startDelayMs = runQueueDelayMs();
        }
        return now;
    }
    static void ended() {
        const double now = steadyMs();
        const double delayMs = runQueueDelayMs();
        if (hasEnded) {
            std::lock_guard lock(mutex);
            steps.push_back({startMs, now, startDelayMs - endDelayMs});
        }
        hasEnded = true;
        endDelayMs = delayMs;
    }

    // Engine thread only.
    static inline double startMs = 0.0, startDelayMs = 0.0, endDelayMs = 0.0;
    static inline bool hasEnded = false;
    // Guarded by mutex.
    static inline std::mutex mutex;
    static inline std::vector<Step> steps;
};

}  // namespace halcyra::test
