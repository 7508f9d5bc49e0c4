#pragma once
// Opens and closes video clips away from the engine thread. Opening a clip reads and probes its
// file and starts its decoder; closing joins the player's threads: both take from tens of
// milliseconds to a second, which the engine must never wait for. One worker thread
// ("hlc-clipwork") does both, in the order asked, so clips added together are ready in that order.
//
// The engine takes over a player only once it is open (ClipOpening), and hands back every player
// it no longer wants, its texture already freed on the engine thread, to be closed here.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "engine/sources/IOSurfaceVideoPlayer.h"

// One clip being opened for one file source. Shared by the source (engine thread) and the worker.
class ClipOpening {
public:
    explicit ClipOpening(std::string path) : path(std::move(path)) {}
    const std::string path;

    // Any thread: whether the open has ended, successfully or not.
    bool isFinished();
    // Any thread: waits until the open has ended or was abandoned.
    void waitUntilFinished();
    // Engine thread, once finished: the open player, or null when the clip could not be opened.
    std::unique_ptr<halcyra::IOSurfaceVideoPlayer> take();
    // The source no longer wants the clip (removed while opening): the worker closes it.
    void abandon();

private:
    friend class ClipWorker;
    // Worker: the open has ended; an abandoned opening hands the player straight back.
    void finish(std::unique_ptr<halcyra::IOSurfaceVideoPlayer> opened);

    std::mutex mutex;
    std::condition_variable finished;
    bool isDone = false;
    bool isAbandoned = false;
    std::unique_ptr<halcyra::IOSurfaceVideoPlayer> player;
};

class ClipWorker {
public:
    // Any thread: queues the open; the worker starts when it is first needed.
    static std::shared_ptr<ClipOpening> open(const std::string& path);
    // Any thread: queues the closing of a player whose texture is already freed.
    static void close(std::unique_ptr<halcyra::IOSurfaceVideoPlayer> player);
    // Does every open and close queued, then joins the worker. The engine's stop calls it; a later
    // open or close starts the worker again.
    static void finish();
    // Tests: while held, the worker waits before each open (the open is "still in progress").
    static void holdOpens(bool hold);
};
