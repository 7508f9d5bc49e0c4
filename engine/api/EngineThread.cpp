#include "engine/api/EngineThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/platform/ThreadName.h"

std::atomic<int32_t> targetFrameRate{60};
std::atomic<bool> engineRunning{false};

namespace {
// Written by the engine thread before its first step; atomic so other threads may compare at once.
std::atomic<std::thread::id> engineThreadId{};
}  // namespace

std::atomic<uint32_t> engineNativeThreadId{0};

bool isEngineThread() { return engineThreadId.load() == std::this_thread::get_id(); }

void detail::logTaskException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ofLogError("Bridge") << "engine task threw: " << e.what();
    } catch (...) {
        ofLogError("Bridge") << "engine task threw";
    }
}

void engineThreadMain() {
    using Clock = std::chrono::steady_clock;
    setCurrentThreadName("hlc-engine");
    engineThreadId = std::this_thread::get_id();
    engineNativeThreadId = static_cast<uint32_t>(syscall(SYS_gettid));

    EngineLoop& loop = EngineLoop::instance();
    try {
        loop.makeContextCurrent();
        while (engineRunning.load()) {
            auto start = Clock::now();
            auto period = std::chrono::microseconds(1'000'000 / std::max(targetFrameRate.load(), 1));
            loop.update();
            // Sleep to about 2 ms before the deadline, then yield: sleeping the whole way would
            // overshoot by the scheduler's slack, a pure spin would starve small machines.
            auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
            auto remaining = period - elapsed;
            if (remaining > std::chrono::microseconds(2000))
                std::this_thread::sleep_for(remaining - std::chrono::microseconds(2000));
            while (Clock::now() - start < period) std::this_thread::yield();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "HLC: engine thread exception: %s\n", e.what());
        std::fflush(stderr);
    } catch (...) {
        std::fprintf(stderr, "HLC: engine thread unknown exception\n");
        std::fflush(stderr);
    }
    engineRunning.exchange(false);
    engineThreadId = std::thread::id();
}
