/*
 * Runs a capture of the system's sound output on its own thread and hands each packet to
 * processForBeat. setup launches captureThread, which obtains a capture object, lets capture open,
 * check, start and drain it, then tears it down. The outcome of a start comes back through
 * reportStart, a lost server through isServerLost. The running flag carries the stop request one
 * way and the end of the thread the other; startMutex guards the start state and the pointer
 * through which stop interrupts a blocked capture.
 */
#include "engine/audio/SystemAudioSource.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/kit/ofLog.h"
#include "engine/platform/ThreadName.h"
#include "engine/platform/ThreadPriority.h"

namespace {
const char* const kModule = "SystemAudioSource";
// The one line of a capture that the sound server dropped while it ran.
std::string lostLine(const std::string& error) {
    return "lost the sound server (" + error + "); listening again once it answers";
}
}  // namespace

SystemAudioSource::SystemAudioSource(CaptureFactory factory, SteadyClock clock)
    : AudioSource(std::move(clock)), makeCapture(std::move(factory)) {}

SystemAudioSource::~SystemAudioSource() {
    stop();
}

nlohmann::json SystemAudioSource::toJson() {
    return {{"type", 2}, {"id", id}, {"name", name}, {"targetPID", targetPID}, {"isGlobalTap", isGlobalTap}};
}

// A key that is absent leaves its member as it was.
void SystemAudioSource::fromJson(const nlohmann::json& json) {
    if (json.contains("id")) id = json["id"].get<std::string>();
    if (json.contains("name")) name = json["name"].get<std::string>();
    if (json.contains("targetPID")) targetPID = json["targetPID"].get<uint32_t>();
    if (json.contains("isGlobalTap")) isGlobalTap = json["isGlobalTap"].get<bool>();
}

void SystemAudioSource::setup() {
    if (running.load()) {
        ofLogWarning(kModule) << "setup() called while already running — ignoring";
        return;
    }
    // A capture thread that ended on its own after a failure is joined before a new one starts.
    if (thread.joinable()) thread.join();
    {
        std::lock_guard lock(startMutex);
        startState = StartState::Pending;
    }
    // Cleared before the start, whose outcome comes on the capture thread.
    wasServerLostAtStart = isServerLost.exchange(false);
    isServerNotAnswering = false;
    markDelivery();
    // Both are set before the thread exists: captureThread takes a cleared running for a stop, and
    // the active = false of a quick failure must not be overwritten here.
    active = true;
    running.store(true);
    try {
        thread = std::thread(&SystemAudioSource::captureThread, this);
    } catch (const std::system_error& error) {  // the process's thread limit: the source hears nothing
        running.store(false);
        active = false;
        isServerLost = wasServerLostAtStart;
        ofLogError(kModule) << "no thread to capture the system audio (" << error.what() << ")";
    }
}

bool SystemAudioSource::isOpening() const {
    std::lock_guard lock(startMutex);
    // Both conditions are needed: when no thread could be created, the state stays Pending while
    // running is false.
    return running.load() && startState == StartState::Pending;
}

// Clears running before taking startMutex, while captureThread publishes liveCapture and then
// checks running under the same mutex. Whichever side gets the lock first, the capture receives
// its interrupt. The lock is released before the join, because the ending thread takes it too and
// the two would otherwise wait for each other.
void SystemAudioSource::stop() {
    running.exchange(false);
    {
        std::lock_guard lock(startMutex);
        if (liveCapture) liveCapture->interrupt();
    }
    if (thread.joinable()) thread.join();
    active = false;
    isServerLost = false;  // after the join: a stopped source is never reopened
    isServerNotAnswering = false;
}

void SystemAudioSource::reportStart(StartState state) {
    std::lock_guard lock(startMutex);
    if (startState != StartState::Pending) return;  // the first report stands
    startState = state;
    if (state != StartState::Failed) return;
    active = false;
    // The server was already lost before this attempt, so the mark that setup cleared comes back
    // and the source goes on waiting.
    if (wasServerLostAtStart) isServerLost = true;
}

void SystemAudioSource::captureThread() {
    setCurrentThreadName("hlc-sys-audio");
    if (requestSoundPriority() == SoundPriority::Normal)
        ofLogWarning(kModule) << "no raised priority granted — capture will run at normal priority";
    std::unique_ptr<SystemAudioCapture> device = makeCapture ? makeCapture() : nullptr;
    if (device) {
        {
            std::lock_guard lock(startMutex);
            liveCapture = device.get();
            if (!running.load()) device->interrupt();  // stopped before it began
        }
        capture(*device);
        device->close();
        // The pointer is cleared under the lock before device is destroyed, so stop cannot
        // interrupt a dead object.
        std::lock_guard lock(startMutex);
        liveCapture = nullptr;
    } else {
        ofLogError(kModule) << "no system audio capture on this platform";
    }
    running.store(false);
    // Reached however the capture ended. After a successful start the state is already Capturing
    // and this report changes nothing; otherwise it makes the source inactive.
    reportStart(StartState::Failed);
}

void SystemAudioSource::capture(SystemAudioCapture& device) {
    std::string error;
    // A start that failed because the server did not answer waits for it like a lost server.
    auto failStart = [&] {
        if (!running.load()) return;  // stopped meanwhile: nothing to tell
        // An error without a timeout is only logged here; reportStart makes the source inactive as
        // the thread ends.
        if (!device.hasTimedOut()) {
            ofLogError(kModule) << error;
            return;
        }
        ofLogError(kModule) << "the sound server does not answer (" << error << "); listening once it answers";
        markNotAnswering();
        isServerLost = true;
        active = false;
    };
    if (!device.open(error)) {
        failStart();
        return;
    }
    ofLogNotice(kModule) << "device: " << device.deviceName();
    SystemAudioCapture::Format format;
    if (!device.mixFormat(format, error)) {
        ofLogError(kModule) << error;
        return;
    }
    if (!format.isFloat32) {
        ofLogError(kModule) << "mixer format is not float32 (format=" << format.name
                            << ") — PulseAudio capture requires float32";
        return;
    }
    if (format.sampleRateHz == 0 || format.channelCount == 0) {
        ofLogError(kModule) << "mixer format has no rate or channels (" << format.sampleRateHz << " Hz, "
                            << format.channelCount << "ch)";
        return;
    }
    mixRateHz.store(format.sampleRateHz);
    mixChannels.store(format.channelCount);
    ofLogNotice(kModule) << "mix format: " << format.sampleRateHz << " Hz, " << format.channelCount << "ch float32";
    // Done before start, on the thread that later runs processForBeat, so no packet is analysed
    // while the buffers change size.
    analyzer.setSamplingFrequency(static_cast<int>(format.sampleRateHz));
    analyzer.setFrameSize(kFrameSize);
    if (!device.start(error)) {
        failStart();
        return;
    }
    markDelivery();  // the server answered; an idle sink may take a moment to send its first packet
    reportStart(StartState::Capturing);

    const size_t channels = format.channelCount;
    while (running.load()) {
        SystemAudioCapture::WaitResult result = device.wait(kWaitMs, error);
        // Checked before the result, so a wait that fails because stop interrupted it is not
        // reported as a lost server.
        if (!running.load()) break;
        if (result == SystemAudioCapture::WaitResult::Timeout) continue;
        if (result == SystemAudioCapture::WaitResult::Failed) {
            ofLogError(kModule) << lostLine(error);
            isServerLost = true;
            break;
        }
        // Drain every packet that is waiting.
        while (true) {
            SystemAudioCapture::Packet packet;
            if (!device.nextPacket(packet, error)) {
                ofLogError(kModule) << lostLine(error);
                isServerLost = true;
                return;
            }
            if (packet.frameCount == 0) break;
            // Samples are interleaved: 480 frames of 2 channels make 960 floats. They are copied
            // so that the packet can be released before the analysis runs.
            const size_t count = packet.frameCount * channels;
            packetSamples.resize(count);
            if (packet.samples)
                std::copy_n(packet.samples, count, packetSamples.begin());
            else
                std::fill(packetSamples.begin(), packetSamples.end(), 0.0f);  // a silent packet
            device.releasePacket();
            processForBeat(
                {packetSamples.data(), count, static_cast<int>(channels), static_cast<int>(format.sampleRateHz)});
        }
    }
}
