#pragma once
// The private state of IOSurfaceVideoPlayer, shared by its decode (IOSurfaceVideoPlayer.cpp),
// frame-cache (FrameCache.cpp) and sound (VideoPlayerAudio.cpp) parts. Not for other users.
//
// Who touches what:
// - set by `load` before the threads start, read-only while they run: the FFmpeg contexts of the
//   decode thread, videoStream, timeBase, startTime, path, width, height, duration, frameRate,
//   totalFrames, hasTimestamps, keyFrames;
// - the player mutex: queue, pool, stop, endOfStream, the seek fields and the clock fields
//   (playing, speed, anchorPosition, anchorTime);
// - cacheMutex: cacheSlots (taken inside the player mutex, never the other way round);
// - atomics: done, the cache flags and counts;
// - engine thread only: loaded, frameNew, lastShownTime, lastReverseSeekTime, loopState,
//   the texture, audio, audioTried, cacheThreadStarted.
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
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace halcyra {

// The byte order of converted frames and of their upload. RGBA rather than the BGRA a Windows
// driver prefers: Mesa uploads RGBA into an RGBA8 texture without swizzling, about five times
// faster (0.8 ms against 4.2 ms a 1080p frame on llvmpipe); the conversion costs the same.
constexpr int kFramePixelFormat = 26;        // AV_PIX_FMT_RGBA, checked in IOSurfaceVideoPlayer.cpp
constexpr unsigned kFrameGlFormat = 0x1908;  // GL_RGBA

// Bytes added after every buffer the scaler writes or reads: its vector code may run a few bytes
// past the end of a row, and the last row of a buffer has nothing after it.
constexpr size_t kScalerSlackBytes = 64;

// Seconds of the steady clock.
double steadySeconds();
// A decoded frame's time in stream ticks: its best-effort timestamp, else its presentation
// timestamp, else 0.
int64_t frameTicks(const AVFrame* frame);

struct QueuedFrame {
    double time = 0.0;            // clip time, seconds from the stream's start
    std::vector<uint8_t> pixels;  // width x height x 4 bytes, RGBA, rows without gaps; then the slack
};

// A key frame of a clip that is sought by byte position: its clip time and where its packet starts.
struct KeyFrame {
    double time = 0.0;
    int64_t position = 0;
};

// YUV 4:2:0 (with a full-size alpha plane for clips that have alpha), planar, no row padding.
using CachedFrame = std::shared_ptr<std::vector<uint8_t>>;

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
    // Clips whose frames carry no timestamps (raw streams) are timed by counting frames from the
    // last seek. They, and transport streams, whose demuxer lands its seeks on a packet that may
    // be no key frame, are sought by byte position to the key frame before the target, found by
    // reading the clip through once at load.
    bool hasTimestamps = true;
    std::vector<KeyFrame> keyFrames;  // empty: seeks go by time through the demuxer
    int64_t countedFrame = 0;         // decode thread: the number of the next frame of a clip without timestamps
    std::thread decodeThread;

    // ---- Player mutex ----
    std::mutex mutex;
    std::condition_variable playerCondition;
    std::deque<QueuedFrame> queue;  // at most kQueueLength
    std::vector<std::vector<uint8_t>> pool;
    bool stop = false;
    bool endOfStream = false;
    bool seekRequested = false;
    // Set by the decode thread when it wrote the clip's one line for a file that can no longer be
    // read (removed from under the player, cut, damaged); cleared by load.
    bool isReadFailureTold = false;
    double seekTarget = 0.0;
    uint64_t seekGeneration = 0;
    bool playing = false;
    float speed = 1.0f;
    double anchorPosition = 0.0;
    double anchorTime = 0.0;

    // ---- Engine thread ----
    int16_t loopState = 3;
    std::atomic<bool> done{false};
    bool frameNew = false;
    double lastShownTime = -1.0;
    double lastReverseSeekTime = -1.0;
    uint64_t reverseSeekGeneration = 0;  // under the player mutex: the last seek backward play made
    ofTexture texture;
    std::unique_ptr<AudioOutput> audio;
    bool audioTried = false;

    // ---- Frame cache ----
    std::vector<CachedFrame> cacheSlots;  // cacheMutex
    std::mutex cacheMutex;
    std::thread cacheThread;
    bool cacheThreadStarted = false;  // engine thread: a cache thread ran since this clip loaded
    std::atomic<bool> cacheStop{false};
    std::atomic<bool> cacheReady{false};
    std::atomic<bool> cacheRefused{false};
    std::atomic<bool> cacheEnabled{false};
    std::atomic<int> cachedFrames{0};
    int totalFrames = 1;
    std::atomic<uint64_t> reservedBytes{0};
    int cacheFormat = 0;  // set by load: AV_PIX_FMT_YUV420P, or AV_PIX_FMT_YUVA420P for clips with alpha
    SwsContext* cacheToRgba = nullptr;  // decode thread

    static constexpr size_t kQueueLength = 4;

    // Clock position in seconds, clamped to 0..duration. Caller holds the player mutex.
    double currentTime() const;
    // anchorPosition = currentTime, anchorTime = now. Caller holds the player mutex.
    void reanchor();
    // A new seek generation towards clip time t; queued frames go back to the pool. Caller holds
    // the player mutex.
    void requestSeek(double t);

    void decodeLoop();
    // Moves the decode thread's demuxer to where decoding towards clip time `target` starts, and
    // flushes the decoder.
    void seekDemuxer(double target);
    // A decoded frame's clip time: from its timestamp, or for a clip without timestamps from the
    // count of frames decoded (`counted` is the next frame's number and moves on).
    double clipTime(const AVFrame* frame, int64_t& counted) const;
    // One frame decoded, converted and queued (or skipped); false at the end of the stream or on
    // a decoder error. Frames earlier than `skipBefore` by more than half a frame are dropped.
    bool decodeNextFrame(uint64_t generation, double skipBefore);
    // Logs, once per loaded clip, that its file cannot be read on (`error` is FFmpeg's code).
    void tellReadFailure(int error);
    // Queues a frame of `generation`, waiting while the queue is full; a stale frame's buffer
    // goes back to the pool.
    void enqueueFrame(double time, std::vector<uint8_t>&& pixels, uint64_t generation);
    std::vector<uint8_t> acquireFrameBuffer();
    // Converts cached YUV bytes to RGBA into `pixels`; false when no conversion is possible.
    bool convertCachedFrame(const std::vector<uint8_t>& yuv, std::vector<uint8_t>& pixels);

    // ---- Frame cache (FrameCache.cpp) ----
    void startCacheThread();
    void stopCacheThread();
    // Empties the slots and gives the reservation back to the budget.
    void releaseCache();
    void cacheLoop();
    void storeCachedFrame(AVFrame* frame, double time, SwsContext*& toYuv, int frameBytes);

    // The clock for the sound: the position, and whether the clip plays forward at normal speed.
    double soundClock(bool& normalSpeed);
    // After a change of the clock (engine thread, without the player mutex): the sound looks at it
    // at once, so a seek, loop or resume is heard without waiting for the device's next request.
    void soundFollows();
};

}  // namespace halcyra
