#include "engine/audio/MicrophoneAudioSource.h"

#include <chrono>

#include "engine/kit/ofLog.h"

MicrophoneAudioSource::MicrophoneAudioSource(const ofSoundDevice& inputDevice, SteadyClock clock)
    : AudioSource(std::move(clock)), deviceText(std::to_string(inputDevice.deviceID)), device(inputDevice) {}

MicrophoneAudioSource::~MicrophoneAudioSource() {
    stream.close();
}

void MicrophoneAudioSource::setup() {
    ofSoundStreamSettings settings;
    settings.setInDevice(device);
    settings.sampleRate = kSampleRateHz;
    settings.numInputChannels = 1;
    settings.numOutputChannels = 0;
    settings.bufferSize = kBufferFrames;
    settings.inCallback = [this](ofSoundBuffer& buffer) {
        processForBeat({buffer.getBuffer().data(), buffer.size(), static_cast<int>(buffer.getNumChannels()),
                        static_cast<int>(buffer.getSampleRate())});
    };
    settings.errorCallback = [this](const std::string& error) { loseServer(error); };
    // A server that answers late and refuses refuses: one warning, inactive, nothing retried.
    settings.refusalCallback = [this](const std::string&) {
        active = false;
        isServerNotAnswering = false;
        warnRejected();
    };
    // The engine thread asks for the close and the open and goes on: a server that does not answer
    // holds no frame step, and the stream starts once it answers (the service tells the wait).
    stream.close(std::chrono::milliseconds(0));  // no callback runs after it: the analyser may change
    analyzer.setFrameSize(kFrameSize);
    analyzer.setSamplingFrequency(static_cast<int>(kSampleRateHz));
    features.beatAnchorMs = static_cast<uint64_t>(clock() / 1'000'000);
    markDelivery();
    // Cleared before the open, whose outcome may come at once on its own thread: a failed start
    // keeps waiting for the server.
    const bool wasServerLost = isServerLost.exchange(false);
    isServerNotAnswering = false;
    active = true;
    if (!stream.setup(settings, std::chrono::milliseconds(0))) {
        active = false;
        isServerLost = wasServerLost;
        warnRejected();
    }
}

bool MicrophoneAudioSource::isOpening() const {
    return stream.isOpening();
}

void MicrophoneAudioSource::warnRejected() const {
    ofLogWarning("MicrophoneAudioSource") << "device " << device.deviceID << " (\"" << device.name
                                          << "\") rejected 44.1 kHz mono @ 512 frames — leaving source inactive";
}

void MicrophoneAudioSource::loseServer(const std::string& reason) {
    if (isServerLost.exchange(true)) return;
    active = false;
    ofLogError("MicrophoneAudioSource") << "device " << device.deviceID << " (\"" << device.name
                                        << "\") stopped: " << reason
                                        << " — inactive until the sound server answers again";
}

void MicrophoneAudioSource::stop() {
    active = false;
    stream.close(std::chrono::milliseconds(0));
    isServerLost = false;  // after the close: a stopped source is never reopened
    isServerNotAnswering = false;
}
