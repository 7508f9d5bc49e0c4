#pragma once
// When each of the engine's frame steps began and ended, and how long before it began the machine
// kept the engine thread from running: its run-queue delay since the step before ended, from
// /proc/thread-self/schedstat, and the time the processor it slept on was taken from the machine
// (ProcessorStalls). A step late by no more than that was held back by a busy machine, not by the
// pacer. The run-queue delay also holds the yields the thread chose in the last 2 ms before a
// deadline, so it excuses at most that much more than the kernel cost.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <sched.h>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/halcyra_engine.h"
#include "engine/runtime/EngineLoop.h"
#include "tests/support/Lateness.h"
#include "tests/support/ProcessorStalls.h"

namespace halcyra::test {

class StepTimes {
public:
    struct Step {
        double startMs;  // the steady clock in milliseconds, as the step clock read it to begin the step
        double endMs;
        double heldMs;  // what the machine held the thread between the step before's end and this start
        double sleptFromMs;  // the step before's end
        int sleptOn;  // the processor the thread waited on after the step before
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
        std::vector<Step> copy;
        {
            std::lock_guard lock(mutex);
            copy = steps;
        }
        for (Step& step : copy) {
            const double gap = step.startMs - step.sleptFromMs;
            step.heldMs += std::clamp(stalls.lostMs(step.sleptOn, step.sleptFromMs, step.startMs), 0.0,
                                      std::max(0.0, gap - step.heldMs));
        }
        return copy;
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return steps.size();
    }

    // Where on a grid of `periodMs` the deadlines of runs of steps lie (0 <= phase < periodMs): the
    // grid on which they were least late beyond what held them back. A step never starts before its
    // deadline and starts on it unless something held it, so the engine's own grid is among the
    // candidates: each step's start, and that start less what held it. A pacer that drifts off every
    // grid is late on each of them.
    static double gridPhase(const std::vector<std::vector<Step>>& runs, double periodMs) {
        double best = 0.0, leastLate = INFINITY;
        for (const std::vector<Step>& run : runs) {
            for (const Step& candidate : run) {
                for (double deadline : {candidate.startMs, candidate.startMs - candidate.heldMs}) {
                    const double phase = std::fmod(std::fmod(deadline, periodMs) + periodMs, periodMs);
                    const double late = unexcusedMs(runs, phase, periodMs);
                    if (late < leastLate) leastLate = late, best = phase;
                }
            }
        }
        return best;
    }
    static double gridPhase(const std::vector<Step>& steps, double periodMs) {
        return gridPhase(std::vector<std::vector<Step>>{steps}, periodMs);
    }
    // How long after its deadline on that grid a step started; a start a hair before a deadline (the
    // clock's rounding) counts as on it.
    static double lateness(double startMs, double phase, double periodMs) {
        constexpr double kRoundingMs = 0.05;
        return std::fmod(std::fmod(startMs - phase + kRoundingMs, periodMs) + periodMs, periodMs) - kRoundingMs;
    }

    // How much later than that grid's deadlines the steps started beyond what held them back: what
    // the machine held the thread since the step before ended, and the step before running past the
    // deadline. A missed deadline counts its period as late. A pacer that runs slow drifts off the
    // grid and is late by half a period a step on average.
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
    // Of runs of steps parted by stalls, each run's first step following its stall off the grid.
    static double unexcusedMs(const std::vector<std::vector<Step>>& runs, double phase, double periodMs) {
        double sum = 0.0;
        for (const std::vector<Step>& run : runs) sum += unexcusedMs(run, phase, periodMs);
        return sum;
    }

private:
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
            steps.push_back({startMs, now, startDelayMs - endDelayMs, endMs, endCpu});
        }
        hasEnded = true;
        endDelayMs = delayMs;
        endMs = now;
        endCpu = sched_getcpu();
    }

    // Engine thread only.
    static inline double startMs = 0.0, startDelayMs = 0.0, endDelayMs = 0.0, endMs = 0.0;
    static inline int endCpu = -1;
    static inline bool hasEnded = false;
    // Guarded by mutex.
    static inline std::mutex mutex;
    static inline std::vector<Step> steps;
    ProcessorStalls stalls;
};

}  // namespace halcyra::test
