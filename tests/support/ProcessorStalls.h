#pragma once
// Time a processor was taken from this whole machine. A virtual machine's host may stop one of its
// processors for tens of milliseconds when it runs short: a thread asleep on that processor's timer
// then wakes late without having waited in the run queue, so its run-queue delay misses that time.
// One sleeper pinned to each processor wakes every millisecond; what it woke later than that, beyond
// its own run-queue delay, is time its processor was gone.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/Lateness.h"

namespace halcyra::test {

class ProcessorStalls {
public:
    ProcessorStalls() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) sleepers.emplace_back([this, cpu] { watch(cpu); });
    }
    ~ProcessorStalls() {
        running = false;
        for (std::thread& sleeper : sleepers) sleeper.join();
    }
    ProcessorStalls(const ProcessorStalls&) = delete;
    ProcessorStalls& operator=(const ProcessorStalls&) = delete;

    // How much of [fromMs, toMs] (steady clock milliseconds) processor `cpu` was gone.
    double lostMs(int cpu, double fromMs, double toMs) {
        std::lock_guard lock(mutex);
        double sum = 0.0;
        for (const Stall& stall : stalls)
            if (stall.cpu == cpu)
                sum += std::min(stall.lostMs, std::max(0.0, std::min(stall.toMs, toMs) - std::max(stall.fromMs, fromMs)));
        return sum;
    }

private:
    struct Stall {
        int cpu;
        double fromMs, toMs;  // the sleeper's late wake: the processor was gone for lostMs within it
        double lostMs;
    };
    void watch(int cpu) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0) return;
        constexpr double kSleepMs = 1.0, kWakeSlackMs = 0.5;
        while (running.load()) {
            const double before = steadyMs(), queuedBefore = runQueueWaitSeconds();
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(kSleepMs));
            const double after = steadyMs();
            const double lost = (after - before - kSleepMs) - (runQueueWaitSeconds() - queuedBefore) * 1e3;
            if (lost > kWakeSlackMs) {
                std::lock_guard lock(mutex);
                stalls.push_back({cpu, before + kSleepMs, after, lost});
            }
        }
    }

    std::atomic<bool> running{true};
    std::mutex mutex;
    std::vector<Stall> stalls;  // guarded by mutex
    std::vector<std::thread> sleepers;
};

}  // namespace halcyra::test
