#include "engine/kit/ofSoundStream.h"

#include <rtaudio/RtAudio.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "engine/kit/ofLog.h"
#include "common/BoundedThread.h"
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

// Opens and closes under way on their own threads. An open lets go of the listing lock before it
// starts its stream and records how it went (and may then close what it opened), so the exit waits
// for these as well as for the lock.
std::atomic<int> streamWorkInFlight{0};
struct StreamWorkInFlight {
    StreamWorkInFlight() { ++streamWorkInFlight; }
    ~StreamWorkInFlight() { --streamWorkInFlight; }
    StreamWorkInFlight(const StreamWorkInFlight&) = delete;
    StreamWorkInFlight& operator=(const StreamWorkInFlight&) = delete;
};

// RtAudio's PulseAudio back-end lists devices through process-wide state (its main loop, which the
// callbacks of every listing use): two listings at once, in streams opening or in a device listing,
// can call into the other's freed loop when the server goes away. One listing at a time, then.
// Never destroyed: a thread left behind by a server that does not answer may still hold it at exit.
// That state is static data of RtAudio's library, destroyed at exit: the exit first waits a little
// (half a second at most) for a listing, an open or a close still under way (a thread left behind
// by a slow server).
std::mutex& deviceListingMutex() {
    static auto* mutex = new std::mutex;
    // Made after RtAudio's static data, so destroyed before it. It asks with try_lock: a timed lock
    // (pthread_mutex_clocklock) is one the thread sanitizer cannot see taken.
    static struct ExitWait {
        ~ExitWait() {
            for (int look = 0; look < 50; ++look) {
                if (streamWorkInFlight.load() == 0 && mutex->try_lock()) {
                    mutex->unlock();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    } exitWait;
    return *mutex;
}

// The server numbers its devices in its own order, which moves when a device comes or goes: a
// device whose listed number now names another is found by its name.
unsigned deviceIndex(RtAudio& audio, const ofSoundDevice& device, bool isInput, unsigned count) {
    auto isNamed = [&](unsigned index) {
        RtAudio::DeviceInfo info = audio.getDeviceInfo(index);
        return info.probed && info.name == device.name && (isInput ? info.inputChannels : info.outputChannels) > 0;
    };
    const auto listed = static_cast<unsigned>(device.deviceID);
    if (listed < count && isNamed(listed)) return listed;
    for (unsigned index = 0; index < count; ++index)
        if (isNamed(index)) return index;
    throw std::runtime_error("no device named \"" + device.name + "\" (the server lists " + std::to_string(count) +
                             ")");
}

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

// One opened stream and what its callbacks reach. The owner, the threads that open and close it
// and its sound thread share it; a thread left behind keeps it until that thread ends, so the
// sound thread never outlives what it writes to.
struct ofSoundStream::Core {
    explicit Core(const ofSoundStreamSettings& streamSettings) : settings(streamSettings) {}

    // Set by the opening thread before the stream starts; read-only after.
    ofSoundStreamSettings settings;
    unsigned bufferFrames = 0;
    // The sound thread only.
    ofSoundBuffer inBuffer;
    ofSoundBuffer outBuffer;
    bool isThreadNamed = false;
    // Set once by the sound thread when the stream fails.
    std::atomic<bool> failed{false};
    std::atomic<bool> isStarted{false};

    // The sound thread holds it (never waiting for it) while it calls the owner's callbacks, and
    // the owner takes it once to let go of the stream: from then on no callback reaches the owner.
    std::mutex deliveryMutex;
    bool isDelivering = true;  // guarded by deliveryMutex

    // How the open goes; guarded by openMutex.
    std::mutex openMutex;
    bool isOpenEnded = false;
    bool isOpenLate = false;     // the owner went on without the outcome: a failure reaches a callback
    bool isOpenGivenUp = false;  // the owner let go: the opening thread closes what it opened
    bool isOpened = false;
    std::string openError;

    // The opening and the closing thread only, one after the other. Last, so it is destroyed (and
    // its sound thread joined) before the buffers its callbacks use.
    std::unique_ptr<RtAudio> audio;

    void open();
    void shut();
    void stopDelivering() {
        std::lock_guard lock(deliveryMutex);
        isDelivering = false;
    }

    static int onStreamBuffer(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                              void* self);
    static void onStreamError(int type, const std::string& text);
    // The stream whose callbacks run on this thread: RtAudio's error callback names no stream.
    static thread_local Core* streamOfThisThread;
};

thread_local ofSoundStream::Core* ofSoundStream::Core::streamOfThisThread = nullptr;

namespace {

std::string notAnswered(std::chrono::milliseconds wait) {
    std::ostringstream text;
    text << "the sound server did not answer within " << static_cast<double>(wait.count()) / 1000.0 << " s";
    return text.str();
}

// Runs `work` on a thread named `name` and waits for it at most `wait`; false when it had not
// ended by then (it goes on alone) or no thread could be started (`error` says why).
bool runBounded(const char* name, std::function<void()> work, std::chrono::milliseconds wait, std::string& error) {
    std::unique_ptr<BoundedThread> thread = BoundedThread::start(name, std::move(work), error);
    return thread && thread->waitFor(wait);
}

}  // namespace

void ofSoundStream::Core::open() {
    const StreamWorkInFlight inFlight;
    std::string error;
    bool isOpenedHere = false;
    bool isAnswered = false;  // the server listed its devices: a failure after that is a refusal
    std::unique_lock listing(deviceListingMutex());  // until the stream is open: opening may list again
    // Opens queue here behind one the server has not answered: those let go of meanwhile are skipped.
    bool isWanted = true;
    {
        std::lock_guard lock(openMutex);
        isWanted = !isOpenGivenUp;
    }
    if (isWanted) audio = makeAudio(settings.getApi(), error);
    if (audio) {
        try {
            const unsigned count = audio->getDeviceCount();
            isAnswered = count > 0;
            RtAudio::StreamParameters in;
            RtAudio::StreamParameters out;
            if (settings.numInputChannels > 0) {
                const ofSoundDevice* device = settings.getInDevice();
                in.deviceId = device ? deviceIndex(*audio, *device, true, count) : audio->getDefaultInputDevice();
                in.nChannels = settings.numInputChannels;
            }
            if (settings.numOutputChannels > 0) {
                const ofSoundDevice* device = settings.getOutDevice();
                out.deviceId = device ? deviceIndex(*audio, *device, false, count) : audio->getDefaultOutputDevice();
                out.nChannels = settings.numOutputChannels;
            }
            // An index past the list would reach the API unchecked on some back-ends.
            if ((in.nChannels > 0 && in.deviceId >= count) || (out.nChannels > 0 && out.deviceId >= count))
                throw std::runtime_error("no such device (the server lists " + std::to_string(count) + ")");
            RtAudio::StreamOptions options;
            options.numberOfBuffers = settings.numBuffers;
            options.streamName = "Halcyra";
            bufferFrames = settings.bufferSize;
            // RtAudio starts the stream's thread inside openStream and does not always hand it over
            // through a lock before the first callback: what that thread touches is ready before then.
            inBuffer.allocate(bufferFrames, settings.numInputChannels, settings.sampleRate);
            outBuffer.allocate(bufferFrames, settings.numOutputChannels, settings.sampleRate);
            // With an error callback RtAudio reports a lost server there instead of spinning
            // silently (or throwing on its own thread).
            audio->openStream(out.nChannels > 0 ? &out : nullptr, in.nChannels > 0 ? &in : nullptr, RTAUDIO_FLOAT32,
                              settings.sampleRate, &bufferFrames, &Core::onStreamBuffer, this, &options,
                              [](RtAudioError::Type type, const std::string& text) {
                                  Core::onStreamError(static_cast<int>(type), text);
                              });
            listing.unlock();
            audio->startStream();
            isStarted = true;
            isOpenedHere = true;
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (listing.owns_lock()) listing.unlock();
    if (!isOpenedHere) shut();
    bool isGivenUp = false;
    bool isLate = false;
    {
        std::lock_guard lock(openMutex);
        isOpenEnded = true;
        isOpened = isOpenedHere;
        openError = error;
        isGivenUp = isOpenGivenUp;
        isLate = isOpenLate;
    }
    if (isGivenUp) {
        shut();  // nobody uses it
    } else if (isLate && !isOpenedHere) {
        failed = true;
        // A server that answered and then refused the open refused it, however late.
        const auto& callback = isAnswered && settings.refusalCallback ? settings.refusalCallback : settings.errorCallback;
        std::unique_lock delivery(deliveryMutex);
        if (isDelivering && callback) callback(error);
    }
}

void ofSoundStream::Core::shut() {
    const StreamWorkInFlight inFlight;
    isStarted = false;
    if (!audio) return;
    try {
        if (audio->isStreamRunning()) audio->abortStream();
        if (audio->isStreamOpen()) audio->closeStream();
    } catch (const std::exception& e) {
        ofLogVerbose("ofSoundStream") << "close: " << e.what();
    }
    audio.reset();
}

ofSoundStream::ofSoundStream() = default;

ofSoundStream::~ofSoundStream() {
    close();
}

// ---- Device listing ----------------------------------------------------------------------------

namespace {

std::vector<ofSoundDevice> listDevices(ofSoundDevice::Api api, std::string& error) {
    std::vector<ofSoundDevice> devices;
    std::lock_guard listing(deviceListingMutex());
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

// One listing: its thread writes the result before it ends; waiters read it after.
struct Listing {
    ofSoundDevice::Api api = ofSoundDevice::Api::DEFAULT;
    std::vector<ofSoundDevice> devices;
    std::string error;
    bool isWarned = false;  // guarded by listingMutex: its one warning is written
};

// RtAudio's PulseAudio listing turns a main loop with no time limit, so it runs on a thread of its
// own. The listing in progress (or ended and not yet taken) stays here, so no second one piles up
// behind a server that does not answer.
std::mutex listingMutex;
std::shared_ptr<Listing> listing;              // guarded by listingMutex
std::shared_ptr<BoundedThread> listingThread;  // guarded by listingMutex

}  // namespace

std::vector<ofSoundDevice> ofSoundStream::getDeviceList(ofSoundDevice::Api api) {
    bool hasEnded = false;
    return getDeviceList(api, kListingWait, hasEnded);
}

std::vector<ofSoundDevice> ofSoundStream::getDeviceList(ofSoundDevice::Api api, std::chrono::milliseconds wait,
                                                        bool& hasEnded) {
    hasEnded = false;
    std::shared_ptr<Listing> mine;
    std::shared_ptr<BoundedThread> thread;
    {
        std::lock_guard lock(listingMutex);
        if (listingThread && listing->api != api) {
            if (!listingThread->hasEnded()) {
                ofLogVerbose("ofSoundStream") << "device list: the last listing still waits on the sound server";
                return {};
            }
            listingThread.reset();  // another API's result that nobody took
        }
        if (!listingThread) {
            auto fresh = std::make_shared<Listing>();
            fresh->api = api;
            std::string error;
            listingThread = BoundedThread::start(
                "hlc-devices", [fresh] { fresh->devices = listDevices(fresh->api, fresh->error); }, error);
            if (!listingThread) {
                ofLogError("ofSoundStream") << "device list: can't start its thread: " << error;
                return {};
            }
            listing = fresh;
        }
        mine = listing;
        thread = listingThread;
    }
    if (!thread->waitFor(wait)) {
        std::lock_guard lock(listingMutex);
        if (wait.count() > 0 && !std::exchange(mine->isWarned, true))
            ofLogWarning("ofSoundStream") << "device list: " << notAnswered(wait);
        return {};
    }
    {
        std::lock_guard lock(listingMutex);
        if (listingThread == thread) {
            listingThread.reset();
            listing.reset();
        }
    }
    hasEnded = true;
    if (!mine->error.empty()) ofLogVerbose("ofSoundStream") << "device list: " << mine->error;
    return mine->devices;
}

// ---- The stream --------------------------------------------------------------------------------

bool ofSoundStream::setup(const ofSoundStreamSettings& streamSettings, std::chrono::milliseconds wait) {
    close(wait);
    lastError.clear();
    auto opening = std::make_shared<Core>(streamSettings);
    // Waiting for nothing, the outcome is the callbacks' from the start, however soon it comes.
    opening->isOpenLate = wait.count() <= 0;
    std::string error;
    runBounded(
        "hlc-sound-open", [opening] { opening->open(); }, wait, error);
    {
        std::lock_guard lock(opening->openMutex);
        if (!opening->isOpenEnded && !error.empty()) {
            lastError = "open: can't start its thread: " + error;
        } else if (!opening->isOpenEnded || opening->isOpenLate) {
            // The server took the connection and has not answered: the stream starts once it does.
            opening->isOpenLate = true;
            if (wait.count() > 0) {
                lastError = "open: " + notAnswered(wait);
                ofLogVerbose("ofSoundStream") << lastError << "; the stream starts once it answers";
            }
            bufferFrames = opening->isOpened ? opening->bufferFrames : streamSettings.bufferSize;
            core = std::move(opening);
            return true;
        } else if (!opening->isOpened) {
            lastError = opening->openError;
        }
    }
    if (!lastError.empty()) {
        ofLogVerbose("ofSoundStream") << lastError;
        return false;
    }
    bufferFrames = opening->bufferFrames;
    core = std::move(opening);
    return true;
}

void ofSoundStream::stop() {
    close();
}

void ofSoundStream::close(std::chrono::milliseconds wait) {
    if (!core) return;
    std::shared_ptr<Core> closing = std::move(core);
    closing->stopDelivering();
    {
        std::lock_guard lock(closing->openMutex);
        if (!closing->isOpenEnded) {
            closing->isOpenGivenUp = true;  // the opening thread closes it once the server answers
            return;
        }
    }
    auto thread = BoundedThread::startOrRunHere(
        "hlc-sound-close", [closing] { closing->shut(); },
        [](const std::string& error) {
            ofLogWarning("ofSoundStream") << "close: can't start its thread (" << error << "); closing here";
        });
    if (!thread || wait.count() <= 0 || thread->waitFor(wait)) return;
    ofLogWarning("ofSoundStream") << "close: " << notAnswered(wait)
                                  << "; the stream closes on its own once it answers";
}

bool ofSoundStream::isOpening() const {
    if (!core) return false;
    std::lock_guard lock(core->openMutex);
    return !core->isOpenEnded;
}

bool ofSoundStream::isRunning() const {
    return core && core->isStarted && !core->failed;
}

bool ofSoundStream::hasFailed() const {
    return core && core->failed;
}

int ofSoundStream::Core::onStreamBuffer(void* output, void* input, unsigned int frames, double, unsigned int,
                                        void* self) {
    auto* core = static_cast<Core*>(self);
    if (!core->isThreadNamed) {
        setCurrentThreadName("hlc-sound");
        core->isThreadNamed = true;
    }
    streamOfThisThread = core;
    const ofSoundStreamSettings& settings = core->settings;
    const size_t outSamples = static_cast<size_t>(frames) * settings.numOutputChannels;
    if (core->failed.load()) {
        // The server is gone: stop instead of handing stale buffers on at full speed.
        if (output) std::memset(output, 0, outSamples * sizeof(float));
        return 2;
    }
    std::unique_lock delivery(core->deliveryMutex, std::try_to_lock);
    if (!delivery.owns_lock() || !core->isDelivering) {
        // The owner let go: silence until the closing thread has stopped the stream.
        if (output) std::memset(output, 0, outSamples * sizeof(float));
        return 0;
    }
    if (input && settings.numInputChannels > 0) {
        ofSoundBuffer& buffer = core->inBuffer;
        buffer.resize(static_cast<size_t>(frames) * settings.numInputChannels);
        std::memcpy(buffer.getBuffer().data(), input, buffer.size() * sizeof(float));
        if (settings.inCallback) settings.inCallback(buffer);
    }
    if (output && settings.numOutputChannels > 0) {
        ofSoundBuffer& buffer = core->outBuffer;
        buffer.resize(outSamples);
        buffer.set(0.0f);
        if (settings.outCallback) settings.outCallback(buffer);
        std::memcpy(output, buffer.getBuffer().data(), buffer.size() * sizeof(float));
    }
    return 0;
}

void ofSoundStream::Core::onStreamError(int type, const std::string& text) {
    Core* core = streamOfThisThread;
    // Errors on other threads come from opening or closing, which report through their own paths.
    if (!core || type == RtAudioError::DEBUG_WARNING) return;
    if (core->failed.exchange(true)) return;
    ofLogVerbose("ofSoundStream") << "stream failed: " << text;
    std::unique_lock delivery(core->deliveryMutex, std::try_to_lock);
    if (delivery.owns_lock() && core->isDelivering && core->settings.errorCallback) core->settings.errorCallback(text);
}
