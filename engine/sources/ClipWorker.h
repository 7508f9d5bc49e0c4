#pragma once
// Opens and closes video clips away from the engine thread. Opening a clip reads and probes its
// file and starts its threads; closing joins them: each takes from tens of milliseconds to a
// second, which no engine step may wait for. One worker thread ("hlc-clipwork") does both, in the
// order asked, and starts when first needed.
//
// A file source asks for its clip (ClipWorker::open) and takes the player over on the engine thread
// once it is open (ClipOpening::take), when the engine makes its texture; a player it no longer
// wants, its texture already freed on the engine thread, it hands back to be closed
// (ClipWorker::close).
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
    // Once finished: the open player, or null when the clip could not be opened (the player wrote
    // why). The player goes to the first caller.
    std::unique_ptr<halcyra::IOSurfaceVideoPlayer> take();
    // The source no longer wants the clip (it was removed while its clip opened): a player already
    // open goes to be closed, one still opening is closed as soon as it is open.
    void abandon();

private:
    friend class ClipWorker;
    // Opens the clip on the calling thread and records the outcome.
    void run();

    std::mutex mutex;
    bool isDone = false;                                     // guarded by mutex
    bool isAbandoned = false;                                // guarded by mutex
    std::unique_ptr<halcyra::IOSurfaceVideoPlayer> player;  // guarded by mutex
};

class ClipWorker {
public:
    // Any thread: queues the opening of `path`.
    static std::shared_ptr<ClipOpening> open(const std::string& path);
    // Opens `path` on the calling thread, which must not be the engine thread: for a caller that
    // waits for the clip anyway. Finished when it returns.
    static std::shared_ptr<ClipOpening> openHere(const std::string& path);
    // Any thread: queues the closing of a player whose texture is already freed.
    static void close(std::unique_ptr<halcyra::IOSurfaceVideoPlayer> player);
    // Runs every open and close queued, then joins the worker (the engine's shutdown, once the
    // sources have handed their players back). A later open or close starts it again.
    static void finish();
};
