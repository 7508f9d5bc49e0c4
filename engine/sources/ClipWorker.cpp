#include "engine/sources/ClipWorker.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "engine/kit/ofLog.h"
#include "engine/platform/ThreadName.h"

namespace {
using Clock = std::chrono::steady_clock;

// How long the queue waits for one open or close before it goes on without it. A clip's own waits
// end when it is removed or closed, or after ClipInput's deadline; a file on a share that stopped
// answering holds its thread inside the kernel, where nothing reaches it.
constexpr auto kStepWait = std::chrono::seconds(2);
// How long the shutdown waits for the clips still opening or closing.
constexpr auto kFinishWait = std::chrono::milliseconds(1500);

// One open or close, on a thread of its own ("hlc-clipstep") so that the queue can leave it behind.
struct Step {
    explicit Step(std::string what) : what(std::move(what)) {}
    const std::string what;  // "opening <path>" or "closing <path>", for the line when it is left

    std::mutex mutex;
    std::condition_variable ended;  // also woken when the shutdown shortens the wait
    bool isEnded = false;           // guarded by mutex
    std::thread thread;             // joined, or detached when left at the shutdown

    // Waits until the step ends or `deadline()` passes (asked again at every wake-up); true when
    // it ended.
    template <class Deadline>
    bool waitUntil(Deadline deadline) {
        std::unique_lock lock(mutex);
        while (!isEnded) {
            const Clock::time_point until = deadline();
            if (Clock::now() >= until) return false;
            ended.wait_until(lock, until);
        }
        return true;
    }
    void wake() {
        { std::lock_guard lock(mutex); }
        ended.notify_all();
    }
};

struct Job {
    std::function<void()> work;
    std::string what;
};

// The queue and its thread. Lock order: lifeMutex, then mutex, then a step's mutex.
struct Worker {
    std::mutex lifeMutex;  // serialises the thread's start with its join
    std::thread thread;    // guarded by lifeMutex

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;                      // guarded by mutex
    bool isStopping = false;                   // guarded by mutex
    std::shared_ptr<Step> current;             // guarded by mutex: the step the queue waits for
    std::vector<std::shared_ptr<Step>> apart;  // guarded by mutex: steps the queue went on without
    // The shutdown's limit for every wait; kNoFinish otherwise.
    static constexpr Clock::rep kNoFinish = Clock::time_point::max().time_since_epoch().count();
    std::atomic<Clock::rep> finishBy{kNoFinish};

    ~Worker() { stopAndJoin(); }

    Clock::time_point finishDeadline() const { return Clock::time_point(Clock::duration(finishBy.load())); }

    void run() {
        setCurrentThreadName("hlc-clipwork");
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return isStopping || !jobs.empty(); });
            if (jobs.empty()) return;  // stopping, and everything asked for is done or left
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            runStep(std::move(job));
            lock.lock();
        }
    }

    void runStep(Job job) {
        auto step = std::make_shared<Step>(std::move(job.what));
        step->thread = std::thread([step, work = std::move(job.work)]() mutable {
            setCurrentThreadName("hlc-clipstep");
            work();
            work = nullptr;  // a player it held is closed here, before the step counts as ended
            // Each step's thread may have drawn on an allocator arena of its own, which would keep
            // the freed frames: resident memory then grows step after step.
            malloc_trim(0);
            std::lock_guard lock(step->mutex);
            step->isEnded = true;
            step->ended.notify_all();
        });
        {
            std::lock_guard lock(mutex);
            current = step;
        }
        const Clock::time_point stepDeadline = Clock::now() + kStepWait;
        const bool hasEnded = step->waitUntil([&] { return std::min(stepDeadline, finishDeadline()); });
        std::vector<std::shared_ptr<Step>> ended;
        {
            std::lock_guard lock(mutex);
            current.reset();
            if (!hasEnded) apart.push_back(step);
            auto isEnded = [](const std::shared_ptr<Step>& left) {
                std::lock_guard stepLock(left->mutex);
                return left->isEnded;
            };
            auto endedFrom = std::stable_partition(apart.begin(), apart.end(), [&](auto& s) { return !isEnded(s); });
            ended.assign(std::make_move_iterator(endedFrom), std::make_move_iterator(apart.end()));
            apart.erase(endedFrom, apart.end());
        }
        if (hasEnded) {
            step->thread.join();
        } else if (finishBy == kNoFinish) {  // the shutdown tells of the steps it leaves itself
            ofLogNotice("ClipWorker") << step->what << " takes longer than "
                                      << std::chrono::duration_cast<std::chrono::seconds>(kStepWait).count()
                                      << " s: the other clips go on without waiting for it";
        }
        for (const std::shared_ptr<Step>& left : ended) left->thread.join();
    }

    void post(Job job) {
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
        const Clock::time_point deadline = Clock::now() + kFinishWait;
        std::shared_ptr<Step> waitedFor;
        {
            std::lock_guard lock(mutex);
            isStopping = true;
            finishBy = deadline.time_since_epoch().count();
            waitedFor = current;
        }
        wake.notify_one();
        if (waitedFor) waitedFor->wake();  // its wait now ends at the shutdown's limit
        if (thread.joinable()) thread.join();
        std::vector<std::shared_ptr<Step>> left;
        {
            std::lock_guard lock(mutex);
            left.swap(apart);
            isStopping = false;
            finishBy = kNoFinish;
        }
        for (const std::shared_ptr<Step>& step : left) {
            if (step->waitUntil([&] { return deadline; })) {
                step->thread.join();
            } else {
                ofLogWarning("ClipWorker") << "gave up " << step->what << ": its thread is left behind";
                step->thread.detach();  // it holds what it needs; the program may end under it
            }
        }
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
        if (opening) opening->cancel();
        unwanted = std::move(player);
    }
    ClipWorker::close(std::move(unwanted));
}

// The longest an open waits for the clip's first frames: a clip that is slower to start (a pipe
// whose writer waits) is handed over without them.
constexpr double kPrerollSeconds = 1.0;

void ClipOpening::run() {
    auto opened = std::make_unique<halcyra::IOSurfaceVideoPlayer>();
    {
        std::lock_guard lock(mutex);
        if (isAbandoned) {
            isDone = true;
            return;
        }
        opening = opened.get();
    }
    bool isOpen = false;
    try {
        isOpen = opened->open(path);
        if (isOpen) opened->preroll(kPrerollSeconds);
    } catch (const std::exception& e) {  // the system refused a thread
        ofLogError("ClipWorker") << "can't start the threads of " << path << ": " << e.what();
        isOpen = false;
    }
    {
        std::lock_guard lock(mutex);
        opening = nullptr;  // from here `abandon` no longer reaches the player
        isDone = true;
        if (isOpen && !isAbandoned) player = std::move(opened);
    }
    // Not open, or abandoned meanwhile: closed here, outside the lock. It never had a texture.
    opened.reset();
}

std::shared_ptr<ClipOpening> ClipWorker::open(const std::string& path) {
    auto opening = std::make_shared<ClipOpening>(path);
    worker().post(Job{[opening] { opening->run(); }, "opening " + path});
    return opening;
}

std::shared_ptr<ClipOpening> ClipWorker::openHere(const std::string& path) {
    auto opening = std::make_shared<ClipOpening>(path);
    opening->run();
    return opening;
}

void ClipWorker::close(std::unique_ptr<halcyra::IOSurfaceVideoPlayer> player) {
    if (!player) return;
    player->cancel();  // its threads stop waiting on the file now, not when the queue reaches it
    std::string what = "closing " + player->getPath();
    // std::function needs a copyable callable.
    std::shared_ptr<halcyra::IOSurfaceVideoPlayer> closing(std::move(player));
    worker().post(Job{[closing] { closing->close(); }, std::move(what)});
}

void ClipWorker::finish() { worker().stopAndJoin(); }
