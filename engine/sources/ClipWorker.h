#pragma once
// Opens and closes video clips away from the engine thread. Opening a clip reads and probes its
// file and starts its threads; closing joins them: each takes from tens of milliseconds to a
// second, which no engine step may wait for. One worker thread ("hlc-clipwork") does both, in the
// order asked, and starts when first needed. Each open or close runs on a thread of its own
// ("hlc-clipstep"): one that takes longer than 2 s (a file on a share that stopped answering,
// which nothing can interrupt; a pipe whose writer has not come yet) is left to finish on its own,
// with one line, and the queue goes on. Where the system refuses a thread (the worker's or a
// step's), an open, which may wait without end, fails with one line; a close, whose waits end
// once its player is cancelled, runs on the thread there is.
//
// A file source asks for its clip (ClipWorker::open) and takes the player over on the engine thread
// once it is open (ClipOpening::take), when the engine makes its texture; a player it no longer
// wants, its texture already freed on the engine thread, it hands back to be closed
// (ClipWorker::close).
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "engine/sources/IOSurfaceVideoPlayer.h"

// One clip being opened for one file source; the source (engine thread) and the worker share it.
class ClipOpening {
public:
    explicit ClipOpening(std::string path) : path(std::move(path)) {}
    const std::string path;

    // Any thread: the open has ended, successfully or not.
    bool isFinished();
    // Any thread: waits until the open has ended, at most `limit`; true when it has.
    bool waitFinished(std::chrono::milliseconds limit);
    // Once finished: the open player, or null when the clip could not be opened (the player wrote
    // why). The player goes to the first caller.
    std::unique_ptr<halcyra::IOSurfaceVideoPlayer> take();
    // The source no longer wants the clip (it was removed while its clip opened): a player already
    // open goes to be closed; an open under way is cut short (its file waits end) and what it
    // opened is closed.
    void abandon();

private:
    friend class ClipWorker;
    // Opens the clip on the calling thread and records the outcome.
    void run();
    // Ends the open without a clip: no thread could be had for it.
    void refuse();

    // Lock order: mutex before the player's own.
    std::mutex mutex;
    std::condition_variable finished;                        // notified as isDone is set
    bool isDone = false;                                     // guarded by mutex
    bool isAbandoned = false;                                // guarded by mutex
    halcyra::IOSurfaceVideoPlayer* opening = nullptr;        // guarded by mutex: the player `run` opens
    std::unique_ptr<halcyra::IOSurfaceVideoPlayer> player;  // guarded by mutex
};

class ClipWorker {
public:
    // Any thread: queues the opening of `path`.
    static std::shared_ptr<ClipOpening> open(const std::string& path);
    // Opens `path` on the calling thread, which must not be the engine thread: for a caller that
    // waits for the clip anyway. Finished when it returns, but for a named pipe: its writer may come
    // late, and only a removal may end that wait, so a pipe opens on the worker, and the caller
    // waits for it at most 5 s before it goes on with the open still under way.
    static std::shared_ptr<ClipOpening> openHere(const std::string& path);
    // Any thread: queues the closing of a player whose texture is already freed; its file waits
    // end at once.
    static void close(std::unique_ptr<halcyra::IOSurfaceVideoPlayer> player);
    // Starts every open and close queued at once, each on its own thread, and waits for all of them
    // together (the engine's shutdown, once the sources have handed their players back): each 1.5 s
    // at most from when it started or the last other step ended, whichever is later, as steps
    // started together share the machine, and 5 s at most for them all. A step still running then
    // is left to its thread, with one warning line naming its file, and holds no other clip from
    // closing. Joins the worker. A later open or close starts the worker again.
    static void finish();
};
