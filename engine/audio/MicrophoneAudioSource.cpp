#include "engine/audio/MicrophoneAudioSource.h"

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
    stream.close();  // the analyser is re-dimensioned only while no callback runs
    analyzer.setFrameSize(kFrameSize);
    analyzer.setSamplingFrequency(static_cast<int>(kSampleRateHz));
    features.beatAnchorMs = static_cast<uint64_t>(clock() / 1'000'000);
    markDelivery();
    active = stream.setup(settings);
    if (active) {
        isServerLost = false;  // a failed start keeps waiting for the server
        isServerNotAnswering = false;
    }
    if (active && stream.isOpening()) {
        markNotAnswering();
        ofLogWarning("MicrophoneAudioSource") << "device " << device.deviceID << " (\"" << device.name
                                              << "\"): " << stream.getLastError() << " — listening once it answers";
    } else if (!active) {
        warnRejected();
    }
    // A late outcome that came before the marks above: its callback has told it already.
    if (active && stream.hasFailed()) {
        active = false;
        isServerNotAnswering = false;
    }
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
    stream.close();
    isServerLost = false;  // after the close: a stopped source is never reopened
    isServerNotAnswering = false;
}
