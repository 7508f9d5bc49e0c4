/*
 * Drives the engine: setup() obtains an OpenGL context and brings the services up, then each
 * update() carries out one frame step, from queued tasks through parameters, sources, effects and
 * previews to saving and input. Other threads hand work over with enqueue(), and it runs at the
 * start of a step or between two steps. The data path and share context must be given before
 * setup(). Ownership of the context is tracked in contextThread, claimed by makeContextCurrent()
 * and given up by releaseContext(). Time stamps taken along a step feed the slow-frame report.
 */
#include "engine/runtime/EngineLoop.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/runtime/ConfigService.h"
#include "engine/runtime/EnginePreferences.h"
#include "engine/sources/IOSurfaceTextureManager.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/runtime/StepEnded.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofUtils.h"
#include "engine/library/FontLibrary.h"
#include "engine/library/StrandService.h"
#include "engine/library/TextureLibrary.h"
#include "engine/parameters/MidiService.h"
#include "engine/platform/GlxShareContext.h"
#include "engine/parameters/MidiSmoothingService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/VideoSourceService.h"

// Null means no callback. update() loads it into a local before testing it, so a change to null
// from another thread cannot fall between the test and the call.
std::atomic<void (*)()> engineStepEnded{nullptr};

namespace {
// Filled before set-up on the user-interface thread.
std::string dataPath;
// When this is null, set-up adopts the current kit window or makes a hidden one.
void* shareContextHandle = nullptr;

double steadyNowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The data folder must end in a separator so the kit joins relative paths under it.
std::string withTrailingSeparator(std::string path) {
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path;
}
}  // namespace

// Moves only by whole periods, which keeps the grid's phase. With a 10 ms period and the deadline
// at 100, a step started at 100 gives 110. One started at 137 first gives 110, then adds (27 / 10
// + 1) = 3 periods and gives 140. A start exactly on 110 gives 120, so the result is later than
// the start. The period must be above zero, as it is a divisor.
StepPacer::Clock::time_point StepPacer::next(Clock::time_point stepStart, Clock::duration period) {
    deadline += period;
    if (stepStart >= deadline) deadline += ((stepStart - deadline) / period + 1) * period;
    return deadline;
}

// Integer division rounds down: 60 steps a second give 16,666,666 ns. Raising the rate to at least
// 1 avoids dividing by zero.
StepPacer::Clock::duration StepPacer::periodOf(int32_t rate) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1'000'000'000 / std::max(rate, 1)));
}

EngineLoop& EngineLoop::instance() {
    static EngineLoop* loop = new EngineLoop();  // never destroyed: the engine thread may outlive main
    return *loop;
}

void EngineLoop::setDataPath(const std::string& path) { dataPath = path; }
void EngineLoop::setShareContext(void* handle) { shareContextHandle = handle; }

void EngineLoop::setStepClock(StepClock clock) { stepClock = std::move(clock); }
double EngineLoop::nowMs() const { return stepClock ? stepClock() : steadyNowMs(); }

// Leaves either sharedContext or engineWindow filled, and the other code tells the two cases apart
// by which one is set.
bool EngineLoop::createContextWindows() {
    if (shareContextHandle) {
        // The user interface's context is a GLX context: the engine's joins its share group directly.
        std::string error;
        sharedContext = GlxShareContext::create(shareContextHandle, error);
        if (!sharedContext) {
            ofLogError("EngineLoop") << "Sharing the user interface's OpenGL context failed: " << error;
            return false;
        }
        return sharedContext->makeCurrent();
    }
    ofGLFWWindowSettings settings;
    settings.setGLVersion(3, 3);
    settings.setSize(64, 64);
    // The window exists only for its context and is not meant to be seen.
    settings.visible = false;
    engineWindow = ofCreateWindow(settings);
    if (auto* glfw = dynamic_cast<ofAppGLFWWindow*>(engineWindow.get())) glfw->hide();
    return engineWindow != nullptr;
}

// The null test matters before set-up, when a thread without a context would otherwise compare
// null with null and count as current.
bool EngineLoop::isContextCurrent() const { return glContext && ofGetCurrentGLContext() == glContext; }

// A default-constructed thread id stands for "no owner".
bool EngineLoop::contextOwnedElsewhere() const {
    std::thread::id owner = contextThread.load();
    return owner != std::thread::id() && owner != std::this_thread::get_id();
}

bool EngineLoop::makeContextCurrent() {
    if (!glContext || contextOwnedElsewhere()) return false;
    if (!isContextCurrent()) {
        if (sharedContext)
            sharedContext->makeCurrent();
        else if (windowHandle)
            ofMakeWindowHandleCurrent(windowHandle);
    }
    // The calls above report nothing back here, so the context is checked again and ownership is
    // taken only once it really is current.
    if (!isContextCurrent()) return false;
    contextThread = std::this_thread::get_id();
    return true;
}

void EngineLoop::releaseContext() {
    if (isContextCurrent()) {
        if (sharedContext)
            sharedContext->release();
        else
            ofReleaseCurrentContext();
    }
    std::thread::id self = std::this_thread::get_id();
    // Clears the owner only if it is this thread; a call from any other thread leaves the owner's
    // claim as it is.
    contextThread.compare_exchange_strong(self, std::thread::id());
}

void EngineLoop::setup() {
    // A repeated call after success does nothing. After a failed attempt setUp is still false.
    if (setUp) return;
    if (!dataPath.empty()) ofSetDataPathRoot(std::filesystem::path(withTrailingSeparator(dataPath)));

    // A caller's own kit window (the tests') is adopted; any other context current here is not ours.
    if (!ofGetCurrentWindowHandle() && !createContextWindows()) {
        ofLogError("EngineLoop") << "Failed to create OpenGL context";
        return;
    }
    // The context stays current here, owned by this thread, until the engine thread takes it.
    windowHandle = engineWindow ? engineWindow->getWindowContext() : (sharedContext ? nullptr : ofGetCurrentWindowHandle());
    // Also identifies a shared GLX context, for which windowHandle stays null.
    glContext = ofGetCurrentGLContext();
    contextThread = std::this_thread::get_id();

    // A global switch to ordinary 2D textures with 0 to 1 coordinates. It affects textures
    // allocated afterwards, so it comes before the libraries and services.
    ofDisableArbTex();

    // The results are dropped: these calls are made for what first use sets up, while the context
    // is current on this thread.
    TextureLibrary::instance();
    StrandService::getService();
    LayoutStateService::getService();
    VideoSourceService::getService();
    FontLibrary::instance().loadEditorFonts();

    // A folder that cannot be made does not stop set-up, as this overload reports through the
    // error code instead of throwing.
    std::error_code ignored;
    std::string userData = ConfigService::userDataFolder();
    std::filesystem::create_directories(userData, ignored);
    for (const char* sub : {"sentry", "shaders", "videos", "strands", "exports"})
        std::filesystem::create_directories(userData + "/" + sub, ignored);
    for (const std::string& folder : ConfigService::getService()->shaderFolders())
        std::filesystem::create_directories(folder, ignored);

    // Loads the default workspace, so it comes after the services and folders above.
    EnginePreferences::setup();
    StrandService::getService()->setup();
    ParameterService::getService();
    TimeParameters::instance().registerWithServices();

    publishAudioFeatures();  // from here on the sources' analysis hands its values over
    // Set once the services are up, because update() does nothing until then.
    setUp = true;

    if (const char* leak = std::getenv("HLC_LEAK_TEST")) {
        char* end = nullptr;
        long cycles = std::strtol(leak, &end, 10);
        // Accepts a whole number from 1 to 1,000,000 and nothing else: "500" starts the test,
        // while "", "500x" and "0" are ignored. The upper limit also keeps the cast to int in
        // range.
        if (end != leak && *end == '\0' && cycles > 0 && cycles <= 1000000) {
            ofLogNotice("EngineLoop") << "HLC_LEAK_TEST=" << cycles << " \u2014 running leak test in 3s";
            startLeakTestThread(static_cast<int>(cycles));
        }
    }
}

void EngineLoop::publishAudioFeatures() {
    for (const std::shared_ptr<AudioSource>& source : AudioSourceService::getService()->sources())
        source->features.publish();
}

uint64_t EngineLoop::enqueue(const std::function<void()>& task) {
    uint64_t number = 0;
    {
        std::lock_guard lock(taskMutex);
        tasks.push_back(task);
        // Numbered under the same lock as the push, so the numbers follow the queue's order.
        number = ++tasksQueued;
    }
    // Notified after the lock is released, so the woken thread need not wait for it.
    taskQueued.notify_one();
    return number;
}

void EngineLoop::runTasksBetweenSteps() {
    double stamps[9];
    stamps[0] = nowMs();
    heartbeatMs = static_cast<int64_t>(stamps[0]);
    runTasks();
    // Every later stamp gets the same time, so a 300 ms batch is reported as tasks 300 and all the
    // other spans 0.
    std::fill(std::begin(stamps) + 1, std::end(stamps), nowMs());
    heartbeatMs = 0;
    // Reported like a frame step whose tasks took that long.
    if (static_cast<int64_t>(stamps[8] - stamps[0]) > 250) printSlowFrame(stamps);
}

bool EngineLoop::waitForTasks(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(taskMutex);
    // The condition covers both a task queued before the wait began and a wake-up without a cause.
    return taskQueued.wait_until(lock, deadline, [this] { return !tasks.empty(); });
}

void EngineLoop::runTasks() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(taskMutex);
        // The batch is taken out under the lock but run without it, so a task may call enqueue()
        // without a deadlock. What it adds waits for the next call.
        batch.swap(tasks);
    }
    while (!batch.empty()) {
        // Moved out of the batch before it runs, so each task and what it captured is destroyed
        // before the next one starts.
        std::function<void()> task = std::move(batch.front());
        batch.pop_front();
        task();
    }
}

void EngineLoop::update() {
    if (!setUp) return;

    // Counted before the suspension test below, so fps measures steps, rendered or not. For
    // example, 61 steps in 1.02 s give about 59.8.
    framesSinceFpsSample++;
    double t = static_cast<double>(ofGetElapsedTimef());
    if (t - lastFpsSampleTime >= 1.0) {
        fps = static_cast<float>(framesSinceFpsSample) / static_cast<float>(t - lastFpsSampleTime);
        framesSinceFpsSample = 0;
        lastFpsSampleTime = t;
    }

    double stamps[9];
    stamps[0] = nowMs();
    heartbeatMs = static_cast<int64_t>(stamps[0]);

    runTasks();
    stamps[1] = nowMs();

    // Read after the tasks have run, so a task that changes the budget affects this very step.
    // Tasks and the step-ended callback still run while rendering is suspended.
    int32_t budget = renderBudget.load();
    if (budget == 0 || isRenderingStopped.load()) {
        if (auto callback = engineStepEnded.load()) callback();
        heartbeatMs = 0;
        return;
    }
    // Only a positive budget counts down: 2 allows two rendered steps and then rests at 0, while
    // -1 is left alone.
    if (budget > 0) renderBudget.fetch_sub(1);
    renderedFrames.fetch_add(1, std::memory_order_relaxed);

    // Values are brought up to date first, then the sources, then the effects, so processFrame()
    // runs after this step's updates of both.
    publishAudioFeatures();
    OscillationService::getService()->update();
    ParameterService::getService()->update();
    MidiSmoothingService::getService()->update();
    stamps[2] = nowMs();

    VideoSourceService::getService()->update();
    stamps[3] = nowMs();

    ShaderChainerService::getService()->processFrame();
    stamps[4] = nowMs();

    tickPreviews();
    stamps[5] = nowMs();

    IOSurfaceTextureManager::instance().publishAll();
    TimeParameters::instance().advance(ofGetElapsedTimef());
    stamps[6] = nowMs();

    ConfigService* config = ConfigService::getService();
    config->update();
    // Compares at most once in 50 s. As lastConfigCompareTime starts at 0, the first comparison
    // comes when the elapsed time reaches 50 s.
    if (t - lastConfigCompareTime >= 50.0 && t >= 10.0) {
        lastConfigCompareTime = t;
        config->checkForChanges();
    }
    stamps[7] = nowMs();

    AudioSourceService::getService()->update();
    MidiService::getService()->update();
    // Runs before the last stamp, so its time is counted under "audio+midi".
    if (auto callback = engineStepEnded.load()) callback();
    stamps[8] = nowMs();

    heartbeatMs = 0;
    if (static_cast<int64_t>(stamps[8] - stamps[0]) > 250) printSlowFrame(stamps);
}

void EngineLoop::printSlowFrame(const double (&stamps)[9]) {
    // Each span is cut to whole milliseconds on its own, so the parts may add up to less than the
    // total: two spans of 1.6 show as 1 and 1, their sum of 3.2 as 3.
    auto span = [&](int from, int to) { return static_cast<int>(stamps[to] - stamps[from]); };
    // Queries OpenGL, so the engine's context must be current on this thread.
    GpuMemoryInfo gpu = gpuMemoryInfo();
    logMessage("[engine] slow frame %d ms: tasks %d, update %d, sources %d, effects %d, previews %d, blit %d, "
               "save %d, audio+midi %d | gpu free %d of %d MB, evictions %d (%d MB)",
               span(0, 8), span(0, 1), span(1, 2), span(2, 3), span(3, 4), span(4, 5), span(5, 6), span(6, 7),
               span(7, 8), gpu.freeMB, gpu.totalMB, gpu.evictions, gpu.evictedMB);
}

GpuMemoryInfo gpuMemoryInfo() {
    // The figures come from a vendor extension; drivers without it raise GL_INVALID_ENUM.
    constexpr GLenum totalAvailableKiB = 0x9048, currentAvailableKiB = 0x9049, evictionCount = 0x904A,
                     evictedKiB = 0x904B;
    GpuMemoryInfo info;
    // Clears errors left by earlier calls, which would otherwise be taken for a missing extension.
    // The limit of 32 ends the loop even if the driver keeps reporting an error.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint total = 0;
    glGetIntegerv(totalAvailableKiB, &total);
    // The first query decides whether the figures exist; without them the caller gets available ==
    // false and zeros.
    if (glGetError() != GL_NO_ERROR) return info;
    GLint current = 0, evictions = 0, evicted = 0;
    glGetIntegerv(currentAvailableKiB, &current);
    glGetIntegerv(evictionCount, &evictions);
    glGetIntegerv(evictedKiB, &evicted);
    info.available = true;
    // From KiB to MB: 8,388,608 becomes 8192.
    info.totalMB = total / 1024;
    info.freeMB = current / 1024;
    info.evictions = evictions;
    info.evictedMB = evicted / 1024;
    return info;
}
