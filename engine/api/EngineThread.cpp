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

std::mutex lifecycleMutex;             // serialises start and stop
std::thread* engineThread = nullptr;   // guarded by lifecycleMutex; never destroyed at exit
std::atomic<bool> hasEnteredLoop{false};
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
    hasEnteredLoop = true;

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

bool startEngineThread() {
    std::lock_guard lock(lifecycleMutex);
    if (engineRunning.load()) return true;
    if (engineThread) {
        // The previous thread ended (stopped or died); it has left its loop, so this returns at once.
        if (engineThread->joinable()) engineThread->join();
        delete engineThread;
        engineThread = nullptr;
    }
    EngineLoop::instance().releaseContext();
    hasEnteredLoop = false;
    engineRunning.exchange(true);
    try {
        engineThread = new std::thread(engineThreadMain);
    } catch (const std::exception& e) {
        engineRunning.exchange(false);
        ofLogError("EngineLoop") << "Failed to start the engine thread: " << e.what();
        return false;
    }
    // Running is reported once the thread runs: calls made after this are served by it.
    while (!hasEnteredLoop.load() && engineRunning.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
}

void stopEngineThread() {
    std::lock_guard lock(lifecycleMutex);
    engineRunning.exchange(false);
    // Waits until the thread has finished its frame step and left; a stop from a task on the
    // engine thread cannot wait for itself, and the next start collects that thread.
    if (engineThread && engineThread->joinable() && !isEngineThread()) {
        engineThread->join();
        delete engineThread;
        engineThread = nullptr;
    }
}
