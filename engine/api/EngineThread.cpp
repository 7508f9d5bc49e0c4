#include "engine/api/EngineThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unordered_map>

#include "engine/runtime/ConfigService.h"
#include "engine/platform/ThreadName.h"
#include "engine/platform/ThreadPriority.h"

std::atomic<int32_t> targetFrameRate{60};
std::atomic<bool> engineRunning{false};

std::chrono::milliseconds stopWaitLimit{3000};

namespace {
// Written by the engine thread before its first step; atomic so other threads may compare at once.
std::atomic<std::thread::id> engineThreadId{};

// Serialises start, stop and inline work: inline work never runs beside a frame step, and start
// and stop never move the context while inline work uses it.
std::recursive_mutex lifecycleMutex;
std::thread* engineThread = nullptr;   // guarded by lifecycleMutex; never destroyed at exit
std::atomic<bool> hasEnteredLoop{false};

// Set by the engine thread as the very last thing it does; stop waits for it with a bound.
std::mutex endMutex;
std::condition_variable endSignal;
bool threadEnded = true;

void signalThreadEnded() {
    std::lock_guard lock(endMutex);
    threadEnded = true;
    endSignal.notify_all();
}

bool waitForThreadEnd(std::chrono::milliseconds limit) {
    std::unique_lock lock(endMutex);
    return endSignal.wait_for(lock, limit, [] { return threadEnded; });
}

// Collects an engine thread that has ended; false while it still runs.
bool collectEndedThread() {
    if (!engineThread) return true;
    {
        std::lock_guard lock(endMutex);
        if (!threadEnded) return false;
    }
    if (engineThread->joinable()) engineThread->join();
    delete engineThread;
    engineThread = nullptr;
    return true;
}

// Posted calls. Lock order: postMutex, then the engine loop's task queue (a number is given and the
// call queued under one lock, so numbers follow the queue's order).
std::mutex postMutex;
// Calls with a key queued back to back form a run. Anything else queued between (a read, an edit, a
// call without a key) may look at what the calls before it set, so it ends the run: a call gives way
// only to a later call of its key in its own run.
std::unordered_map<std::string, std::shared_ptr<std::atomic<bool>>> newestInRun;  // key -> its "given way" flag
uint64_t lastKeyedTask = 0;  // the engine loop's number of the last call with a key
std::atomic<uint64_t> postedCalls{0};
std::atomic<uint64_t> settledCalls{0};
}  // namespace

void postToEngineThread(std::function<void()> call, std::string latestWins) {
    if (isEngineThread() || !engineRunning.load()) {
        runOnEngineThread(std::move(call));
        return;
    }
    std::lock_guard lock(postMutex);
    const uint64_t number = postedCalls.load() + 1;
    auto givenWay = std::make_shared<std::atomic<bool>>(false);
    const uint64_t task = EngineLoop::instance().enqueue([number, givenWay, call = std::move(call)] {
        if (!givenWay->load()) detail::runGuarded<void>(call);
        settledCalls.store(number);
    });
    if (latestWins.empty() || task != lastKeyedTask + 1) newestInRun.clear();
    if (!latestWins.empty()) {
        std::shared_ptr<std::atomic<bool>>& newest = newestInRun[latestWins];
        if (newest) newest->store(true);  // harmless when that call has run already
        newest = givenWay;
        lastKeyedTask = task;
    }
    postedCalls.store(number);
}

uint64_t postedCallCount() { return postedCalls.load(); }
uint64_t settledCallCount() { return settledCalls.load(); }

std::atomic<uint32_t> engineNativeThreadId{0};

bool isEngineThread() { return engineThreadId.load() == std::this_thread::get_id(); }

detail::InlineRoad::InlineRoad() : lock(lifecycleMutex) {
    if (engineRunning.load()) {
        started = true;
        lock.unlock();
        return;
    }
    EngineLoop& loop = EngineLoop::instance();
    if (!loop.setUp && loop.setUpFailed.load()) {
        ofLogError("Bridge") << "the engine's set-up failed (no OpenGL context); call skipped";
        return;
    }
    if (!loop.setUp) {
        contextReady = true;  // nothing was set up: there is no context to hold
        return;
    }
    if (loop.isContextCurrent()) {
        contextReady = true;
        return;
    }
    bool ownedHere = loop.contextOwnedHere();
    if (loop.makeContextCurrent()) {
        contextReady = true;
        borrowed = !ownedHere;
        return;
    }
    ofLogError("Bridge") << "the engine is stopped and its OpenGL context belongs to another thread; "
                            "call skipped";
}

detail::InlineRoad::~InlineRoad() {
    if (borrowed) EngineLoop::instance().releaseContext();
}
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
    // Ahead of the machine's other work, as a show wants: a busy machine costs other programs time
    // before it costs frames.
    requestEngineThreadPriority();
    engineThreadId = std::this_thread::get_id();
    engineNativeThreadId = static_cast<uint32_t>(syscall(SYS_gettid));

    EngineLoop& loop = EngineLoop::instance();
    bool haveContext = loop.makeContextCurrent();
    if (!haveContext) {
        ofLogError("EngineLoop") << "The engine thread cannot make the OpenGL context current; stopping";
        engineRunning.exchange(false);
    }
    hasEnteredLoop = true;
    try {
        StepPacer pacer(Clock::now());
        while (engineRunning.load()) {
            const Clock::duration period = StepPacer::periodOf(targetFrameRate.load());
            const Clock::time_point deadline = pacer.next(Clock::now(), period);
            loop.update();
            // Wait to about 2 ms before the deadline, then yield: sleeping the whole way would
            // overshoot by the scheduler's slack, a pure spin would starve small machines. Calls
            // handed over meanwhile run at once, so a reading interface waits for the engine's
            // idle time, not for the next frame step.
            const auto wakeBy = deadline - std::chrono::microseconds(2000);
            while (Clock::now() < wakeBy && engineRunning.load())
                if (loop.waitForTasks(wakeBy)) loop.runTasksBetweenSteps();
            while (Clock::now() < deadline) std::this_thread::yield();
        }
        // Calls queued without a wait land before the engine counts as stopped: a read after the
        // stop finds what was set before it.
        if (haveContext) loop.runTasks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "HLC: engine thread exception: %s\n", e.what());
        std::fflush(stderr);
    } catch (...) {
        std::fprintf(stderr, "HLC: engine thread unknown exception\n");
        std::fflush(stderr);
    }
    // The saves the last frame steps queued are on disk before the engine counts as stopped, so a
    // program that ends after the stop never cuts a write short.
    ConfigService::getService()->waitForSaves();
    // Hand the context back before anyone may run inline work: the thread that stops takes it.
    if (haveContext) loop.releaseContext();
    engineRunning.exchange(false);
    engineThreadId = std::thread::id();
    signalThreadEnded();
}

bool startEngineThread() {
    std::lock_guard lock(lifecycleMutex);
    if (engineRunning.load()) return true;
    EngineLoop& loop = EngineLoop::instance();
    if (!loop.setUp) {
        ofLogError("EngineLoop") << "Cannot start the engine: its set-up has not succeeded";
        return false;
    }
    if (!collectEndedThread()) {
        ofLogError("EngineLoop") << "Cannot start the engine: the previous engine thread is still finishing";
        return false;
    }
    if (loop.contextOwnedElsewhere()) {
        ofLogError("EngineLoop") << "Cannot start the engine: its OpenGL context is current on another thread";
        return false;
    }
    loop.releaseContext();
    hasEnteredLoop = false;
    {
        std::lock_guard endLock(endMutex);
        threadEnded = false;
    }
    engineRunning.exchange(true);
    try {
        engineThread = new std::thread(engineThreadMain);
    } catch (const std::exception& e) {
        engineRunning.exchange(false);
        signalThreadEnded();
        loop.makeContextCurrent();
        ofLogError("EngineLoop") << "Failed to start the engine thread: " << e.what();
        return false;
    }
    // Running is reported once the thread runs: calls made after this are served by it.
    while (!hasEnteredLoop.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return engineRunning.load();
}

void releaseEngineContext() {
    std::lock_guard lock(lifecycleMutex);
    if (engineRunning.load()) return;
    EngineLoop::instance().releaseContext();
}

void stopEngineThread() {
    // A stop from a task on the engine thread cannot wait for itself: the thread leaves after this
    // step and the next start collects it.
    if (isEngineThread()) {
        engineRunning.exchange(false);
        return;
    }
    std::lock_guard lock(lifecycleMutex);
    engineRunning.exchange(false);
    if (engineThread && !waitForThreadEnd(stopWaitLimit)) {
        ofLogWarning("EngineLoop") << "The engine thread did not stop within " << stopWaitLimit.count()
                                   << " ms; it finishes its frame step on its own";
        return;
    }
    collectEndedThread();
    // The context comes to the thread that stopped, unless another thread already holds it.
    EngineLoop& loop = EngineLoop::instance();
    if (loop.setUp && !loop.contextOwnedElsewhere()) loop.makeContextCurrent();
}
