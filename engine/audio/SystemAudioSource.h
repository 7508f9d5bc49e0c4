#pragma once
// What the computer itself plays: the mix of the default output, captured on a thread of this
// source's own, which also runs the tracker and the analysis of every packet.
//
// A capture that fails once it runs (the sound server went away), or whose start the server does
// not answer in time, logs one line, ends its thread and marks the source `isServerLost`; the
// service starts it again once the server answers.
//
// Threads: setup, stop, toJson and fromJson on the engine thread; the capture thread owns the
// capture object and runs processForBeat and the start's outcome. `running` and the mix figures are
// atomics; `startState` is guarded by `startMutex`.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/platform/SystemAudioCapture.h"

class SystemAudioSource : public AudioSource {
public:
    using CaptureFactory = std::function<std::unique_ptr<SystemAudioCapture>()>;

    // `makeCapture` gives the capture of one start (the server's default output unless a test
    // gives another).
    explicit SystemAudioSource(CaptureFactory makeCapture = makeSystemAudioCapture, SteadyClock clock = steadyNowNs);
    ~SystemAudioSource() override;

    // {"id", "isGlobalTap", "name", "targetPID", "type": 2}.
    nlohmann::json toJson() override;
    // Reads the same keys; a key of the wrong type raises the JSON library's type error.
    void fromJson(const nlohmann::json& json) override;
    AudioSourceType type() const override { return AudioSourceType_System; }
    // The rate of the mix the last capture read; 48000 before.
    float sampleRate() const override { return static_cast<float>(mixRateHz.load()); }
    // Starts the capture thread and goes on: a sound server that does not answer holds up no frame
    // step. The source is active at once; a start that fails makes it inactive from the capture
    // thread with one line, and one the server leaves unanswered is told by the service.
    void setup() override;
    // True from a setup until its capture starts or fails.
    bool isOpening() const override;
    // Stops and joins the capture thread: at most one 200 ms wait plus the packet in hand; a
    // capture still waiting for a server that does not answer gives up at once.
    void stop() override;

    uint16_t channelCount() const { return mixChannels.load(); }
    bool isCapturing() const { return running.load(); }

    // Stored and written to JSON; the capture always takes the whole mix.
    bool isGlobalTap = true;
    uint32_t targetPID = 0;

    static constexpr int kWaitMs = 200;

private:
    enum class StartState { Pending, Capturing, Failed };
    void captureThread();
    // Runs the capture until `running` clears or the capture fails.
    void capture(SystemAudioCapture& device);
    // The first report after a start stands.
    void reportStart(StartState state);

    const CaptureFactory makeCapture;
    std::atomic<bool> running{false};
    std::atomic<uint32_t> mixRateHz{48000};
    std::atomic<uint16_t> mixChannels{2};
    // Engine thread only.
    std::thread thread;
    // Set by setup before the capture thread starts: a start that fails keeps waiting for the server.
    bool wasServerLostAtStart = false;
    // Guarded by startMutex.
    mutable std::mutex startMutex;
    StartState startState = StartState::Pending;
    SystemAudioCapture* liveCapture = nullptr;  // the capture thread's, for stop to interrupt
    // Capture thread only.
    std::vector<float> packetSamples;
};
