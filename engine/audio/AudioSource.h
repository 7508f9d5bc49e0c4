#pragma once
// The common base of every audio input: its stream (in the kinds), the analysis block, the
// spectrum analyser and the beat tracker fed from the delivered buffers.
//
// Threads: processForBeat, analyze and afterAnalyze run on the thread that delivers samples;
// setup, stop, toggle and the JSON operations on the engine thread. The analysis writes the
// feature Parameters and the audio block with plain stores (see AudioFeatures).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/audio/AudioFeatures.h"
#include "engine/audio/BeatTracker.h"
#include "engine/audio/SpectrumAnalyzer.h"
#include "engine/audio/SteadyClock.h"

// `AudioSourceType`, the result of AudioSource::type.
enum AudioSourceType : int {
    AudioSourceType_Microphone = 0,  // microphone or line input
    AudioSourceType_File = 1,        // sample track
    AudioSourceType_System = 2,      // system audio loopback
};

// One delivered buffer: interleaved float samples, not owned.
struct SoundBuffer {
    const float* samples = nullptr;
    size_t sampleCount = 0;
    int channelCount = 0;
    int sampleRateHz = 0;
};

class AudioSource {
public:
    // `clock` is the steady clock of the gap detection, the tracker and the decay (tests replace it).
    explicit AudioSource(SteadyClock clock = steadyNowNs);
    virtual ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Settings of the source kind; the base stores none (null) and ignores what it is given.
    virtual nlohmann::json toJson();
    virtual void fromJson(const nlohmann::json& json);
    virtual AudioSourceType type() const = 0;
    virtual float sampleRate() const { return 44100.0f; }
    // Opens and starts the stream; `active` tells whether it started.
    virtual void setup() = 0;
    // stop() when active, else setup().
    virtual void toggle();
    // Stops and closes the stream; `active` becomes false.
    virtual void stop() = 0;
    // The server has not answered the start yet (a kind that waits for nothing). Engine thread.
    virtual bool isOpening() const { return false; }
    // One delivered buffer: feeds the tracker (reset first after a gap of more than 2 s), then,
    // unless the mono mix is near silence, the analysis. Sample thread; allocates nothing after
    // the first buffer of a given size.
    virtual void processForBeat(const SoundBuffer& buffer);
    // Cuts the mono samples into 512-sample frames and analyses each. Sample thread.
    virtual void analyze(const std::vector<float>& monoSamples);
    // Called after each analysed buffer.
    virtual void afterAnalyze() {}
    // The service found the sound server gone while this started source heard nothing. A kind
    // whose stream the server's end can leave wedged, never reporting the loss itself, tells the
    // loss here as its stream's error would; the other kinds report their own. Engine thread.
    virtual void loseServer(const std::string& reason) { (void)reason; }

    std::string id;
    std::string name;
    // Written on the engine thread, and by the sound thread when its stream fails.
    std::atomic<bool> active{false};
    // Set by the sound thread when the sound server went away under the started stream; cleared
    // by a setup that starts the stream again and by stop. The service reopens such a source once
    // the server answers again.
    std::atomic<bool> isServerLost{false};
    // Set while the sound server takes the connection and then does not answer: a start whose
    // stream is still opening, or, set by the service, a started source that has had no sound for
    // a while. Cleared by a start that opens, by stop, and by the service once sound arrives after
    // it was set (notAnsweringSinceNs).
    std::atomic<bool> isServerNotAnswering{false};
    std::atomic<int64_t> notAnsweringSinceNs{0};
    void markNotAnswering() {
        notAnsweringSinceNs = steadyNowNs();
        isServerNotAnswering = true;
    }
    // Steady-clock ns (steadyNowNs, whatever `clock` is) of the last buffer the stream delivered,
    // or of the last start: how long the source has heard nothing. Any thread.
    std::atomic<int64_t> lastDeliveryNs{0};
    void markDelivery() { lastDeliveryNs.store(steadyNowNs(), std::memory_order_relaxed); }
    AudioFeatures features;
    SpectrumAnalyzer analyzer;
    BeatTracker tracker;

    // Sample thread only.
    int64_t lastBufferTime = 0;
    std::vector<float> monoBuffer;
    std::vector<float> pendingSamples;

    static constexpr int kFrameSize = 512;
    static constexpr int64_t kTrackerGapNs = 2'000'000'000;

protected:
    SteadyClock clock;  // set at construction, read-only after
};
