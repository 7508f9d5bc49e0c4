#pragma once
// The sound of the clip a video player shows. It opens the clip a second time, decodes its sound
// on "hlc-adecode" into about one second of stereo float chunks, and plays them on "hlc-aout" to
// the default output through the platform's playback stream. It has no clock of its own: each
// buffer asks the player's clock where playback is and plays the samples that belong there,
// skipping, holding back or re-seeking when sound and clock drift apart. Sound is heard only while
// the clip plays forward at normal speed with a volume above 0.
//
// The file and the sound server are opened on "hlc-adecode" too, not by the caller (the engine
// thread, which no file or server may hold up): the sound joins the picture once it is open.
//
// Threads: created and destroyed on the engine thread; the audio mutex guards the chunk queue,
// endOfFile, lastQueuedEnd and the resync fields, and is never held while the clock (the player
// mutex) is asked.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/sources/IOSurfaceVideoPlayer.h"

struct AVCodecContext;
struct AVFormatContext;
struct SwrContext;
class AudioPlayback;

namespace halcyra {

class IOSurfaceVideoPlayer::AudioOutput {
public:
    // The player's clock position in seconds, running on through a start's wait (earlier than the
    // position the clock stands at until its anchor); sets normalSpeed while it runs forward at speed 1.
    using ClockCallback = std::function<double(bool& normalSpeed)>;

    struct AudioChunk {
        double time = 0.0;           // clip time of the first sample frame
        std::vector<float> samples;  // interleaved left, right
        size_t readPosition = 0;     // floats already played
    };

    // Starts both threads, which open the clip's sound and play it; returns at once. A clip without
    // playable sound gets one line ("no audio in " and the path) and stays silent; one with sound
    // gets "playing audio of " and the path once it is open.
    static std::unique_ptr<AudioOutput> create(const std::string& path, double startTime, ClockCallback clock);
    ~AudioOutput();  // stops and joins both threads, cutting an open in progress short

    // Fills `frameCount` stereo frames for the moment `time` (clip seconds) at which the first of
    // them will be heard. True when the sound ran out before the end of them because it is not yet
    // there (the decoder seeks, or has decoded only the start); `placed` then counts the frames
    // before that point, which hold sound placed at its moment. Output thread; public for tests.
    bool render(float* buffer, size_t frameCount, double time, bool isActive, size_t& placed);

    std::atomic<float> volume{0.0f};
    // The player's clock jumped, started or stopped: the output looks at it now rather than at the
    // device's next request. Any thread.
    void clockMoved();
    // The output stream is open: what is rendered from now on is heard. Set under playbackMutex.
    std::atomic<bool> isStreaming{false};
    // Until the first output stream plays and the clip's first sound is decoded, or either has
    // failed: a start of the clock meanwhile waits for them (IOSurfaceVideoPlayer).
    std::atomic<bool> isOpening{true};
    // How long after a jump of the clock its sound can be heard at the soonest: what the sound server
    // still holds at a drop, and a moment for this thread to wake. Written by the output thread.
    std::atomic<double> startDelaySeconds{0.03};
    int rateHz() const { return rate; }

private:
    AudioOutput(double startTime, ClockCallback clock);
    bool openStreams(const std::string& path);
    // Opens the streams, then decodes until stop.
    void decodeLoop(const std::string& path);
    void outputLoop();
    double chunkEnd(const AudioChunk& chunk) const;
    void resync(double time);  // caller holds the audio mutex
    // Clears isOpening once the stream plays and sound is queued (or the file has no more). Caller
    // holds the audio mutex.
    void endOpeningWhenReady();
    // Keeps a copy of a chunk that continues the clip's first sound. Caller holds the audio mutex.
    void keepHead(const AudioChunk& chunk);
    // Refills the queue from the kept first sound when `time` lies inside it, and has the decode
    // thread continue after it; false when it does not. Caller holds the audio mutex.
    bool resyncFromHead(double time);
    // After the clock jumped to `time`, seen `lateBy` seconds after the jump: the queue is refilled
    // there (from the kept first sound, or by a seek of the decoder) unless it already continues
    // from there.
    void followJump(double time, double lateBy);

    const double startTime;
    const ClockCallback clock;
    // Set by the decode thread before openState leaves `pending`, read-only after.
    enum class Open { pending, done, failed };
    Open openState = Open::pending;  // sleepMutex
    AVFormatContext* demuxer = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* resampler = nullptr;
    int audioStream = -1;
    double timeBase = 0.0;
    int rate = 48000;

    std::atomic<bool> stop{false};
    std::thread decodeThread;
    std::thread outputThread;
    std::atomic<double> movedAt{-1.0};  // steady seconds of the last clockMoved
    std::mutex playbackMutex;           // guards `playback`, `probe` and isStreaming's changes for the wake-ups
    AudioPlayback* playback = nullptr;  // the output thread's stream while it has one
    AudioPlayback* probe = nullptr;     // the decode thread's connection asking the output's rate
    std::mutex sleepMutex;              // with wakeUp: the output thread's waits end at the open and at stop
    std::condition_variable wakeUp;

    // ---- Audio mutex ----
    std::mutex mutex;
    std::deque<AudioChunk> chunks;
    bool endOfFile = false;
    double lastQueuedEnd = -1.0;
    bool resyncRequested = false;
    double resyncTarget = 0.0;
    bool resyncKeepsQueue = false;  // the queue was refilled from `head`: the seek keeps it
    // The clip's first sound, decoded once: a loop back to the start (or a seek there) plays it at
    // once instead of waiting for the decoder to seek, which would lose the first tenth of a second.
    std::deque<AudioChunk> head;
    double headEnd = -1.0;  // clip time where `head` ends; -1 while it holds nothing
    // Smoothed offset of the sound against the clock (seconds, positive when the sound is early) and
    // the buffers it has been measured over; a steady offset of a few milliseconds is corrected.
    double driftAverage = 0.0;
    int driftBuffers = 0;
    // The sound is off the clock by more than the tolerance: it is placed on it to the sample.
    bool isAligning = false;
    bool hasJumped = false;     // the clock jumped and no sound of the new position was played yet
    double settleUntil = -1.0;  // steady seconds: until then, after a jump, the tolerance is narrow
    // How late the first sound after the last jump may be and still be played rather than skipped.
    double jumpLate = 0.0;
};

}  // namespace halcyra
