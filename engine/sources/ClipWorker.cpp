#include "engine/sources/ClipWorker.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <thread>

#include "engine/kit/ofLog.h"
#include "engine/platform/ThreadName.h"

namespace {
// The queue and its thread. Lock order: lifeMutex before mutex.
struct Worker {
    std::mutex lifeMutex;  // serialises the thread's start with its join
    std::thread thread;    // guarded by lifeMutex

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;  // guarded by mutex
    bool isStopping = false;                 // guarded by mutex

    ~Worker() { stopAndJoin(); }

    void run() {
        setCurrentThreadName("hlc-clipwork");
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return isStopping || !jobs.empty(); });
            if (jobs.empty()) return;  // stopping, and everything asked for is done
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // a player it held is closed here, not under the lock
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
        wake.notify_one();
    }

    void stopAndJoin() {
        std::lock_guard life(lifeMutex);
        {
            std::lock_guard lock(mutex);
            isStopping = true;
        }
        wake.notify_one();
        if (thread.joinable()) thread.join();
        std::lock_guard lock(mutex);
        isStopping = false;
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
    ClipWorker::close(std::move(unwanted));
}

// The longest an open waits for the clip's first frames: a clip that is slower to start (a pipe
// whose writer waits) is handed over without them.
constexpr double kPrerollSeconds = 1.0;

void ClipOpening::run() {
    {
        std::lock_guard lock(mutex);
        if (isAbandoned) {
            isDone = true;
            return;
        }
    }
    auto opened = std::make_unique<halcyra::IOSurfaceVideoPlayer>();
    try {
        if (!opened->open(path))
            opened.reset();
        else
            opened->preroll(kPrerollSeconds);
    } catch (const std::exception& e) {  // the system refused a thread
        ofLogError("ClipWorker") << "can't start the threads of " << path << ": " << e.what();
        opened.reset();
    }
    std::lock_guard lock(mutex);
    isDone = true;
    // Abandoned meanwhile: `opened` is closed right here, after the lock is released. It never had
    // a texture.
    if (!isAbandoned) player = std::move(opened);
}

std::shared_ptr<ClipOpening> ClipWorker::open(const std::string& path) {
    auto opening = std::make_shared<ClipOpening>(path);
    worker().post([opening] { opening->run(); });
    return opening;
}

std::shared_ptr<ClipOpening> ClipWorker::openHere(const std::string& path) {
    auto opening = std::make_shared<ClipOpening>(path);
    opening->run();
    return opening;
}

void ClipWorker::close(std::unique_ptr<halcyra::IOSurfaceVideoPlayer> player) {
    if (!player) return;
    // std::function needs a copyable callable.
    std::shared_ptr<halcyra::IOSurfaceVideoPlayer> closing(std::move(player));
    worker().post([closing] { closing->close(); });
}

void ClipWorker::finish() { worker().stopAndJoin(); }
