#include "engine/kit/ofSoundStream.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/kit/ofLog.h"
#include "engine/platform/ThreadName.h"

namespace {

RtAudio::Api rtApi(ofSoundDevice::Api api) {
    switch (api) {
        case ofSoundDevice::Api::UNSPECIFIED:
            return RtAudio::UNSPECIFIED;
        case ofSoundDevice::Api::ALSA:
            return RtAudio::LINUX_ALSA;
        case ofSoundDevice::Api::OSS:
            return RtAudio::LINUX_OSS;
        case ofSoundDevice::Api::JACK:
            return RtAudio::UNIX_JACK;
        default:  // DEFAULT, PULSE, and the other systems' servers
            return RtAudio::LINUX_PULSE;
    }
}

// The stream whose callbacks run on this thread: RtAudio's error callback names no stream.
thread_local ofSoundStream* streamOfThisThread = nullptr;

std::unique_ptr<RtAudio> makeAudio(ofSoundDevice::Api api, std::string& error) {
    try {
        auto audio = std::make_unique<RtAudio>(rtApi(api));
        audio->showWarnings(false);
        return audio;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

}  // namespace

ofSoundStream::ofSoundStream() = default;

ofSoundStream::~ofSoundStream() {
    close();
}

namespace {

std::vector<ofSoundDevice> listDevices(ofSoundDevice::Api api, std::string& error) {
    std::vector<ofSoundDevice> devices;
    std::unique_ptr<RtAudio> audio = makeAudio(api, error);
    try {
        unsigned count = audio ? audio->getDeviceCount() : 0;
        for (unsigned i = 0; i < count; ++i) {
            RtAudio::DeviceInfo info = audio->getDeviceInfo(i);
            if (!info.probed) continue;
            ofSoundDevice device;
            device.api = api;
            device.name = info.name;
            device.deviceID = static_cast<int>(i);
            device.inputChannels = info.inputChannels;
            device.outputChannels = info.outputChannels;
            device.isDefaultInput = info.isDefaultInput;
            device.isDefaultOutput = info.isDefaultOutput;
            device.sampleRates = info.sampleRates;
            devices.push_back(std::move(device));
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    return devices;
}

// RtAudio's PulseAudio listing turns a main loop with no time limit: a server that accepts the
// connection and then never answers (one starting, stopping or stopped) would hold the caller for
// ever. So the listing runs on a thread of its own and the caller waits for it a bounded time. A
// listing given up is left to end on its own, and no other starts while it waits.
constexpr auto kListingWait = std::chrono::seconds(3);

struct Listing {
    std::mutex mutex;
    std::condition_variable done;
    bool isDone = false;
    bool isGivenUp = false;
    std::vector<ofSoundDevice> devices;
    std::string error;
};

std::mutex givenUpMutex;
bool isListingGivenUp = false;  // one listing still waits on the server

}  // namespace

std::vector<ofSoundDevice> ofSoundStream::getDeviceList(ofSoundDevice::Api api) {
    {
        std::lock_guard lock(givenUpMutex);
        if (isListingGivenUp) {
            ofLogVerbose("ofSoundStream") << "device list: the last listing still waits on the sound server";
            return {};
        }
    }
    auto listing = std::make_shared<Listing>();
    try {
        std::thread([listing, api] {
            setCurrentThreadName("hlc-devices");
            std::string error;
            std::vector<ofSoundDevice> devices = listDevices(api, error);
            std::lock_guard lock(listing->mutex);
            listing->devices = std::move(devices);
            listing->error = std::move(error);
            listing->isDone = true;
            if (listing->isGivenUp) {
                std::lock_guard givenUp(givenUpMutex);
                isListingGivenUp = false;
            }
            listing->done.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        ofLogError("ofSoundStream") << "device list: can't start its thread: " << e.what();
        return {};
    }
    std::unique_lock lock(listing->mutex);
    if (!listing->done.wait_for(lock, kListingWait, [&] { return listing->isDone; })) {
        listing->isGivenUp = true;
        {
            std::lock_guard givenUp(givenUpMutex);
            isListingGivenUp = true;
        }
        ofLogWarning("ofSoundStream") << "device list: the sound server did not answer within " << kListingWait.count()
                                      << " s";
        return {};
    }
    if (!listing->error.empty()) ofLogVerbose("ofSoundStream") << "device list: " << listing->error;
    return std::move(listing->devices);
}

bool ofSoundStream::setup(const ofSoundStreamSettings& streamSettings) {
    close();
    settings = streamSettings;
    lastError.clear();
    audio = makeAudio(settings.getApi(), lastError);
    if (!audio) {
        ofLogVerbose("ofSoundStream") << lastError;
        return false;
    }
    try {
        RtAudio::StreamParameters in;
        RtAudio::StreamParameters out;
        if (settings.numInputChannels > 0) {
            const ofSoundDevice* device = settings.getInDevice();
            in.deviceId = device ? static_cast<unsigned>(device->deviceID) : audio->getDefaultInputDevice();
            in.nChannels = settings.numInputChannels;
        }
        if (settings.numOutputChannels > 0) {
            const ofSoundDevice* device = settings.getOutDevice();
            out.deviceId = device ? static_cast<unsigned>(device->deviceID) : audio->getDefaultOutputDevice();
            out.nChannels = settings.numOutputChannels;
        }
        // An index past the list would reach the API unchecked on some back-ends.
        unsigned count = audio->getDeviceCount();
        if ((in.nChannels > 0 && in.deviceId >= count) || (out.nChannels > 0 && out.deviceId >= count))
            throw std::runtime_error("no such device (the server lists " + std::to_string(count) + ")");
        RtAudio::StreamOptions options;
        options.numberOfBuffers = settings.numBuffers;
        options.streamName = "Halcyra";
        bufferFrames = settings.bufferSize;
        failed = false;
        // RtAudio starts the stream's thread inside openStream and does not always hand it over
        // through a lock before the first callback: what that thread touches is ready before then.
        inBuffer.allocate(bufferFrames, settings.numInputChannels, settings.sampleRate);
        outBuffer.allocate(bufferFrames, settings.numOutputChannels, settings.sampleRate);
        isThreadNamed = false;
        // With an error callback RtAudio reports a lost server there instead of spinning silently
        // (or throwing on its own thread).
        audio->openStream(out.nChannels > 0 ? &out : nullptr, in.nChannels > 0 ? &in : nullptr, RTAUDIO_FLOAT32,
                          settings.sampleRate, &bufferFrames, &ofSoundStream::onStreamBuffer, this, &options,
                          [](RtAudioError::Type type, const std::string& text) {
                              ofSoundStream::onStreamError(static_cast<int>(type), text);
                          });
        audio->startStream();
        return true;
    } catch (const std::exception& e) {
        lastError = e.what();
    }
    ofLogVerbose("ofSoundStream") << lastError;
    close();
    return false;
}

void ofSoundStream::stop() {
    if (!audio) return;
    try {
        if (audio->isStreamRunning()) audio->abortStream();
    } catch (const std::exception& e) {
        ofLogVerbose("ofSoundStream") << "stop: " << e.what();
    }
}

void ofSoundStream::close() {
    if (!audio) return;
    stop();
    try {
        if (audio->isStreamOpen()) audio->closeStream();
    } catch (const std::exception& e) {
        ofLogVerbose("ofSoundStream") << "close: " << e.what();
    }
    audio.reset();
}

bool ofSoundStream::isRunning() const {
    return audio && audio->isStreamRunning();
}

int ofSoundStream::onStreamBuffer(void* output, void* input, unsigned int frames, double, unsigned int, void* self) {
    auto* stream = static_cast<ofSoundStream*>(self);
    if (!stream->isThreadNamed) {
        setCurrentThreadName("hlc-sound");
        stream->isThreadNamed = true;
    }
    streamOfThisThread = stream;
    const ofSoundStreamSettings& settings = stream->settings;
    if (stream->failed.load()) {
        // The server is gone: stop instead of handing stale buffers on at full speed.
        if (output) std::memset(output, 0, static_cast<size_t>(frames) * settings.numOutputChannels * sizeof(float));
        return 2;
    }
    if (input && settings.numInputChannels > 0) {
        ofSoundBuffer& buffer = stream->inBuffer;
        buffer.resize(static_cast<size_t>(frames) * settings.numInputChannels);
        std::memcpy(buffer.getBuffer().data(), input, buffer.size() * sizeof(float));
        if (settings.inCallback) settings.inCallback(buffer);
    }
    if (output && settings.numOutputChannels > 0) {
        ofSoundBuffer& buffer = stream->outBuffer;
        buffer.resize(static_cast<size_t>(frames) * settings.numOutputChannels);
        buffer.set(0.0f);
        if (settings.outCallback) settings.outCallback(buffer);
        std::memcpy(output, buffer.getBuffer().data(), buffer.size() * sizeof(float));
    }
    return 0;
}

void ofSoundStream::onStreamError(int type, const std::string& text) {
    ofSoundStream* stream = streamOfThisThread;
    // Errors on other threads come from stop or close, which report through their own paths.
    if (!stream || type == RtAudioError::DEBUG_WARNING) return;
    if (stream->failed.exchange(true)) return;
    ofLogVerbose("ofSoundStream") << "stream failed: " << text;
    if (stream->settings.errorCallback) stream->settings.errorCallback(text);
}
