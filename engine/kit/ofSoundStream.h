#pragma once
// The kit's sound stream on RtAudio (PulseAudio on Linux): the device list, and one duplex,
// input-only or output-only stream whose callbacks receive ofSoundBuffers.
//
// Threads: setup, stop and close are called from one thread at a time; the work of each (and of a
// device listing) runs on a thread of its own that the caller waits for a bounded time. The
// callbacks run on the stream's own thread and must not call back into the stream. The callbacks
// are handed buffers allocated by setup, so a callback that allocates nothing keeps the sound
// thread free of allocation.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/kit/ofSoundBuffer.h"

// One sound device as the sound server reports it.
struct ofSoundDevice {
    enum class Api {
        UNSPECIFIED,
        DEFAULT,  // PulseAudio here
        ALSA,
        PULSE,
        OSS,
        JACK,
        OSX_CORE,
        MS_WASAPI,  // the Windows name of the default server: PulseAudio here as well
        MS_ASIO,
        MS_DS,
        NUM_APIS
    };
    Api api = Api::UNSPECIFIED;
    std::string name = "Unknown";
    int deviceID = -1;
    unsigned inputChannels = 0;
    unsigned outputChannels = 0;
    bool isDefaultInput = false;
    bool isDefaultOutput = false;
    std::vector<unsigned> sampleRates;
};

struct ofSoundStreamSettings {
    using Callback = std::function<void(ofSoundBuffer& buffer)>;

    unsigned sampleRate = 44100;
    unsigned bufferSize = 256;
    unsigned numBuffers = 4;
    unsigned numInputChannels = 0;
    unsigned numOutputChannels = 0;
    // Recorded buffers (numInputChannels channels).
    Callback inCallback;
    // Buffers to fill (numOutputChannels channels, zeroed before the call).
    Callback outCallback;
    // Called once, on the stream's thread, when the running stream fails (the sound server went
    // away), or on the opening thread when an open that outlasted setup fails without the server
    // answering; the stream has then stopped itself and calls neither buffer callback again.
    std::function<void(const std::string& error)> errorCallback;
    // Called once, on the opening thread, instead of errorCallback when the server answered an open
    // that outlasted setup and refused it (the device or its format): a refusal, not a lost server.
    std::function<void(const std::string& error)> refusalCallback;

    void setApi(ofSoundDevice::Api streamApi) { api = streamApi; }
    ofSoundDevice::Api getApi() const { return api; }
    // A device of the same API; without one the server's default device is used.
    void setInDevice(const ofSoundDevice& device) { inDevice = device; }
    void setOutDevice(const ofSoundDevice& device) { outDevice = device; }
    const ofSoundDevice* getInDevice() const { return inDevice.deviceID >= 0 ? &inDevice : nullptr; }
    const ofSoundDevice* getOutDevice() const { return outDevice.deviceID >= 0 ? &outDevice : nullptr; }

private:
    ofSoundDevice::Api api = ofSoundDevice::Api::DEFAULT;
    ofSoundDevice inDevice;
    ofSoundDevice outDevice;
};

class ofSoundStream {
public:
    // How long an open, a close and a device listing may keep their caller. One that takes longer
    // (a sound server that takes the connection and then never answers: frozen, starting, stopping)
    // is left to end on a thread of its own, and what it opens goes unused.
    static constexpr std::chrono::milliseconds kOpenWait{600};
    static constexpr std::chrono::milliseconds kCloseWait{200};
    static constexpr std::chrono::milliseconds kListingWait{3000};

    ofSoundStream();
    ~ofSoundStream();  // closes the stream
    ofSoundStream(const ofSoundStream&) = delete;
    ofSoundStream& operator=(const ofSoundStream&) = delete;

    // The devices of one API, numbered as setInDevice/setOutDevice expect. Empty when no sound
    // server answers; nothing is logged above verbose then. A server that takes the connection but
    // does not answer the listing within 3 s gets one warning and an empty list.
    static std::vector<ofSoundDevice> getDeviceList(ofSoundDevice::Api api = ofSoundDevice::Api::DEFAULT);
    // The same, waiting at most `wait`; `hasEnded` is false when the listing had not ended by then.
    // One listing runs at a time: it goes on alone, and the next call waits for that one (and
    // takes its result once it has ended) instead of starting another. A `wait` of 0 only looks,
    // and warns of nothing.
    static std::vector<ofSoundDevice> getDeviceList(ofSoundDevice::Api api, std::chrono::milliseconds wait,
                                                    bool& hasEnded);

    // Closes any open stream, then opens and starts one with these settings. False when the
    // server or the device refuses them; the reason is in getLastError() and logged at verbose
    // level only, so the caller writes the one line the user sees. A server that has not answered
    // within kOpenWait keeps the open going on its own thread (isOpening): the stream starts once
    // the server answers, and a refusal then reaches refusalCallback (errorCallback when the server
    // never answered). A device is opened by its name when the server's numbering has moved.
    // A `wait` of 0 waits for nothing: the open always goes on alone (true, isOpening), and every
    // outcome reaches the callbacks, for a caller that must never wait for the server.
    bool setup(const ofSoundStreamSettings& settings, std::chrono::milliseconds wait = kOpenWait);
    // The same as close: the stream stops without draining what is queued for output.
    void stop();
    // Stops and releases the stream. Once it returns no callback runs any more, even when the
    // server did not answer within `wait` (then one warning is logged and the stream closes on its
    // own thread once the server answers; with a `wait` of 0 nothing is waited for or logged).
    void close(std::chrono::milliseconds wait = kCloseWait);

    bool isRunning() const;
    // The running stream failed and stopped itself; cleared by the next setup.
    bool hasFailed() const;
    // The sound server has not answered the open yet.
    bool isOpening() const;
    unsigned getBufferSize() const { return bufferFrames; }
    const std::string& getLastError() const { return lastError; }

private:
    struct Core;

    // The caller's thread only.
    std::shared_ptr<Core> core;  // the open stream; null when closed
    unsigned bufferFrames = 0;
    std::string lastError;
};
