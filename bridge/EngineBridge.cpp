// The bridge's lifecycle, callbacks, frame sharing and tap tempo.
#include "bridge/EngineBridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

#include <chrono>
#include <mutex>
#include <string>
#include <utility>

#include "bridge/BridgeConversions.h"
#include "engine/api/halcyra_engine.h"
#include "common/BoundedThread.h"

using bridge::utf8;

namespace {
// Delivery of callbacks to the GUI thread. Open while the bridge and a QCoreApplication both
// exist; a callback made after either has gone drops its news instead of touching a dead object.
// Held only around the posting of one event.
std::mutex deliveryMutex;
EngineBridge* deliveryTarget = nullptr;       // guarded by deliveryMutex
QCoreApplication* deliveryApp = nullptr;      // guarded by deliveryMutex

void closeDeliveryForApp() {
    std::lock_guard lock(deliveryMutex);
    deliveryApp = nullptr;
}

// Queues `emitSignal` to run on the bridge's (GUI) thread on a later turn of its event loop.
template <class F>
void post(F emitSignal) {
    std::lock_guard lock(deliveryMutex);
    if (!deliveryTarget || !deliveryApp) return;
    QMetaObject::invokeMethod(deliveryTarget, std::move(emitSignal), Qt::QueuedConnection);
}
}  // namespace

void bridge::postToGui(std::function<void()> emitSignal) { post(std::move(emitSignal)); }

EngineBridge& EngineBridge::instance() {
    static EngineBridge bridge;
    // Re-armed for each application object the process makes; its destructor closes delivery.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        std::lock_guard lock(deliveryMutex);
        if (deliveryApp != app) {
            deliveryApp = app;
            qAddPostRoutine(closeDeliveryForApp);
        }
    }
    return bridge;
}

EngineBridge::EngineBridge() {
    qRegisterMetaType<CatalogItem>();
    qRegisterMetaType<SharedStrand>();
    std::lock_guard lock(deliveryMutex);
    deliveryTarget = this;
}

EngineBridge::~EngineBridge() {
    {
        std::lock_guard lock(deliveryMutex);
        deliveryTarget = nullptr;
    }
    // A stopper still running is left behind when `stopper` goes.
    if (!joinStopper(stopWait)) qWarning("Bridge: the engine thread has not stopped at exit; leaving it");
}

// ---- Lifecycle ---------------------------------------------------------------------------------

bool EngineBridge::start(uint64_t nativeContext, const QString& dataPath) {
    if (running.load()) return true;
    if (!joinStopper(stopWait)) {
        qWarning("Bridge: the engine is still stopping after %d ms; not starting it again", stopWait);
        return false;
    }
    hlc_set_data_path(utf8(dataPath).constData());
    hlc_set_shared_gl_context(nativeContext);
    if (!hlc_engine_init()) return false;
    hlc_register_graph_changed_callback(onGraphChanged);
    hlc_register_strands_updated_callback(onStrandsUpdated);
    hlc_register_library_changed_callback(onLibraryChanged);
    hlc_register_resolution_changed_callback(onResolutionChanged);
    hlc_register_midi_learned_callback(onMidiLearned);
    hlc_register_settings_changed_callback(onSettingChanged);
    registrations += 6;
    hlc_engine_start();
    if (!hlc_engine_is_running()) {
        qWarning("Bridge: the engine thread did not start");
        return false;
    }
    running.exchange(true);
    startPublishing();
    return true;
}

void EngineBridge::stop() { stopWith(hlc_engine_stop); }

void EngineBridge::stopRendering() {
    hlc_engine_stop_rendering();
}

void EngineBridge::shutdown() { stopWith(hlc_engine_shutdown); }

void EngineBridge::stopWith(void (*stopCall)()) {
    if (!running.load()) return;
    stopPublishing();
    // The save (handed to the engine thread) and the stop run on a thread of their own, so a frame
    // step that hangs cannot hang the GUI.
    auto stopEngine = [stopCall] {
        hlc_save_default_config();
        stopCall();
        hlc_release_gl_context();  // this thread ends: the next start must find the context free
    };
    std::string error;
    stopper = BoundedThread::start("hlc-bridge-stop", stopEngine, error);
    if (!stopper) {
        // No thread to be had: stopping here beats leaving the engine running, but a save handed
        // to a hung step would hold this thread for good. The stop waits a bounded time; the save
        // then runs here once the engine thread has ended, and is refused with a line while a step
        // still runs.
        qWarning("Bridge: can't start the stopping thread (%s); stopping on this one, saving after the stop",
                 error.c_str());
        hlc_engine_stop();
        hlc_save_default_config();
        if (stopCall != &hlc_engine_stop) stopCall();
        hlc_release_gl_context();
    } else if (!joinStopper(stopWait)) {
        qWarning("Bridge: the engine thread did not stop within %d ms", stopWait);
    }
    running.exchange(false);
}

bool EngineBridge::joinStopper(int ms) {
    if (!stopper) return true;
    if (!stopper->waitFor(std::chrono::milliseconds(ms))) return false;
    stopper.reset();  // joins its thread
    return true;
}

// ---- Callbacks ---------------------------------------------------------------------------------

void EngineBridge::onGraphChanged() {
    // Whoever reads the graph next, the edit's own caller included, sees it as the edit left it.
    instance().published.markStale({QStringLiteral("graph"), QStringLiteral("connections")});
    post([] { emit EngineBridge::instance().graphChanged(); });
}

void EngineBridge::onStrandsUpdated() {
    post([] { emit EngineBridge::instance().strandsChanged(); });
}

void EngineBridge::onLibraryChanged() {
    post([] { emit EngineBridge::instance().libraryChanged(); });
}

void EngineBridge::onResolutionChanged() {
    post([] { emit EngineBridge::instance().resolutionChanged(); });
}

void EngineBridge::onMidiLearned(const char* paramId, const char* descriptor) {
    post([id = QString::fromUtf8(paramId), text = QString::fromUtf8(descriptor)] {
        emit EngineBridge::instance().midiLearned(id, text);
    });
}

void EngineBridge::onSettingChanged(const char* key) {
    post([id = QString::fromUtf8(key)] { emit EngineBridge::instance().settingChanged(id); });
}

// ---- Frame sharing and tap tempo ---------------------------------------------------------------

void EngineBridge::acquireFrames(const QString& id) {
    int& count = frameShareCounts[id];
    if (count++ == 0) hlc_start_sharing_frames(utf8(id).constData());
}

void EngineBridge::releaseFrames(const QString& id) {
    auto found = frameShareCounts.find(id);
    if (found == frameShareCounts.end()) return;
    if (--found.value() > 0) return;
    frameShareCounts.erase(found);
    if (running.load()) hlc_stop_sharing_frames(utf8(id).constData());
}

FrameExchange* EngineBridge::frameExchange(const QString& id) const {
    return hlc_get_frame_exchange(utf8(id).constData());
}

void EngineBridge::tapBpm(double timeSeconds) {
    if (!running.load()) return;
    if (timeSeconds < 0.0)
        timeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Queued: a tap never waits for a slow frame; its own time keeps the tempo right however late
    // the engine runs it.
    hlc_post_tap_bpm_at(
        timeSeconds, [](float bpm, void*) { post([bpm] { emit EngineBridge::instance().tapped(bpm); }); }, nullptr);
}
