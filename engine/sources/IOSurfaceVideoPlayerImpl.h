#pragma once
// The private state of IOSurfaceVideoPlayer, shared by its decode (IOSurfaceVideoPlayer.cpp),
// frame-cache (FrameCache.cpp) and sound (VideoPlayerAudio.cpp) parts. Not for other users.
//
// Who touches what:
// - set by `load` before the threads start, read-only while they run: the FFmpeg contexts of the
//   decode thread, videoStream, timeBase, startTime, path, width, height, frameRate, isSeekable,
//   fileBytes, isTimedByOwnTimestamps;
// - duration: also set by the engine thread, under the player mutex, when it takes over the
//   packet scan's length or a complete cache's;
// - the player mutex: queue, pool, stop, endOfStream, the seek fields, the clock fields
//   (playing, speed, anchorPosition, anchorTime), seekIndex, scannedDuration and cachedLength;
// - cacheMutex: cacheSlots (taken inside the player mutex, never the other way round);
// - atomics: done, the cache flags and counts, scanStop, scanFinished and isCancelled;
// - engine thread only: loaded, frameNew, lastShownTime, lastReverseSeekTime, loopState,
//   the texture, audio, cacheThreadStarted, isScanPending, positionAwaitingLength.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/kit/ofTexture.h"
#include "engine/sources/IOSurfaceVideoPlayer.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVIOInterruptCB;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwsContext;

namespace halcyra {

// The name the player's decode, cache and sound parts log under.
inline constexpr const char* kModule = "IOSurfaceVideoPlayer";

// The byte order of converted frames and of their upload. RGBA rather than the BGRA a Windows
// driver prefers: Mesa uploads RGBA into an RGBA8 texture without swizzling, about five times
// faster (0.8 ms against 4.2 ms a 1080p frame on llvmpipe); the conversion costs the same.
constexpr int kFramePixelFormat = 26;        // AV_PIX_FMT_RGBA, checked in IOSurfaceVideoPlayer.cpp
constexpr unsigned kFrameGlFormat = 0x1908;  // GL_RGBA

// Bytes added after every buffer the scaler writes or reads: its vector code may run a few bytes
// past the end of a row, and the last row of a buffer has nothing after it.
constexpr size_t kScalerSlackBytes = 64;

// Bytes from one row of a converted frame to the next: width x 4 rounded up to 64. The scaler's
// vector YUV-to-RGB code writes rows in blocks of pixels and, where a block would pass the row's
// stride, leaves the row's last few pixels unwritten (2 at 642 pixels wide, 6 at 1366); rows with
// room for a whole block get every pixel. 64 is also the alignment FFmpeg gives its own frames.
constexpr size_t frameRowBytes(int width) {
    return (static_cast<size_t>(width) * 4 + 63) / 64 * 64;
}

// Seconds of the steady clock.
double steadySeconds();
// A decoded frame's time in stream ticks: its best-effort timestamp, else its presentation
// timestamp, else 0.
int64_t frameTicks(const AVFrame* frame);

struct QueuedFrame {
    double time = 0.0;            // clip time, seconds from the stream's start
    std::vector<uint8_t> pixels;  // height rows of frameRowBytes(width), RGBA; then the slack
    double queuedAt = 0.0;        // steady seconds
};

// A key frame found by reading the clip's packets: its clip time, where its packet starts (-1 when
// the demuxer does not say) and its decoding timestamp in stream ticks.
struct KeyFrame {
    double time = 0.0;
    int64_t position = 0;
    int64_t ticks = 0;
};

// Where seeks of a clip go: to the last key frame at or before the target, by its byte position or
// (for program streams, whose parsed packets mostly carry no position) by its timestamp.
struct SeekIndex {
    std::vector<KeyFrame> keys;  // by time; never empty
    bool byBytes = true;
};

// One cached frame: YUV 4:2:0 (with a full-size alpha plane for clips that have alpha), planar, no
// row padding, then the scaler's slack. `bytes` point into its clip's cache block and keep it
// alive; null for an empty slot. `time` is the frame's own clip time, at which it is shown.
struct CachedFrame {
    std::shared_ptr<const uint8_t> bytes;
    double time = 0.0;
    explicit operator bool() const { return bytes != nullptr; }
};

struct IOSurfaceVideoPlayer::Impl {
    ~Impl();

    // ---- Clip facts (load) ----
    AVFormatContext* demuxer = nullptr;
    AVCodecContext* decoder = nullptr;
    SwsContext* toRgba = nullptr;     // decode thread
    AVFrame* decodedFrame = nullptr;  // decode thread
    AVPacket* packet = nullptr;       // decode thread
    int videoStream = -1;
    double timeBase = 0.0;
    double startTime = 0.0;
    std::string path;
    int width = 0;
    int height = 0;
    float duration = 0.0f;
    float frameRate = 30.0f;
    bool loaded = false;
    // False for an input that can only be read on (a pipe): seeks are ignored and the clip holds
    // its last frame at its end. Such an input is read by the decode thread alone: the sound and the
    // frame cache, which would open it a second time and take bytes from it, stay off.
    bool isSeekable = true;
    // The file's size when it was opened; -1 for an input without one (a pipe).
    int64_t fileBytes = -1;
    // Frames without a timestamp (every frame of a raw stream, the last one of a program stream)
    // follow the frame before by one interval; after a seek they count on from the key frame.
    double nextUntimedTime = 0.0;  // decode thread
    // A program stream carries a timestamp only on some frames; the demuxer guesses the others,
    // half a frame off after a seek. Its frames go by their own timestamps or by their count.
    bool isTimedByOwnTimestamps = false;
    std::thread decodeThread;
    // Set by `cancel` and `close`, cleared once `close` has closed the clip: every wait of the
    // clip's demuxers (an open, a read) ends at once, and a read ended so is no failure of the file.
    std::atomic<bool> isCancelled{false};

    // ---- Packet scan ----
    // A clip whose container gives no length (raw streams, recordings written to a pipe) or a wrong
    // one (program streams), and one whose demuxer lands seeks on packets that may be no key frame
    // (transport and program streams), is read through once without decoding on a thread of its
    // own: the packets give the length and the key frames to seek to. The clip streams from its
    // start meanwhile; `update` takes the results over on the engine thread.
    std::thread scanThread;
    std::atomic<bool> scanStop{false};
    std::atomic<bool> scanFinished{false};
    bool isScanPending = false;            // engine thread: the scan's results are still to come
    float positionAwaitingLength = -1.0f;  // engine thread: the fraction last asked for while the length was unknown
    bool isLengthFromScan = false;         // load: the container's length is not to be trusted
    float scannedDuration = 0.0f;          // player mutex: the scan's length; 0 when it found none
    std::shared_ptr<const SeekIndex> seekIndex;  // player mutex; null: seeks go by time through the demuxer

    // ---- Player mutex ----
    std::mutex mutex;
    std::condition_variable playerCondition;
    std::deque<QueuedFrame> queue;  // at most kQueueLength
    std::vector<std::vector<uint8_t>> pool;
    bool stop = false;
    bool endOfStream = false;
    bool seekRequested = false;
    // Set by the decode or cache thread when it wrote the clip's one line for a file that can no
    // longer be read (cut, damaged); cleared by load. The decoder reads no further after it.
    bool isReadFailureTold = false;
    double seekTarget = 0.0;
    uint64_t seekGeneration = 0;
    // Set by load, cleared by the first seek or by the first update that finds a frame queued: the
    // decoder is still at the clip's start, so a seek to 0 (every source's first) has nothing to
    // move. Meanwhile the clock stands: it starts with the first frame (once its sound can start
    // too), which is therefore the clip's first one, however long the file takes to open and the
    // decoder to deliver.
    bool isAtLoadStart = false;
    // An update has taken a frame since load or the caller's last seek: until then none is passed
    // over, so that the clip's first frame, and a seek's, shows however late its update comes.
    bool hasShownFrame = false;
    double lastQueuedAt = 0.0;  // steady seconds of the last frame queued
    double lastUpdateAt = 0.0;  // steady seconds of the last update's look at the queue
    uint64_t lastQueuedGeneration = UINT64_MAX;  // the seek generation of that frame
    bool playing = false;
    float speed = 1.0f;
    double anchorPosition = 0.0;
    double anchorTime = 0.0;
    // A start (or jump) of the clock came while the clip's sound was still opening: its anchor lies
    // as far ahead as a sound may take to open, until `update` sees the sound open (or fail) and
    // brings it in. The sound stays silent meanwhile.
    bool isWaitingForSound = false;

    // ---- Engine thread ----
    int16_t loopState = 3;
    std::atomic<bool> done{false};
    bool frameNew = false;
    double lastShownTime = -1.0;
    double lastReverseSeekTime = -1.0;
    uint64_t reverseSeekGeneration = 0;  // under the player mutex: the last seek backward play made
    ofTexture texture;
    std::unique_ptr<AudioOutput> audio;
    bool isSoundRefusalTold = false;  // engine thread: the line that the clip stays silent (read once, no thread)

    // ---- Frame cache ----
    // The clip's frames in the order they are shown, each with its own time (later than the one
    // before it); one slot for each frame the clip's rate and length promise, more as the cache
    // thread finds more frames. cacheMutex.
    std::vector<CachedFrame> cacheSlots;
    std::mutex cacheMutex;
    std::thread cacheThread;
    bool cacheThreadStarted = false;  // engine thread: a cache thread ran since this clip loaded
    std::atomic<bool> cacheStop{false};
    // Set when the clip's cache is switched off while it fills: the cache thread stops and gives its
    // memory and reservation back, and switching on again starts a new fill. Under the player mutex.
    std::atomic<bool> cacheCancelled{false};
    std::atomic<bool> cacheThreadEnded{false};  // set under the player mutex as the cache thread ends
    std::atomic<bool> cacheReady{false};
    std::atomic<bool> cacheRefused{false};
    std::atomic<bool> cacheEnabled{false};
    // Set while the cache thread stores frames: the decode thread may serve those it already holds.
    std::atomic<bool> cacheFilling{false};
    std::atomic<int> cachedFrames{0};
    // The slot of the frame stored last (-1 before the first): slots above it are still to come.
    std::atomic<int> cacheFront{-1};
    // Cache slots: set by load (and the packet scan's take-over) before the cache thread starts,
    // then moved by the cache thread alone, together with cacheSlots' size.
    std::atomic<int> totalFrames{1};
    std::atomic<uint64_t> reservedBytes{0};
    // Clip time at which a complete cache's last frame has had its interval; the clip runs that far
    // where it is beyond the clip's stated length. Player mutex.
    double cachedLength = 0.0;
    int cacheFormat = 0;  // set by load: AV_PIX_FMT_YUV420P, or AV_PIX_FMT_YUVA420P for clips with alpha
    SwsContext* cacheToRgba = nullptr;  // decode thread
    // Frames the decode thread's own decoder gave: the work the cache spares it shows here.
    std::atomic<int64_t> streamedFrames{0};
    // Frames skipped because the clock had passed them before the decode thread had them ready (or
    // had them ready only after the last update, when their successor was due by the next): a
    // decoder slower than the clip, or one that lost the processor on a busy machine.
    std::atomic<int64_t> framesReadyTooLate{0};
    double lastDecodedTime = -1.0;  // decode thread: clip time of its decoder's last frame; -1 after a seek

    static constexpr size_t kQueueLength = 4;

    // Clock position in seconds, clamped to 0..duration. Caller holds the player mutex.
    double currentTime() const;
    double clockAt(double moment) const;  // the clip's clock at that steady moment, by the anchor it has now
    // anchorPosition = currentTime, anchorTime = now; a start still waiting for its sound stays as
    // it is. Caller holds the player mutex.
    void reanchor();
    // How long a start, a resume or a jump of the clock waits before it runs, so that its sound is
    // heard with its first frame rather than after it: what the output cannot take back (the sound
    // server's own share) and the moment the output thread needs to see the jump; while the sound
    // still opens, the longest an opening may take (and isWaitingForSound is set). 0 without sound.
    // Engine thread, holding the player mutex.
    double soundStartDelay();
    // The clip's sound is wanted and still opening. Engine thread.
    bool isSoundOpening() const;
    // A new seek generation towards clip time t; queued frames go back to the pool. Caller holds
    // the player mutex.
    void requestSeek(double t);

    void decodeLoop();
    // Whether the cache has frames to serve: complete, filling, or holding some. Caller holds the
    // player mutex or is the decode thread.
    bool isCacheUsable() const;
    // Whether cache slot `index` holds a frame; takes cacheMutex.
    bool cacheHolds(int index);
    // Moves the decode thread's demuxer to where decoding towards clip time `target` starts (by
    // `index` when there is one), and flushes the decoder.
    void seekDemuxer(double target, const SeekIndex* index);
    // A decoded frame's clip time: from its timestamp, or one interval after the frame before
    // (`nextUntimed`, which moves on).
    double clipTime(const AVFrame* frame, double& nextUntimed) const;
    // The scan thread's body: reads the packets through and leaves the results under the mutex.
    void scanLoop();
    // Engine thread, once the scan finished: its length, the frame count and the cache slots; the
    // cache thread starts then when it is wanted.
    void adoptScan();
    // totalFrames from the frame rate and duration, and as many empty cache slots.
    void sizeCacheSlots();
    // One frame decoded, converted and queued (or skipped); false at the end of the stream or on
    // a decoder error. Frames earlier than `skipBefore` by more than half a frame are dropped.
    bool decodeNextFrame(uint64_t generation, double skipBefore);
    // Logs, once per loaded clip, that its file cannot be read on (`error` is FFmpeg's code).
    void tellReadFailure(int error);
    // The interrupt of every demuxer of the clip: isCancelled trips it.
    AVIOInterruptCB interruptOnCancel();
    // Whether a read that ended with `error` on `io` failed: an error, or an end that came only
    // because the file is now shorter than when it was opened (cut while playing); not a read a
    // close cut short.
    bool isReadFailure(int error, AVIOContext* io) const;
    // Queues a frame of `generation`, waiting while the queue is full; a stale frame's buffer
    // goes back to the pool.
    void enqueueFrame(double time, std::vector<uint8_t>&& pixels, uint64_t generation);
    std::vector<uint8_t> acquireFrameBuffer();
    // Forward play: true for a frame at clip time `time` whose successor is already due, which no
    // update would show; the picture then skips it rather than falling behind its clock. The first
    // frame of a seek goes through, and some frame every few intervals when the decoder itself
    // cannot keep up. An input read once (a pipe) passes nothing over: its clock goes on from the
    // late frame.
    bool isPassedByClock(double time, uint64_t generation);
    // Forward play: drops queued frames whose successor (the next queued one, or a frame at
    // `incoming`) is due. Caller holds the player mutex.
    void dropPassedFrames(double incoming);
    // Drops the first queued frame unshown, counting it in framesReadyTooLate when it came after the
    // last update in forward play: no update ever had it to show. Caller holds the player mutex.
    void passOverFirstFrame();
    // Waits for an update to take a frame, a seek or a stop; while the clock runs forwards, at
    // most one frame interval.
    void waitForFrameTaken(std::unique_lock<std::mutex>& lock);
    // Converts cached YUV bytes to RGBA into `pixels`; false when no conversion is possible.
    bool convertCachedFrame(const uint8_t* yuv, std::vector<uint8_t>& pixels);
    // Engine thread: puts converted pixels into the texture.
    void uploadFrame(const std::vector<uint8_t>& pixels);

    // ---- Frame cache (FrameCache.cpp) ----
    void startCacheThread();
    // Engine thread, the cache switched on: starts the clip's cache thread if it has none yet, or a
    // new one once a fill that was switched off has ended.
    void resumeCache();
    // The cache thread's work; cacheLoop marks its end.
    void fillCache();
    void stopCacheThread();
    // Empties the slots and gives the reservation back to the budget.
    void releaseCache();
    void cacheLoop();
    // The cache thread's block of frames and where its frames went (FrameCache.cpp).
    struct CacheFill;
    // Converts a decoded frame (clip time `time`) into the block and gives it a slot of its own;
    // false when the clip needs more slots than the budget (or the system) has room for.
    bool storeCachedFrame(AVFrame* frame, double time, CacheFill& fill);
    // Room for more frames than the clip promised: a further block, reserved from the budget.
    bool growCache(CacheFill& fill);
    // The first cache slot whose frame is shown at or after clip time `time`: where playing from the
    // cache goes on from `time`. Slots past the frames stored so far are reckoned one frame interval
    // apart. Caller holds cacheMutex.
    int cacheSlotFrom(double time) const;
    // The clip time of slot `index`'s frame: its own, or reckoned as above. Caller holds cacheMutex.
    double cacheSlotTime(int index) const;

    // The clock for the sound: the position (running on through a start's wait), and whether the
    // clip plays forward at normal speed.
    double soundClock(bool& normalSpeed);
    // The clock's anchoring as the sound threads last read it. A thread that holds the player mutex (a decoder,
    // the cache) can be held back for most of a second on a busy machine; the sound threads then
    // carry this reading on rather than wait and let the output run dry. Nothing moves the clock
    // meanwhile: every move takes the player mutex. Guarded by soundClockMutex (sound threads only).
    struct SoundClockReading {
        double position = 0.0;  // clip seconds at `steady` (the anchoring)
        double steady = 0.0;
        double rate = 0.0;  // clip seconds per second: the speed while the clock runs, else 0
        double duration = 0.0;
        bool normalSpeed = false;
    };
    std::mutex soundClockMutex;
    SoundClockReading soundClockRead;
    // After a change of the clock (engine thread, without the player mutex): the sound looks at it
    // at once, so a seek, loop or resume is heard without waiting for the device's next request.
    void soundFollows();
};

}  // namespace halcyra
