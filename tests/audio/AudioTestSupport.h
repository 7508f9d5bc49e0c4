#pragma once
// Helpers of the audio tests: a concrete source, a hand-driven clock, and test sound made with sox.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioFileDecoder.h"
#include "engine/audio/AudioSource.h"
#include "engine/kit/ofSoundStream.h"
#include "tests/support/RequiredService.h"
#include "tests/support/WaitUntil.h"

namespace halcyra::test {

// A steady clock that moves only when told to.
struct ManualClock {
    std::shared_ptr<int64_t> nowNs = std::make_shared<int64_t>(1'000'000'000);
    SteadyClock source() const {
        return [now = nowNs] { return *now; };
    }
    void advanceSeconds(double seconds) { *nowNs += static_cast<int64_t>(seconds * 1e9); }
};

// An audio source without a stream: buffers are handed to processForBeat by the test.
class TestAudioSource : public AudioSource {
public:
    using AudioSource::AudioSource;
    AudioSourceType type() const override { return AudioSourceType_File; }
    void setup() override { active = true; }
    void stop() override { active = false; }
};

// `kind` "click" (20 ms 1 kHz tick) or "kick" (150 ms falling sine) on every beat.
inline std::filesystem::path makeBeatLoop(const std::filesystem::path& folder, const std::string& kind, double bpm,
                                          int rateHz, int channels, double seconds) {
    auto path = folder / (kind + "-" + std::to_string(static_cast<int>(bpm)) + "-" + std::to_string(rateHz) + "-" +
                          std::to_string(channels) + ".wav");
    long period = std::lround(rateHz * 60.0 / bpm);
    long sound = kind == "click" ? rateHz / 50 : rateHz * 15 / 100;
    std::string synth = kind == "click" ? "sine 1000" : "sine 150:40";
    long beats = static_cast<long>(seconds * bpm / 60.0);
    // The rate and channels stand before -n so that the synth itself runs at that rate.
    std::string command = "sox -q -r " + std::to_string(rateHz) + " -c " + std::to_string(channels) + " -n -b 16 '" +
                          path.string() + "' synth " + std::to_string(sound) + "s " + synth + " vol 0.8 fade 0 " +
                          std::to_string(sound) + "s " + std::to_string(sound * 3 / 4) + "s pad 0 " +
                          std::to_string(period - sound) + "s repeat " + std::to_string(beats - 1);
    if (std::system(command.c_str()) != 0) return {};
    return path;
}

// Feeds `audio` to `source` in buffers of `frames` frames, moving `clock` by each buffer's length.
// `onBuffer(secondsFed)` runs after each buffer; returning false stops.
template <class OnBuffer>
void feedSource(AudioSource& source, const DecodedAudio& audio, ManualClock& clock, int frames, OnBuffer onBuffer) {
    size_t step = static_cast<size_t>(frames * audio.channelCount);
    double seconds = 0.0;
    for (size_t at = 0; at + step <= audio.samples.size(); at += step) {
        clock.advanceSeconds(static_cast<double>(frames) / audio.sampleRateHz);
        source.processForBeat({audio.samples.data() + at, step, audio.channelCount, audio.sampleRateHz});
        seconds += static_cast<double>(frames) / audio.sampleRateHz;
        if (!onBuffer(seconds)) return;
    }
}

// Watches the beat clock's output after each update: a pulse is where the beat phase handed to
// the "BPM" pulse wrapped back to the beat (its peak, timed by the phase already gone past it),
// and every change of the beat count is kept with the time it was seen.
class PulseRecorder {
public:
    struct Pulse {
        double seconds;  // when the peak was
        int beatCount;   // the count right after it
    };
    struct CountStep {
        double seconds;
        int from, to;
        bool isAtPulse;
    };

    explicit PulseRecorder(const AudioFeatures& features)
        : features(features), previousPhase(features.lastPhase), previousCount(features.beatCount) {}

    // After each update of the clock; `nowSeconds` on the caller's time line, `bpm` the shown tempo.
    void observe(double nowSeconds, double bpm) {
        float phase = features.lastPhase;
        bool isPulse = previousPhase - phase > 0.5f;
        if (isPulse) pulses.push_back({nowSeconds - phase * 60.0 / bpm, features.beatCount});
        if (features.beatCount != previousCount)
            countSteps.push_back({nowSeconds, previousCount, features.beatCount, isPulse});
        previousPhase = phase;
        previousCount = features.beatCount;
    }

    std::vector<Pulse> pulses;
    std::vector<CountStep> countSteps;

private:
    const AudioFeatures& features;
    float previousPhase;
    int previousCount;
};

// One full-scale sine frame on FFT bin `bin` of a 512-point frame.
inline std::vector<float> sineFrame(double bin, size_t length = 512, double amplitude = 1.0) {
    std::vector<float> frame(length);
    for (size_t i = 0; i < length; ++i) {
        frame[i] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * bin * static_cast<double>(i) / 512.0));
    }
    return frame;
}

// True when a sound server lists devices (scripts/test.sh starts one with a null sink).
inline bool hasSoundServer() {
    return !ofSoundStream::getDeviceList().empty();
}

// Every test that plays into or records from the server's one null sink holds this lock, so
// test cases run side by side never hear each other. Without a server it holds nothing.
class SoundServerLock {
public:
    SoundServerLock() : isServerUp(hasSoundServer()) {
        if (!isServerUp) return;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string path = std::string(runtime && *runtime ? runtime : "/tmp") + "/halcyra-sound-tests.lock";
        fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) ::flock(fd, LOCK_EX);
    }
    ~SoundServerLock() {
        if (fd >= 0) ::close(fd);  // releases the lock
    }
    SoundServerLock(const SoundServerLock&) = delete;
    SoundServerLock& operator=(const SoundServerLock&) = delete;
    bool hasServer() const { return isServerUp; }

private:
    bool isServerUp;
    int fd = -1;
};

}  // namespace halcyra::test

// Takes the sound server for the rest of the test, or skips the test when no server answers (a
// bare ctest run); fails it where the server is required (scripts/test.sh started one, or CI=true).
#define HALCYRA_REQUIRE_SOUND_SERVER()              \
    halcyra::test::SoundServerLock soundServerLock; \
    HALCYRA_NEEDS_SERVICE("pulseaudio", soundServerLock.hasServer(), "no sound server")
