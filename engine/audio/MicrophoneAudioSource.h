#pragma once
// One input device of the computer (a microphone or an interface's line input), recorded as one
// channel at 44.1 kHz in 512-frame buffers and analysed; nothing is played.
//
// Threads: setup, stop and toggle on the engine thread; the stream's callback runs
// processForBeat on the sound thread.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/kit/ofSoundStream.h"

class MicrophoneAudioSource : public AudioSource {
public:
    // `device` is the kit's record of the input, copied and fixed for the source's life.
    explicit MicrophoneAudioSource(const ofSoundDevice& device, SteadyClock clock = steadyNowNs);
    ~MicrophoneAudioSource() override;

    AudioSourceType type() const override { return AudioSourceType_Microphone; }
    // Opens the device with exactly 44100 Hz, 1 channel, 512 frames; no other format is tried.
    // Waits for nothing: the open goes on alone (isOpening), and a refusal or a lost server
    // comes through the stream's callbacks.
    void setup() override;
    bool isOpening() const override;
    void toggle() override { AudioSource::toggle(); }
    void stop() override;
    void processForBeat(const SoundBuffer& buffer) override { AudioSource::processForBeat(buffer); }
    // One line and inactive until the server answers, from the stream's error or from the
    // service (a record stream can wedge inside the sound library when its server goes away).
    // Either thread; the first of them tells it.
    void loseServer(const std::string& reason) override;

    std::string deviceText;  // the device number, the text after "mic-" in `id`
    ofSoundDevice device;

    static constexpr unsigned kSampleRateHz = 44100;
    static constexpr unsigned kBufferFrames = 512;

private:
    void warnRejected() const;

    ofSoundStream stream;
};
