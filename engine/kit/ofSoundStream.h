#pragma once
// The kit's sound stream on RtAudio (PulseAudio on Linux): the device list, and one duplex,
// input-only or output-only stream whose callbacks receive ofSoundBuffers.
//
// Threads: setup, stop and close run on the caller's thread, getDeviceList on one of its own that
// the caller waits for a bounded time. The callbacks run on the stream's own thread and must not
// call back into the stream. The callbacks are handed buffers allocated by setup, so a callback
// that allocates nothing keeps the sound thread free of allocation.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/kit/ofSoundBuffer.h"

class RtAudio;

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
    // away); the stream has then stopped itself and calls neither buffer callback again.
    std::function<void(const std::string& error)> errorCallback;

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
    ofSoundStream();
    ~ofSoundStream();  // closes the stream
    ofSoundStream(const ofSoundStream&) = delete;
    ofSoundStream& operator=(const ofSoundStream&) = delete;

    // The devices of one API, numbered as setInDevice/setOutDevice expect. Empty when no sound
    // server answers; nothing is logged above verbose then. A server that takes the connection but
    // does not answer the listing within 3 s gets one warning and an empty list; the listing goes
    // on alone, and until it ends every call returns an empty list at once.
    static std::vector<ofSoundDevice> getDeviceList(ofSoundDevice::Api api = ofSoundDevice::Api::DEFAULT);

    // Closes any open stream, then opens and starts one with these settings. False when the
    // server or the device refuses them; the reason is in getLastError() and logged at verbose
    // level only, so the caller writes the one line the user sees.
    bool setup(const ofSoundStreamSettings& settings);
    // Stops without draining what is queued for output; returns once the callback has ended.
    void stop();
    // Stops and releases the stream.
    void close();

    bool isRunning() const;
    // The running stream failed and stopped itself; cleared by the next setup.
    bool hasFailed() const { return failed.load(); }
    unsigned getBufferSize() const { return bufferFrames; }
    const std::string& getLastError() const { return lastError; }

private:
    static int onStreamBuffer(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                              void* self);
    static void onStreamError(int type, const std::string& text);

    // Caller's thread only (set before the stream starts, read-only while it runs).
    std::unique_ptr<RtAudio> audio;
    ofSoundStreamSettings settings;
    unsigned bufferFrames = 0;
    std::string lastError;
    // The stream's thread only.
    ofSoundBuffer inBuffer;
    ofSoundBuffer outBuffer;
    bool isThreadNamed = false;
    // Set once by the stream's thread when the stream fails.
    std::atomic<bool> failed{false};
};
