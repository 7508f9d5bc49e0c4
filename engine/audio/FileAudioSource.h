#pragma once
// Plays one sample track in a loop through the default output and analyses what it plays: the
// mono mix goes, times `volume`, to every output channel, and unscaled to processForBeat, so a
// silent volume still drives the visuals.
//
// Threads: everything but audioOut runs on the engine thread. audioOut runs on the sound
// stream's thread and holds `mutex` while it reads the track, `playFrame` and `volume` and while
// the analysis runs (the tracker's own locks are taken inside it).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/audio/AudioFileDecoder.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTrack.h"
#include "engine/kit/ofSoundStream.h"

class FileAudioSource : public AudioSource {
public:
    explicit FileAudioSource(SteadyClock clock = steadyNowNs);
    ~FileAudioSource() override;

    AudioSourceType type() const override { return AudioSourceType_File; }
    // The decoded track's own rate (44100 before one is loaded): playFrame counts its frames.
    float sampleRate() const override { return file.sampleRateHz > 0 ? static_cast<float>(file.sampleRateHz) : 44100.0f; }
    // Decodes `track` (the service's first track when none is set) and starts the output.
    void setup() override;
    // The first step of setup: closes the output, rewinds and decodes the track into memory.
    // False (logged) when there is no track or it does not decode to any frame.
    bool load();
    // Stops the output and rewinds; pending analysis samples are dropped.
    void stop() override;

    // Plays `newTrack` from its start; the tracker starts afresh with the next buffer and the
    // manual beat falls on the track's start.
    void loadTrack(std::shared_ptr<AudioTrack> newTrack);
    // (playFrame mod length) / length; 0 without a track.
    float position();
    // Length in seconds; 0 without a track.
    float duration() const;
    // Clamps f to 0..1.
    void setPosition(float f);
    void setVolume(float v);
    // Both return the previous paused state and stop or resume the beat clock.
    bool pause();
    bool play();
    bool isPaused() const { return paused.load(); }
    uint64_t currentFrame();
    float currentVolume();

    // The stream's output callback. Sound thread.
    void audioOut(ofSoundBuffer& out);

    std::shared_ptr<AudioTrack> track;
    static constexpr uint64_t bufferSize = 512;

private:
    // Set by setup while no callback runs; read by the callback under `mutex`.
    DecodedAudio file;
    ofSoundStream stream;
    std::atomic<bool> paused{false};
    std::mutex mutex;
    // Guarded by `mutex` (and `active`, which the callback reads under it).
    uint64_t playFrame = 0;
    float volume = 1.0f;
    // Sound thread only: the mono mix of one output buffer.
    std::vector<float> mono;
};
