#pragma once
// The engine's driver: one-time set-up on the user-interface thread, then one frame step per paced
// period on the engine thread. Thread rules for each member are grouped below.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class GlxShareContext;
class ofAppBaseWindow;

struct GpuMemoryInfo {
    bool available = false;
    int32_t freeMB = 0;
    int32_t totalMB = 0;
    int32_t evictions = 0;
    int32_t evictedMB = 0;
};

// Asks the driver for its memory figures; all zero where the driver does not report them.
GpuMemoryInfo gpuMemoryInfo();

// When the frame steps start: on a fixed grid of deadlines a period apart. A step that starts late
// is followed by a shorter wait, so lateness never adds up into a lower rate; a step that ends past
// the next deadline has the next one start at once, but a step that started late (the machine held
// the thread, a task stalled it) skips the deadlines it missed instead of rushing through them. The
// grid keeps its phase: a clip whose frames fell due just before the steps goes on falling due
// there, rather than next to a step's start, where a little lateness shows a frame twice and skips
// the next.
class StepPacer {
public:
    using Clock = std::chrono::steady_clock;
    explicit StepPacer(Clock::time_point first) : deadline(first) {}
    // For a step that started at `stepStart`: the start of the next one, the first deadline after
    // `stepStart` (already past when the step overran it: start at once).
    Clock::time_point next(Clock::time_point stepStart, Clock::duration period);
    // The period of `rate` steps a second, to the nanosecond (a rate below 1 counts as 1).
    static Clock::duration periodOf(int32_t rate);

private:
    Clock::time_point deadline;
};

class EngineLoop {
public:
    static EngineLoop& instance();

    // Before set-up, user-interface thread.
    static void setDataPath(const std::string& path);
    static void setShareContext(void* handle);

    // User-interface thread, once; leaves setUp false when no OpenGL context can be made.
    void setup();
    // One frame step; engine thread only.
    void update();

    // Any thread, any time: the task runs at the start of a later frame step, or sooner while the
    // engine thread waits between frame steps (see waitForTasks). Returns the task's place among all
    // tasks ever queued (1, 2, ...): two tasks with neighbouring numbers have nothing between them.
    uint64_t enqueue(const std::function<void()>& task);
    // Engine thread: runs every task queued so far, first in first out.
    void runTasks();
    // Engine thread, between frame steps: true as soon as a task is queued, false at the deadline.
    bool waitForTasks(std::chrono::steady_clock::time_point deadline);
    // Engine thread, between frame steps: runs the queued tasks as part of the engine's busy time, so
    // a task that blocks is reported as a stall like a frame step that does.
    void runTasksBetweenSteps();

    // The engine's OpenGL context has one owner at a time: the thread that set up, the engine
    // thread while it runs, then the thread that stopped it or borrowed it for inline work.
    // Makes it current on the calling thread unless another thread owns it; true when it is current.
    bool makeContextCurrent();
    // Makes no context current on the calling thread; gives up ownership when it held it.
    void releaseContext();
    // The engine's context is current on the calling thread.
    bool isContextCurrent() const;
    // Another thread than the caller owns the context (it cannot be made current here).
    bool contextOwnedElsewhere() const;
    bool contextOwnedHere() const { return contextThread.load() == std::this_thread::get_id(); }

    // The step's monotonic clock in milliseconds (fractional); replaceable for tests.
    using StepClock = std::function<double()>;
    void setStepClock(StepClock clock);
    double nowMs() const;

    // Written by set-up, then read by the engine thread.
    bool setUp = false;
    // A set-up was tried and made no context: every later call is refused (it would reach OpenGL
    // without a context, which aborts the process).
    std::atomic<bool> setUpFailed{false};

    // Written by the engine thread, read by any thread without a lock.
    std::atomic<float> fps{0.0f};
    // Start of the running step in whole milliseconds of the step clock; 0 between steps.
    std::atomic<int64_t> heartbeatMs{0};
    // -1 renders freely, 0 suspends rendering, n > 0 renders n more steps.
    std::atomic<int32_t> renderBudget{-1};
    // Set when the program begins to shut down, cleared by a start: no step renders meanwhile,
    // whatever the budget.
    std::atomic<bool> isRenderingStopped{false};
    // Frame steps that rendered (not suspended) since start; for statistics and tests.
    std::atomic<int64_t> renderedFrames{0};

private:
    EngineLoop() = default;
    bool createContextWindows();
    // Hands every audio source's newest analysis to its Parameters (and the settings to the analysis).
    void publishAudioFeatures();
    void printSlowFrame(const double (&stamps)[9]);

    // Guarded by taskMutex.
    std::deque<std::function<void()>> tasks;
    uint64_t tasksQueued = 0;
    std::mutex taskMutex;
    std::condition_variable taskQueued;

    // Engine thread only.
    int32_t framesSinceFpsSample = 0;
    double lastFpsSampleTime = 0.0;
    double lastConfigCompareTime = 0.0;

    // Set before the engine thread starts.
    std::shared_ptr<ofAppBaseWindow> engineWindow;  // own context, when the UI gave none
    std::shared_ptr<GlxShareContext> sharedContext;  // in the UI's share group, when it gave one
    StepClock stepClock;
    void* windowHandle = nullptr;  // GLFW window of the engine's context, when it is a GLFW one
    void* glContext = nullptr;     // identifies the engine's context
    std::atomic<std::thread::id> contextThread{};
};

// ---- Defined by engine/api, which runs the engine thread and keeps the catalogue previews

// Frames per second the pacing aims at; below 1 counts as 1.
extern std::atomic<int32_t> targetFrameRate;
// The "previews" span of the frame step.
void tickPreviews();
// Starts the detached thread that waits 3 s and runs the leak test with `cycles` cycles; it drives
// the running engine through the flat interface.
void startLeakTestThread(int cycles);
