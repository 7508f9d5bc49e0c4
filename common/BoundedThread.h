#pragma once
// A piece of work on a thread of its own that its starter waits for a bounded time and may leave
// behind: for calls that can block inside something nothing interrupts (a file on a share that
// stopped answering, a sound server that stopped answering, an engine step that hangs).
//
// Who owns what: the work owns everything it uses. It captures by value or by shared pointer,
// never a reference to its starter's state, because a thread left behind runs on after its starter
// has gone on (and possibly after the program began to end). The work's callable is destroyed on
// its own thread before the thread counts as ended, so what it held is released there, whether or
// not anybody still waits.
//
// Header-only: the bridge (Qt side) uses it too, and the engine library exports no C++ symbols.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

class BoundedThread {
public:
    using Clock = std::chrono::steady_clock;

    // Starts `work` on a new thread named `name` (at most 15 characters). Null, with the system's
    // reason in `error`, when no thread can be started (the process's thread limit).
    static std::unique_ptr<BoundedThread> start(const char* name, std::function<void()> work, std::string& error) {
        std::unique_ptr<BoundedThread> handle(new BoundedThread);
        try {
            handle->thread =
                std::thread([state = handle->state, name = std::string(name), work = std::move(work)]() mutable {
                    pthread_setname_np(pthread_self(), name.c_str());
                    work();
                    work = nullptr;  // what the work held is released here, before it counts as ended
                    std::lock_guard lock(state->mutex);
                    state->isEnded = true;
                    state->ended.notify_all();
                });
        } catch (const std::system_error& e) {
            error = e.what();
            return nullptr;
        }
        return handle;
    }

    // The same, but where no thread can be had the work runs here instead, once `refused` has been
    // told why: null then, with the work done. For work that must happen, late or not.
    static std::unique_ptr<BoundedThread> startOrRunHere(const char* name, std::function<void()> work,
                                                         const std::function<void(const std::string&)>& refused) {
        // Shared with the thread, so that the work is still here when no thread starts.
        auto shared = std::make_shared<std::function<void()>>(std::move(work));
        std::string error;
        std::unique_ptr<BoundedThread> thread = start(
            name,
            [shared] {
                (*shared)();
                *shared = nullptr;  // released on its own thread, as start() does
            },
            error);
        if (thread) return thread;
        refused(error);
        (*shared)();
        return nullptr;
    }

    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;

    // Joins a thread that has ended; one still running is left to end on its own.
    ~BoundedThread() {
        if (!thread.joinable()) return;
        if (hasEnded())
            thread.join();
        else
            thread.detach();
    }

    // Waits until the work ends or `deadline` passes; true when it ended.
    bool waitUntil(Clock::time_point deadline) {
        return waitUntil([deadline] { return deadline; });
    }
    bool waitFor(Clock::duration wait) { return waitUntil(Clock::now() + wait); }
    // The same with a deadline that may move: it is asked again whenever `wake` is called.
    template <class Deadline>
    bool waitUntil(Deadline deadline) {
        std::unique_lock lock(state->mutex);
        while (!state->isEnded) {
            const Clock::time_point until = deadline();
            if (Clock::now() >= until) return false;
            state->ended.wait_until(lock, until);
        }
        return true;
    }

    bool hasEnded() const {
        std::lock_guard lock(state->mutex);
        return state->isEnded;
    }

    // Any thread: makes the waiters ask their deadline again.
    void wake() {
        { std::lock_guard lock(state->mutex); }
        state->ended.notify_all();
    }

private:
    BoundedThread() = default;

    // Shared with the thread, which may outlive this handle.
    struct State {
        mutable std::mutex mutex;
        std::condition_variable ended;
        bool isEnded = false;  // guarded by mutex
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    std::thread thread;
};
