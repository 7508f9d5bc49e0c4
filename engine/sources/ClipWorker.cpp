#include "engine/sources/ClipWorker.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/kit/ofLog.h"
#include "common/BoundedThread.h"
#include "engine/platform/ThreadName.h"
#include "engine/sources/ClipInput.h"

namespace {
using Clock = std::chrono::steady_clock;

// How long the queue waits for one open or close before it goes on without it. A clip's own waits
// end when it is removed or closed, or after ClipInput's deadline; a file on a share that stopped
// answering holds its thread inside the kernel, where nothing reaches it.
constexpr auto kStepWait = std::chrono::seconds(2);
// How long the shutdown waits for a clip still opening or closing once no other has ended: the
// steps it starts together share the machine, so one counts its wait from the last to end before it.
constexpr auto kFinishWait = std::chrono::milliseconds(1500);
// The longest the shutdown waits for them all: steps that keep ending just within kFinishWait of
// each other (clips the kernel lets go one by one) would otherwise hold the quit for as long as
// they last.
constexpr auto kFinishLimit = std::chrono::milliseconds(5000);

struct Job {
    std::function<void()> work;
    std::string what;  // "opening <path>" or "closing <path>", for the line when it is left
    // For work that may wait without end (an open: a pipe's writer, a share that stopped
    // answering): ends it unopened when no thread of its own can be had. Null for a close, whose
    // waits end once its player is cancelled: it runs on whatever thread there is.
    std::function<void()> refuse;
};

// When the last step ended, shared with the steps' threads, which may outlive the worker.
using LastEnd = std::shared_ptr<std::atomic<Clock::rep>>;

// One open or close on a thread of its own ("hlc-clipstep"), so that the queue can leave it behind.
struct Step {
    std::string what;
    std::unique_ptr<BoundedThread> thread;  // joined when it goes, or left to end on its own
};

// Starts the job on a thread of its own; null when there is none (the process's thread limit): a
// close then ran on the calling thread, an open was refused. One line either way.
std::unique_ptr<Step> startStep(Job job, const LastEnd& lastEnd) {
    auto work = std::make_shared<std::function<void()>>(std::move(job.work));
    std::string refusal;
    auto thread = BoundedThread::start(
        "hlc-clipstep",
        [work, lastEnd] {
            (*work)();
            *work = nullptr;  // a player it held is closed here, before the step counts as ended
            lastEnd->store(Clock::now().time_since_epoch().count());
        },
        refusal);
    if (thread) return std::make_unique<Step>(Step{std::move(job.what), std::move(thread)});
    if (job.refuse) {
        ofLogWarning("ClipWorker") << "no thread for " << job.what << " (" << refusal << "): not opened";
        job.refuse();
    } else {
        ofLogWarning("ClipWorker") << "no thread for " << job.what << " (" << refusal << "): it runs on the clip worker";
        (*work)();
    }
    return nullptr;
}

// The queue and its thread. Lock order: lifeMutex, then mutex, then a step's own.
struct Worker {
    std::mutex lifeMutex;  // serialises the thread's start with its join
    std::thread thread;    // guarded by lifeMutex

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;                      // guarded by mutex
    bool isStopping = false;                   // guarded by mutex
    Step* current = nullptr;                   // guarded by mutex: the step the queue waits for
    std::vector<std::unique_ptr<Step>> apart;  // guarded by mutex: steps the queue went on without
    // Set by the shutdown: the queue waits for no step any more, so that a step that does not end
    // keeps no other clip from its open or close.
    std::atomic<bool> isFinishing{false};
    const LastEnd lastEnd = std::make_shared<std::atomic<Clock::rep>>(0);

    ~Worker() { stopAndJoin(); }

    void run() {
        setCurrentThreadName("hlc-clipwork");
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return isStopping || !jobs.empty(); });
            if (jobs.empty()) return;  // stopping, and everything asked for is started or done
            if (isStopping) {
                // Everything still queued starts at once; the shutdown waits for all of it together.
                std::deque<Job> queued;
                queued.swap(jobs);
                lock.unlock();
                for (Job& job : queued) setApart(startStep(std::move(job), lastEnd));
                lock.lock();
                continue;
            }
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            runStep(std::move(job));
            lock.lock();
            // The steps' threads drew on allocator arenas of their own, which keep the freed frames
            // until trimmed: resident memory would grow clip after clip. One trim once the queue is
            // empty, not one per step: a trim takes every arena's lock in turn, so trims side by
            // side wait on each other and hold up every allocation meanwhile. None at the quit.
            if (jobs.empty() && !isStopping) {
                lock.unlock();
                malloc_trim(0);
                lock.lock();
            }
        }
    }

    void setApart(std::unique_ptr<Step> step) {
        if (!step) return;
        std::lock_guard lock(mutex);
        apart.push_back(std::move(step));
    }

    void runStep(Job job) {
        std::unique_ptr<Step> step = startStep(std::move(job), lastEnd);
        if (!step) return;
        {
            std::lock_guard lock(mutex);
            current = step.get();
        }
        const Clock::time_point deadline = Clock::now() + kStepWait;
        const bool hasEnded =
            step->thread->waitUntil([&] { return isFinishing ? Clock::time_point::min() : deadline; });
        if (!hasEnded && !isFinishing)  // the shutdown tells of the steps it leaves itself
            ofLogNotice("ClipWorker") << step->what << " takes longer than "
                                      << std::chrono::duration_cast<std::chrono::seconds>(kStepWait).count()
                                      << " s: the other clips go on without waiting for it";
        std::vector<std::unique_ptr<Step>> ended;  // joined as they go, outside the lock
        std::lock_guard lock(mutex);
        current = nullptr;
        if (hasEnded)
            ended.push_back(std::move(step));
        else
            apart.push_back(std::move(step));
        auto endedFrom = std::stable_partition(
            apart.begin(), apart.end(), [](const std::unique_ptr<Step>& left) { return !left->thread->hasEnded(); });
        ended.insert(ended.end(), std::make_move_iterator(endedFrom), std::make_move_iterator(apart.end()));
        apart.erase(endedFrom, apart.end());
    }

    void post(Job job) {
        std::deque<Job> refused;
        std::string refusal;
        {
            std::lock_guard life(lifeMutex);
            {
                std::lock_guard lock(mutex);
                jobs.push_back(std::move(job));
            }
            if (!thread.joinable()) {
                try {
                    thread = std::thread([this] { run(); });
                } catch (const std::system_error& e) {  // the process's thread limit
                    refusal = e.what();
                    std::lock_guard lock(mutex);
                    refused.swap(jobs);
                }
            }
        }
        wake.notify_one();
        // The caller is often the engine thread: an open, which may wait without end, is refused;
        // a close runs here.
        for (Job& queued : refused) {
            ofLogWarning("ClipWorker") << "no clip worker (" << refusal << "): " << queued.what
                                       << (queued.refuse ? " refused" : " here");
            if (queued.refuse)
                queued.refuse();
            else
                queued.work();
        }
    }

    void stopAndJoin() {
        std::lock_guard life(lifeMutex);
        {
            std::lock_guard lock(mutex);
            isStopping = true;
            isFinishing = true;
            if (current) current->thread->wake();  // its wait ends now: it is waited for below
        }
        wake.notify_one();
        if (thread.joinable()) thread.join();
        std::vector<std::unique_ptr<Step>> left;
        {
            std::lock_guard lock(mutex);
            left.swap(apart);
            isStopping = false;
            isFinishing = false;
        }
        // Every step has started: each may take kFinishWait from when it started or the last other
        // step ended, whichever is later, and all of them together kFinishLimit.
        const Clock::time_point started = Clock::now();
        const auto deadline = [&] {
            return std::min(std::max(started, Clock::time_point(Clock::duration(lastEnd->load()))) + kFinishWait,
                            started + kFinishLimit);
        };
        for (const std::unique_ptr<Step>& step : left)
            if (!step->thread->waitUntil(deadline))  // its thread holds what it needs; the program may end under it
                ofLogWarning("ClipWorker") << "gave up " << step->what << ": its thread is left behind";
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

bool ClipOpening::waitFinished(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return finished.wait_for(lock, limit, [this] { return isDone; });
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

void ClipOpening::refuse() {
    std::lock_guard lock(mutex);
    isDone = true;
    finished.notify_all();
}

void ClipOpening::run() {
    auto opened = std::make_unique<halcyra::IOSurfaceVideoPlayer>();
    {
        std::lock_guard lock(mutex);
        if (isAbandoned) {
            isDone = true;
            finished.notify_all();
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
        finished.notify_all();
    }
    // Not open, or abandoned meanwhile: closed here, outside the lock. It never had a texture.
    opened.reset();
}

std::shared_ptr<ClipOpening> ClipWorker::open(const std::string& path) {
    auto opening = std::make_shared<ClipOpening>(path);
    worker().post(Job{[opening] { opening->run(); }, "opening " + path, [opening] { opening->refuse(); }});
    return opening;
}

std::shared_ptr<ClipOpening> ClipWorker::openHere(const std::string& path) {
    if (halcyra::isNamedPipe(path)) {
        std::shared_ptr<ClipOpening> opening = open(path);
        opening->waitFinished(std::chrono::milliseconds(static_cast<int>(halcyra::kClipAnswerSeconds * 1000)));
        return opening;
    }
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
    worker().post(Job{[closing] { closing->close(); }, std::move(what), nullptr});
}

void ClipWorker::finish() { worker().stopAndJoin(); }
