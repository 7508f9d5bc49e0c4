#include "engine/sources/ClipWorker.h"

#include <deque>
#include <functional>
#include <pthread.h>
#include <thread>

namespace {
struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;  // guarded by mutex
    bool stopping = false;                   // guarded by mutex
    bool isHoldingOpens = false;             // guarded by mutex
    std::thread thread;
    // Serialises finish() with the start of a new thread.
    std::mutex lifeMutex;

    ~Worker() { stopAndJoin(); }

    void run() {
        pthread_setname_np(pthread_self(), "hlc-clipwork");
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty()) return;  // stopping, and nothing left to close
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    void post(std::function<void()> job) {
        std::lock_guard life(lifeMutex);
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        if (!thread.joinable()) thread = std::thread([this] { run(); });
        wake.notify_all();
    }

    void stopAndJoin() {
        std::lock_guard life(lifeMutex);
        {
            std::lock_guard lock(mutex);
            stopping = true;
            isHoldingOpens = false;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
        std::lock_guard lock(mutex);
        stopping = false;
    }

    // The worker waits here before an open while a test holds opens; a stop lets it through.
    void waitWhileHeld() {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return !isHoldingOpens || stopping; });
    }
};

Worker& worker() {
    static Worker instance;
    return instance;
}
}  // namespace

bool ClipOpening::isFinished() {
    std::lock_guard lock(mutex);
    return isDone;
}

void ClipOpening::waitUntilFinished() {
    std::unique_lock lock(mutex);
    finished.wait(lock, [this] { return isDone || isAbandoned; });
}

std::unique_ptr<halcyra::IOSurfaceVideoPlayer> ClipOpening::take() {
    std::lock_guard lock(mutex);
    return std::move(player);
}

void ClipOpening::abandon() {
    std::unique_ptr<halcyra::IOSurfaceVideoPlayer> unwanted;
    {
        std::lock_guard lock(mutex);
        isAbandoned = true;
        unwanted = std::move(player);
    }
    finished.notify_all();
    if (unwanted) ClipWorker::close(std::move(unwanted));
}

void ClipOpening::finish(std::unique_ptr<halcyra::IOSurfaceVideoPlayer> opened) {
    {
        std::lock_guard lock(mutex);
        isDone = true;
        if (!isAbandoned) player = std::move(opened);
    }
    finished.notify_all();
    // Abandoned: closed right here, on the worker. A player never drawn has no texture.
}

std::shared_ptr<ClipOpening> ClipWorker::open(const std::string& path) {
    auto opening = std::make_shared<ClipOpening>(path);
    worker().post([opening] {
        worker().waitWhileHeld();
        bool abandoned;
        {
            std::lock_guard lock(opening->mutex);
            abandoned = opening->isAbandoned;
        }
        if (abandoned) return opening->finish(nullptr);
        auto player = std::make_unique<halcyra::IOSurfaceVideoPlayer>();
        if (!player->open(opening->path)) player.reset();
        opening->finish(std::move(player));
    });
    return opening;
}

void ClipWorker::close(std::unique_ptr<halcyra::IOSurfaceVideoPlayer> player) {
    if (!player) return;
    // std::function needs a copyable callable.
    std::shared_ptr<halcyra::IOSurfaceVideoPlayer> closing(std::move(player));
    worker().post([closing] { closing->close(); });
}

void ClipWorker::finish() {
    worker().stopAndJoin();
}

void ClipWorker::holdOpens(bool hold) {
    {
        std::lock_guard lock(worker().mutex);
        worker().isHoldingOpens = hold;
    }
    worker().wake.notify_all();
}
