#pragma once
// Runs an action on a thread of its own once a time limit has passed, unless stopped first: a test
// that freezes a service thaws it this way, so a call that waits for the service ends (and the test
// says so) instead of hanging.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace halcyra::test {

class LateAction {
public:
    LateAction(std::chrono::milliseconds limit, std::function<void()> action)
        : thread([this, limit, action = std::move(action)] {
              std::unique_lock lock(mutex);
              if (stopped.wait_for(lock, limit, [this] { return isStopped; })) return;
              hasRun = true;
              lock.unlock();
              action();
          }) {}
    ~LateAction() { stop(); }
    LateAction(const LateAction&) = delete;
    LateAction& operator=(const LateAction&) = delete;

    // Stops the wait; true when the action had to run.
    bool stop() {
        {
            std::lock_guard lock(mutex);
            isStopped = true;
        }
        stopped.notify_all();
        if (thread.joinable()) thread.join();
        std::lock_guard lock(mutex);
        return hasRun;
    }

private:
    std::mutex mutex;
    std::condition_variable stopped;
    bool isStopped = false;  // guarded by mutex
    bool hasRun = false;     // guarded by mutex
    std::thread thread;      // last: it starts once the members above exist
};

}  // namespace halcyra::test
