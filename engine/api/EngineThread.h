#pragma once
// The engine thread's procedure and the hand-over of flat-interface calls to it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/runtime/EngineLoop.h"
#include "engine/kit/ofLog.h"

// True from hlc_engine_start until hlc_engine_stop or until the engine thread ends.
extern std::atomic<bool> engineRunning;

bool isEngineThread();
void engineThreadMain();
// Starts the engine thread unless it runs; returns once the thread is in its loop. False, with a
// log line, when set-up has not succeeded, the previous thread has not ended, another thread holds
// the engine's context, or the system refused a thread.
bool startEngineThread();
// Clears the running flag and, unless called on the engine thread, waits (at most
// `stopWaitLimit`) until the thread has left; the calling thread then owns the engine's context.
void stopEngineThread();
// Releases the engine's context when the calling thread holds it and the engine is not running.
void releaseEngineContext();
extern std::chrono::milliseconds stopWaitLimit;
// Calls the registered graph-changed callback, if any; entries call it after a graph edit returns.
void notifyGraphChanged();

namespace detail {
void logTaskException(std::exception_ptr error);

// The inline road of a handed-over call (engine not running, caller not the engine thread). It
// holds the lock that serialises inline work with start and stop, so inline work never runs beside
// a frame step, and makes the engine's context current for the call when no other thread owns it.
class InlineRoad {
public:
    InlineRoad();
    ~InlineRoad();
    InlineRoad(const InlineRoad&) = delete;
    InlineRoad& operator=(const InlineRoad&) = delete;
    // The engine started meanwhile: hand the call over instead.
    bool engineStarted() const { return started; }
    // The call may run here; false (after one log line) when another thread owns the context.
    bool ready() const { return contextReady; }

private:
    std::unique_lock<std::recursive_mutex> lock;
    bool started = false;
    bool contextReady = false;
    bool borrowed = false;
};

// One handed-over call. The task and the waiting caller both hold it, so either may leave first.
template <class R>
struct HandOver {
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;    // the engine thread has begun the call
    bool abandoned = false;  // the caller gave up before it began: never run it
    bool finished = false;
    std::optional<R> result;
    std::exception_ptr error;
};

// Milliseconds the calling thread has waited for handed-over calls (hlc_debug_thread_waited_ms).
inline thread_local double threadWaitedMs = 0.0;
// Adds the time from its making to its end to threadWaitedMs.
struct WaitClock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~WaitClock() {
        threadWaitedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

template <class R, class F>
R runGuarded(F& call) {
    try {
        if constexpr (std::is_void_v<R>) {
            call();
            return;
        } else {
            return call();
        }
    } catch (...) {
        logTaskException(std::current_exception());
        if constexpr (!std::is_void_v<R>) return R{};
    }
}
}  // namespace detail

// Runs `call` on the engine thread at the start of its next frame step and returns its result.
// On the engine thread, or while the engine is not running, it runs at once (see InlineRoad). An exception from
// the call is logged ("engine task threw: ...") and the empty result R{} is returned. If the engine
// stops or dies before running the call, the caller gets R{} instead of waiting for ever.
template <class F>
auto runOnEngineThread(F call) -> decltype(call()) {
    using R = decltype(call());
    if (isEngineThread()) return detail::runGuarded<R>(call);
    if (!engineRunning.load()) {
        detail::InlineRoad road;
        if (!road.engineStarted()) {
            if (road.ready()) return detail::runGuarded<R>(call);
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
    }

    using Value = std::conditional_t<std::is_void_v<R>, bool, R>;
    detail::WaitClock waiting;
    auto state = std::make_shared<detail::HandOver<Value>>();
    EngineLoop::instance().enqueue([state, call]() mutable {
        {
            std::lock_guard lock(state->mutex);
            if (state->abandoned) return;
            state->started = true;
        }
        std::optional<Value> result;
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<R>) {
                call();
                result = true;
            } else {
                result = call();
            }
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(state->mutex);
        state->result = std::move(result);
        state->error = error;
        state->finished = true;
        state->done.notify_all();
    });

    std::unique_lock lock(state->mutex);
    while (!state->finished) {
        if (!state->started && !engineRunning.load()) {
            state->abandoned = true;
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        // Wake now and then to notice an engine that stopped or died meanwhile.
        state->done.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (state->error) {
        detail::logTaskException(state->error);
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    if constexpr (!std::is_void_v<R>) return std::move(*state->result);
}

// Queues `call` for the engine thread and returns at once; it keeps its place among the calls queued
// or handed over before and after it. A non-empty `latestWins` key names what the call sets (one
// parameter's value, one clip's position): a queued call is skipped when a later one with the same
// key follows it with only other keyed calls between, so a knob dragged faster than the engine steps
// costs one write per step and ends on its last value, while a read or edit queued between two
// values still finds the first. On the engine thread, or while the engine is not running, it runs
// at once as runOnEngineThread does. Calls still queued when the engine stops run before it ends.
// An exception from the call is logged.
void postToEngineThread(std::function<void()> call, std::string latestWins = {});
// Calls posted so far, and of them the ones the engine thread has run or skipped (in order, so all
// calls up to that number are done). Equal while nothing posted waits.
uint64_t postedCallCount();
uint64_t settledCallCount();
