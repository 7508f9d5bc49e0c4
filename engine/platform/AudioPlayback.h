#pragma once
// Playback of interleaved float stereo to the sound server's default output (PulseAudio's
// asynchronous stream: the server asks for data, the stream reports what it still holds). One
// object serves one stream; every call but wakeUp runs on the one thread that owns it, and every
// wait is bounded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class AudioPlayback {
public:
    virtual ~AudioPlayback() = default;

    // Each operation that fails returns false (or -1) and sets `error` to the operation's name,
    // " failed: " and the server's reason.

    // Connects to the server and reads the default output's rate.
    virtual bool open(std::string& error) = 0;
    // The default output's sample rate; 0 before a successful open.
    virtual uint32_t mixRateHz() const = 0;
    // Starts a stream of 32-bit float stereo at rateHz that keeps about bufferMs queued.
    virtual bool start(uint32_t rateHz, uint32_t bufferMs, std::string& error) = 0;
    // Waits at most timeoutMs until the server wants data; the number of frames it wants, 0 when
    // the wait timed out or was woken, -1 when the stream or the server failed.
    virtual int64_t waitWritable(int timeoutMs, std::string& error) = 0;
    // Frames written but not yet heard: the stream's current latency, the output's own share
    // included; negative after an underrun (the server read on past the last write). False while
    // the server has not yet told where playback stands (just after a drop).
    virtual bool queuedFrames(int64_t& frames) = 0;
    // Writes `frameCount` frames (2 floats each).
    virtual bool write(const float* samples, size_t frameCount, std::string& error) = 0;
    // Drops what was written but not yet heard, so that the next write is heard next (the next
    // write replaces it). Returns the frames that stay ahead of that write: what the output itself
    // already holds, which no drop reaches.
    virtual int64_t discardQueued() = 0;
    // Ends a waitWritable (or an open or start) in progress at once. Any thread, even before open.
    virtual void wakeUp() = 0;
    // Stops the stream and disconnects; also done by the destructor.
    virtual void close() = 0;
};

// The PulseAudio playback stream to the default sink.
std::unique_ptr<AudioPlayback> makeAudioPlayback();
