// Start, stop and the engine's OpenGL context as a client program meets them: calls from threads
// that do not own the context, restarts, failed set-up, long frame steps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/halcyra_engine.h"
#include "tests/api/EngineFixture.h"

using halcyra::test::LogCapture;
using namespace std::chrono_literals;
using EngineLifecycle = EngineTest;

namespace {
constexpr int generatorSource = 12;
constexpr int hsbEffect = 1;

struct Frame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Share of pixels that are not black.
    double lit() const {
        size_t count = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (rgba[i] + rgba[i + 1] + rgba[i + 2] > 0) count++;
        return rgba.empty() ? 0.0 : static_cast<double>(count) / static_cast<double>(rgba.size() / 4);
    }
};

// Reads a node's frame; the buffer starts filled with a marker so an unwritten read shows.
Frame readFrame(const char* id, int* result = nullptr) {
    Frame frame;
    hlc_debug_frame_rgba(id, &frame.width, &frame.height, nullptr, 0);
    frame.rgba.assign(static_cast<size_t>(std::max(frame.width * frame.height * 4, 4)), 0x5a);
    int filled = hlc_debug_frame_rgba(id, &frame.width, &frame.height, frame.rgba.data(),
                                      static_cast<int>(frame.rgba.size()));
    if (result) *result = filled;
    if (!filled) frame.rgba.clear();
    return frame;
}

struct OwnedId {
    char* text;
    explicit OwnedId(char* id) : text(id) {}
    ~OwnedId() { std::free(text); }
    OwnedId(const OwnedId&) = delete;
    OwnedId& operator=(const OwnedId&) = delete;
};

bool logged(const LogCapture& log, const std::string& module, const std::string& start) {
    for (const auto& entry : log.entries())
        if (entry.module == module && entry.message.rfind(start, 0) == 0) return true;
    return false;
}
}  // namespace

TEST_F(EngineLifecycle, AStoppedEngineIsUsedOnlyByTheThreadThatOwnsItsContext) {
    LogCapture log;
    char* fromOtherThread = reinterpret_cast<char*>(1);
    std::thread([&] { fromOtherThread = hlc_add_shader(hsbEffect); }).join();
    EXPECT_EQ(fromOtherThread, nullptr) << "the set-up thread owns the context";
    EXPECT_TRUE(logged(log, "Bridge", "the engine is stopped and its OpenGL context belongs to another thread"));
    OwnedId here(hlc_add_shader(hsbEffect));
    EXPECT_NE(here.text, nullptr) << "the owner's calls run at once";
}

TEST_F(EngineLifecycle, ARestartRendersAgainAfterEditsMadeWhileStopped) {
    hlc_engine_start();
    ASSERT_TRUE(hlc_engine_is_running());
    OwnedId source(hlc_add_shader_video_source(generatorSource));
    ASSERT_NE(source.text, nullptr);
    hlc_debug_suspend_rendering(true);
    hlc_debug_render_frames(2, 3u);
    int filled = 0;
    Frame running = readFrame(source.text, &filled);
    ASSERT_EQ(filled, 1);
    ASSERT_GT(running.lit(), 0.2) << "the generator draws";

    hlc_engine_stop();
    ASSERT_FALSE(hlc_engine_is_running());
    // The stopping thread owns the context now: a read-back really reads.
    Frame stopped = readFrame(source.text, &filled);
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(stopped.rgba, running.rgba) << "nothing rendered since; the same frame is read";

    // Edits made while stopped run here, with the context current.
    hlc_set_resolution(1);  // 640 x 360
    OwnedId effect(hlc_add_shader(hsbEffect));
    ASSERT_NE(effect.text, nullptr);
    OwnedId link(hlc_make_connection(source.text, effect.text, 1 /* video source to effect */, 0, 0));
    ASSERT_NE(link.text, nullptr);

    hlc_engine_start();
    ASSERT_TRUE(hlc_engine_is_running());
    hlc_debug_render_frames(2, 3u);
    for (const char* id : {source.text, effect.text}) {
        SCOPED_TRACE(id == source.text ? "source" : "effect");
        Frame after = readFrame(id, &filled);
        ASSERT_EQ(filled, 1);
        EXPECT_EQ(after.width, 640);
        EXPECT_EQ(after.height, 360);
        EXPECT_GT(after.lit(), 0.2) << "draws after the restart";
    }
}

TEST(EngineLifecycleWithoutSetUp, StartRefusesAndCallsDoNotWait) {
    unsetenv("DISPLAY");
    halcyra::test::TempDir appData;
    setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
    ASSERT_FALSE(hlc_engine_init());
    LogCapture log;
    hlc_engine_start();
    EXPECT_FALSE(hlc_engine_is_running());
    EXPECT_TRUE(log.contains("EngineLoop", "Cannot start the engine: its set-up has not succeeded"));
    auto begin = std::chrono::steady_clock::now();
    hlc_debug_render_frames(2, 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);

    // Editing entries would reach OpenGL without a context (an abort inside libepoxy): each
    // returns its empty result with one line.
    LogCapture refusals;
    EXPECT_EQ(hlc_add_shader(1), nullptr);
    EXPECT_EQ(hlc_add_shader_video_source(12), nullptr);
    int count = -1;
    EXPECT_EQ(hlc_load_strand_from_json(R"({"shaders": {}})", &count), nullptr);
    EXPECT_EQ(count, 0);
    hlc_clear_graph();
    size_t lines = 0;
    for (const auto& entry : refusals.entries())
        lines += entry.message == "the engine's set-up failed (no OpenGL context); call skipped";
    EXPECT_EQ(lines, 4u);
}

TEST_F(EngineLifecycle, StartAndStopWhileAnotherThreadEditsNeitherCrashesNorHangs) {
    std::atomic<bool> done{false};
    std::atomic<int> served{0}, skipped{0};
    std::thread editor([&] {
        while (!done.load()) {
            if (char* id = hlc_add_shader(hsbEffect)) {
                served++;
                hlc_remove_shader(id);
                std::free(id);
            } else {
                skipped++;
            }
            hlc_set_resolution(served.load() % 2);
        }
    });
    for (int cycle = 0; cycle < 6; ++cycle) {
        hlc_engine_start();
        std::this_thread::sleep_for(60ms);
        hlc_engine_stop();
        std::this_thread::sleep_for(20ms);
    }
    done = true;
    editor.join();
    EXPECT_GT(served.load(), 0) << "edits reached the running engine";
    // While stopped, the editor does not own the context: its calls are turned away, never run.
    hlc_engine_start();
    OwnedId source(hlc_add_shader_video_source(generatorSource));
    hlc_debug_suspend_rendering(true);
    hlc_debug_render_frames(1, 1u);
    EXPECT_GT(readFrame(source.text).lit(), 0.2);
}

TEST_F(EngineLifecycle, RenderFramesWithoutAPositiveCountLeavesRenderingSuspended) {
    hlc_engine_start();
    EngineLoop& loop = EngineLoop::instance();
    for (int frames : {0, -3}) {
        SCOPED_TRACE(frames);
        hlc_debug_suspend_rendering(true);
        runOnEngineThread([] {});
        int64_t before = loop.renderedFrames.load();
        hlc_debug_render_frames(frames, 1u);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(loop.renderedFrames.load(), before);
        EXPECT_EQ(loop.renderBudget.load(), 0);
    }
}

// A program that begins to shut down renders no more frames, while its calls are still served; the
// next start renders again.
TEST_F(EngineLifecycle, StoppedRenderingServesCallsUntilTheNextStart) {
    hlc_engine_start();
    OwnedId source(hlc_add_shader_video_source(generatorSource));
    ASSERT_NE(source.text, nullptr);
    EngineLoop& loop = EngineLoop::instance();
    const int64_t started = loop.renderedFrames.load();
    ASSERT_TRUE(eventually([&] { return loop.renderedFrames.load() > started + 2; }));

    hlc_engine_stop_rendering();
    runOnEngineThread([] {});  // the step under way has ended
    const int64_t stopped = loop.renderedFrames.load();
    OwnedId effect(hlc_add_shader(hsbEffect));
    EXPECT_NE(effect.text, nullptr) << "calls are still served";
    hlc_debug_render_frames(3, 1u);
    EXPECT_EQ(loop.renderedFrames.load(), stopped) << "not even a debug budget renders";
    hlc_debug_suspend_rendering(false);

    hlc_engine_stop();
    hlc_engine_start();
    EXPECT_TRUE(eventually([&] { return loop.renderedFrames.load() > stopped; }));
}

// The stall outlasts the checks made during it by seconds, so that a loaded machine that holds this
// thread back for a while still finds the old thread inside its step; a stop that ignored its bound
// would wait for the whole stall, far beyond the two seconds allowed.
TEST_F(EngineLifecycle, StopWaitsForALongStepOnlyUpToItsBound) {
    stopWaitLimit = 300ms;
    hlc_engine_start();
    // Past the first step, which opens the MIDI ports and on a loaded machine alone can take 400 ms:
    // the wait below must see the stall, not that step.
    runOnEngineThread([] {});
    hlc_debug_stall_engine(4000);
    // Well into the stall: longer than any ordinary step here.
    ASSERT_TRUE(eventually([] { return hlc_engine_frame_elapsed_ms() > 1000; }));
    LogCapture log;
    auto begin = std::chrono::steady_clock::now();
    hlc_engine_stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    EXPECT_TRUE(log.contains("EngineLoop",
                             "The engine thread did not stop within 300 ms; it finishes its frame step on its own"));
    hlc_engine_start();
    EXPECT_FALSE(hlc_engine_is_running()) << "the old thread still runs its step";
    EXPECT_TRUE(log.contains("EngineLoop", "Cannot start the engine: the previous engine thread is still finishing"));
    ASSERT_GT(hlc_engine_frame_elapsed_ms(), 0) << "the checks above ran during the stall";
    // Once the step ends, the thread hands the context back and inline calls can use it. The thread
    // leaves a moment after its step: until then a call is turned away (NULL), never run elsewhere.
    ASSERT_TRUE(eventually([] { return hlc_engine_frame_elapsed_ms() == 0; }, 10000ms));
    char* added = nullptr;
    EXPECT_TRUE(eventually([&] { return (added = hlc_add_shader(hsbEffect)) != nullptr; }, 3000ms));
    OwnedId effect(added);
    hlc_engine_start();
    EXPECT_TRUE(hlc_engine_is_running());
}

TEST(EngineLifecycleLeakTest, WaitsForTheEngineToRun) {
    halcyra::test::TempDir appData;
    setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
    setenv("HLC_LEAK_TEST", "1", 1);
    hlc_set_data_path(halcyra::test::dataDir().c_str());
    LogCapture log;
    HALCYRA_NEEDS_SERVICE("display", hlc_engine_init(), "no OpenGL display");
    std::this_thread::sleep_for(3500ms);
    EXPECT_FALSE(log.contains("EngineLoop", "Leak test complete")) << "nothing ran on a stopped engine";
    hlc_engine_start();
    EXPECT_TRUE(EngineTest::eventually([&] { return log.contains("EngineLoop", "Leak test complete"); }, 10000ms));
    hlc_engine_stop();
}
