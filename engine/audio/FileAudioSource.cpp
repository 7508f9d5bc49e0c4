/*
 * Decodes a track into memory and lets the sound stream's callback loop over it, mixing each frame
 * to mono for both the output and the beat analysis. setup runs load, which closes the stream
 * before it replaces the decoded data, then opens a new stream and raises `active`; audioOut
 * writes silence until then. playFrame is the shared playback cursor: audioOut advances it,
 * setPosition moves it, load and stop rewind it, each under the mutex.
 */
#include "engine/audio/FileAudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSourceService.h"
#include "engine/audio/MonoMix.h"
#include "engine/kit/ofLog.h"

FileAudioSource::FileAudioSource(SteadyClock clock) : AudioSource(std::move(clock)) {
    mono.reserve(bufferSize * 4);
}

FileAudioSource::~FileAudioSource() {
    // The stream's callbacks capture `this`, and `mutex` and `mono` are declared after `stream`,
    // so without this close they would be destroyed before it.
    stop();
}

void FileAudioSource::setup() {
    if (!load()) return;
    ofSoundStreamSettings settings;
    settings.sampleRate = static_cast<unsigned>(file.sampleRateHz);
    settings.numInputChannels = 0;
    settings.numOutputChannels = static_cast<unsigned>(file.channelCount);
    settings.bufferSize = static_cast<unsigned>(bufferSize);
    settings.setApi(ofSoundDevice::Api::MS_WASAPI);
    settings.outCallback = [this](ofSoundBuffer& out) { audioOut(out); };
    settings.errorCallback = [this, path = track->path](const std::string& error) {
        isServerLost = true;
        {
            std::lock_guard lock(mutex);
            active = false;
        }
        ofLogError("FileAudioSource") << "output stream for " << path << " stopped: " << error
                                      << " — inactive until the sound server answers again";
    };
    markDelivery();
    bool isStarted = stream.setup(settings);
    {
        // load left `active` false, so a callback that runs before this point writes silence and
        // leaves playFrame alone: the track's first frames are not skipped.
        std::lock_guard lock(mutex);
        active = isStarted;
    }
    if (isStarted) {
        isServerLost = false;  // a failed start keeps waiting for the server
        isServerNotAnswering = false;
    }
    if (isStarted && stream.isOpening()) {
        markNotAnswering();
        ofLogError("FileAudioSource") << "output stream for " << track->path << ": " << stream.getLastError()
                                      << " — playing once it answers";
    } else if (!isStarted) {
        ofLogError("FileAudioSource") << "couldn't open an output stream for " << track->path;
    }
}

bool FileAudioSource::load() {
    stream.close();  // the track and the analyser change only while no callback runs
    {
        std::lock_guard lock(mutex);
        active = false;
        // Rewound before any stream starts, so its first buffer plays from the start.
        playFrame = 0;
        paused = false;
    }
    if (!track) track = AudioSourceService::getService()->firstTrack();
    std::string reason;
    file = track ? AudioFileDecoder::decode(track->path, &reason) : DecodedAudio{};
    if (file.isEmpty() || file.frameCount() == 0) {
        ofLogError() << "Failed to load audio file: " << (track ? track->path : "(no sample track)");
        if (!reason.empty()) ofLogVerbose("FileAudioSource") << reason;
        file = {};
        return false;
    }
    analyzer.setFrameSize(static_cast<int>(bufferSize));
    analyzer.setSamplingFrequency(file.sampleRateHz);
    return true;
}

void FileAudioSource::stop() {
    {
        std::lock_guard lock(mutex);
        active = false;
    }
    // Closed with the mutex released: audioOut takes it, so a close that waits for a running
    // callback would deadlock if it were held here.
    stream.close();
    isServerLost = false;  // after the close: a stopped source is never reopened
    isServerNotAnswering = false;
    std::lock_guard lock(mutex);
    playFrame = 0;
    paused = false;
    pendingSamples.clear();  // no callback runs any more
}

void FileAudioSource::loadTrack(std::shared_ptr<AudioTrack> newTrack) {
    track = std::move(newTrack);
    stop();
    // Requested once the old stream is closed, so none of its buffers can use up the reset meant
    // for the new track.
    tracker.requestReset();
    setup();
    features.bpmRunning = true;
    features.beatAnchorMs = static_cast<uint64_t>(clock() / 1'000'000);
}

float FileAudioSource::position() {
    std::lock_guard lock(mutex);
    uint64_t length = file.frameCount();
    return length == 0 ? 0.0f : static_cast<float>(playFrame % length) / static_cast<float>(length);
}

float FileAudioSource::duration() const {
    return file.sampleRateHz > 0 ? static_cast<float>(file.frameCount()) / static_cast<float>(file.sampleRateHz) : 0.0f;
}

void FileAudioSource::setPosition(float f) {
    std::lock_guard lock(mutex);
    // NaN would pass through std::clamp unchanged and has no valid integer conversion, so it
    // becomes 0 first. An f of 1 gives playFrame == length, which position reports as 0 and
    // audioOut wraps to frame 0.
    float clamped = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
    playFrame = static_cast<uint64_t>(static_cast<float>(file.frameCount()) * clamped);
}

void FileAudioSource::setVolume(float v) {
    std::lock_guard lock(mutex);
    volume = v;
}

bool FileAudioSource::pause() {
    bool wasPaused = paused.exchange(true);
    features.bpmRunning = false;
    return wasPaused;
}

bool FileAudioSource::play() {
    bool wasPaused = paused.exchange(false);
    features.bpmRunning = true;
    return wasPaused;
}

uint64_t FileAudioSource::currentFrame() {
    std::lock_guard lock(mutex);
    return playFrame;
}

float FileAudioSource::currentVolume() {
    std::lock_guard lock(mutex);
    return volume;
}

void FileAudioSource::audioOut(ofSoundBuffer& out) {
    markDelivery();  // a paused track still hears from the server
    std::lock_guard lock(mutex);
    const size_t length = file.frameCount();
    // Returning here leaves playFrame in place and feeds nothing to the tracker, so after a pause
    // the track resumes on the frame where it stopped.
    if (!active || paused.load() || length == 0) {
        out.set(0.0f);
        return;
    }
    const size_t frames = out.getNumFrames();
    const size_t outChannels = out.getNumChannels();
    const size_t fileChannels = static_cast<size_t>(file.channelCount);
    mono.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        // With length 1000 and playFrame 900, a 512-frame buffer plays frames 900 to 999, then 0
        // to 411, and playFrame ends at 412. Taking the remainder per frame also lets a track
        // shorter than one buffer repeat within it.
        size_t p = static_cast<size_t>((playFrame + i) % length);
        const float* frame = file.samples.data() + p * fileChannels;
        double sum = 0.0;
        for (size_t c = 0; c < fileChannels; ++c) sum += sanitizeSample(frame[c]);
        float m = static_cast<float>(sum / static_cast<double>(fileChannels));
        mono[i] = m;
        for (size_t c = 0; c < outChannels; ++c) out[i * outChannels + c] = m * volume;
    }
    processForBeat({mono.data(), frames, 1, file.sampleRateHz});
    playFrame = (playFrame + frames) % length;
}
