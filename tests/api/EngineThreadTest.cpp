#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/halcyra_engine.h"
#include "engine/core/Logging.h"
#include "engine/platform/ThreadPriority.h"
#include "tests/api/EngineFixture.h"
#include "tests/support/StepTimes.h"
#include "tests/support/TimeScale.h"

using halcyra::test::LogCapture;
using halcyra::test::StepTimes;
using halcyra::test::TempDir;

using namespace std::chrono_literals;
using Engine = EngineTest;

namespace {
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = 5000ms) {
    return EngineTest::eventually(condition, limit);
}
}  // namespace

// The steps start on the target rate's deadlines: never sooner, so no more steps than deadlines, and
// late only by what the machine held the engine thread (its run-queue delay since the step before
// ended, and the time its processor was taken from the machine) or by the step before running past
// the deadline. The yields it chose before a deadline excuse nothing in a step that started on time.
// What a busy machine takes in other ways stays within a twentieth of the time, on the grid that
// fits the steps best; a pacer even a little slow drifts off every grid and is late by half a period
// a step.
TEST_F(Engine, PacesToTheTargetFrameRate) {
    StepTimes recorder;
    hlc_engine_start();
    for (int32_t target : {60, 24}) {
        targetFrameRate = target;
        runOnEngineThread([] {});  // the new rate's steps have begun
        recorder.clear();
        const size_t wanted = size_t(2 * target) + 1;
        ASSERT_TRUE(eventually([&] { return recorder.count() >= wanted; }, 60000ms)) << "target " << target;
        const std::vector<StepTimes::Step> steps = recorder.taken();
        const double periodMs = 1000.0 / target;
        const double elapsedMs = steps.back().startMs - steps.front().startMs;
        const double intervals = double(steps.size() - 1);
        EXPECT_LE(intervals, 1.1 * elapsedMs / periodMs + 2) << "target " << target << ": steps came faster";
        double heldMs = 0.0;
        for (const StepTimes::Step& step : steps) heldMs += step.heldMs;
        const double unexcusedMs = StepTimes::unexcusedMs(steps, StepTimes::gridPhase(steps, periodMs), periodMs);
        std::printf("target %d: %zu steps in %.0f ms, the thread held %.0f ms, late beyond that %.1f ms\n", target,
                    steps.size(), elapsedMs, heldMs, unexcusedMs);
        EXPECT_LE(unexcusedMs, 0.05 * elapsedMs)
            << "target " << target << ": deadlines were missed while the engine thread could run";
    }
}

// A busy machine takes time from its other work before it takes frames from the show: where the
// process may raise a thread itself (as root in CI), the engine thread runs ahead of ordinary threads.
// The threads it starts (a clip's decoder) run at normal priority, as does the program's own thread.
TEST_F(Engine, TheEngineThreadAloneRunsAheadOfOrdinaryThreads) {
    rlimit nice{};
    getrlimit(RLIMIT_NICE, &nice);
    const bool mayRaise = geteuid() == 0 || nice.rlim_cur >= static_cast<rlim_t>(20 - kEngineNice);
    hlc_engine_start();
    const int engineLevel = getpriority(PRIO_PROCESS, static_cast<id_t>(hlc_engine_native_thread_id()));
    const int startedLevel = runOnEngineThread([] {
        int level = 99;
        std::thread([&] { level = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }).join();
        return level;
    });
    if (mayRaise) {
        EXPECT_EQ(engineLevel, kEngineNice);
    }
    EXPECT_LE(engineLevel, 0) << "the engine thread runs behind ordinary threads";
    EXPECT_EQ(startedLevel, 0) << "a thread the engine thread started";
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 0) << "the caller's own level changed";
}

TEST_F(Engine, HandedOverCallsRunInTheIdleTimeBetweenFrameSteps) {
    targetFrameRate = 2;  // 500 ms a frame step, nearly all of it idle
    hlc_engine_start();
    runOnEngineThread([] {});  // in step with the loop
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * i));
        const auto asked = std::chrono::steady_clock::now();
        runOnEngineThread([] {});
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 150ms * halcyra::test::kTimeScale)
            << "call " << i << " waited for a frame step";
    }
}

TEST_F(Engine, CallsRunOnTheEngineThreadWhileItRuns) {
    EXPECT_EQ(runOnEngineThread([] { return isEngineThread() ? 1 : 2; }), 2) << "stopped: inline on the caller";
    hlc_engine_start();
    EXPECT_TRUE(hlc_engine_is_running());
    EXPECT_EQ(runOnEngineThread([] { return isEngineThread() ? 1 : 2; }), 1);
    // A call made on the engine thread runs inline instead of waiting for the next step.
    int nested = runOnEngineThread([] { return runOnEngineThread([] { return isEngineThread() ? 7 : 0; }); });
    EXPECT_EQ(nested, 7);
    EXPECT_EQ(runOnEngineThread([] { return std::string("copied"); }), "copied");
    EXPECT_NE(hlc_engine_native_thread_id(), 0u);
}

TEST_F(Engine, ExceptionsBecomeALogLineAndTheEmptyResult) {
    LogCapture log;
    auto throwing = []() -> int { throw std::runtime_error("bad input"); };
    EXPECT_EQ(runOnEngineThread(throwing), 0) << "inline";
    hlc_engine_start();
    EXPECT_EQ(runOnEngineThread(throwing), 0) << "queued";
    EXPECT_EQ(runOnEngineThread([]() -> std::string { throw 42; }), "");
    int lines = 0;
    for (const auto& entry : log.entries())
        if (entry.module == "Bridge" && entry.message == "engine task threw: bad input") lines++;
    EXPECT_EQ(lines, 2);
    EXPECT_TRUE(log.contains("Bridge", "engine task threw"));
    EXPECT_TRUE(hlc_engine_is_running()) << "a failed call does not stop the engine";
}

TEST_F(Engine, EscapingExceptionEndsTheThreadAndReleasesWaitingCallers) {
    hlc_engine_start();
    ASSERT_EQ(runOnEngineThread([] { return 1; }), 1);
    testing::internal::CaptureStderr();
    // Queue the failure and a waiting call behind a stall, so both land in the same batch.
    hlc_debug_stall_engine(200);
    EngineLoop::instance().enqueue([] { throw std::runtime_error("frame step failed"); });
    auto start = std::chrono::steady_clock::now();
    int result = runOnEngineThread([] { return 5; });
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result, 0);
    EXPECT_LT(waited, 3s * halcyra::test::kTimeScale);
    EXPECT_TRUE(eventually([] { return !hlc_engine_is_running(); }));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("HLC: engine thread exception: frame step failed\n"),
              std::string::npos);
    // With the engine gone, calls run inline again.
    EXPECT_EQ(runOnEngineThread([] { return isEngineThread() ? 0 : 9; }), 9);
}

TEST_F(Engine, StopReturnsWithTheThreadGoneAndTheEngineCanStartAgain) {
    hlc_engine_start();
    uint32_t threadId = hlc_engine_native_thread_id();
    ASSERT_NE(threadId, 0u) << "start returns once the thread runs";
    auto task = std::filesystem::path("/proc/self/task") / std::to_string(threadId);
    ASSERT_TRUE(std::filesystem::exists(task));
    hlc_debug_stall_engine(150);  // stop must wait for the step in progress
    std::this_thread::sleep_for(20ms);
    hlc_engine_stop();
    EXPECT_FALSE(hlc_engine_is_running());
    // The join returns once the thread has left; the kernel drops its entry a moment later.
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(task); })) << "the engine thread has ended";
    EXPECT_EQ(runOnEngineThread([] { return isEngineThread() ? 0 : 3; }), 3) << "stopped: inline";
    EXPECT_EQ(hlc_engine_native_thread_id(), threadId) << "kept after the thread ends";
    hlc_engine_stop();  // a second stop does nothing

    hlc_engine_start();
    EXPECT_EQ(runOnEngineThread([] { return isEngineThread() ? 1 : 0; }), 1);
    EXPECT_NE(hlc_engine_native_thread_id(), threadId);
}

TEST_F(Engine, FrameElapsedGrowsDuringAStallAndTheSlowFrameIsReported) {
    EXPECT_EQ(hlc_engine_frame_elapsed_ms(), 0);
    hlc_engine_start();
    testing::internal::CaptureStdout();
    hlc_debug_stall_engine(600);
    ASSERT_TRUE(eventually([] { return hlc_engine_frame_elapsed_ms() > 0; }));
    int64_t first = hlc_engine_frame_elapsed_ms();
    std::this_thread::sleep_for(200ms);
    EXPECT_GT(hlc_engine_frame_elapsed_ms(), first);
    EXPECT_TRUE(eventually([] { return hlc_engine_frame_elapsed_ms() < 100; }, 2000ms));
    runOnEngineThread([] {});
    // The stalled step is reported with the stall and whatever else it had to do, which a busy
    // machine makes longer; so may be other steps of a busy machine.
    const std::string output = testing::internal::GetCapturedStdout();
    static const std::regex slowFrame(R"(\[engine\] slow frame (\d+) ms)");
    int longest = 0;
    for (auto line = std::sregex_iterator(output.begin(), output.end(), slowFrame); line != std::sregex_iterator();
         ++line)
        longest = std::max(longest, std::stoi((*line)[1]));
    EXPECT_GE(longest, 600) << output;
}

TEST_F(Engine, RenderFramesStepsExactlyThatManyFramesWhileSuspended) {
    hlc_engine_start();
    hlc_debug_suspend_rendering(true);
    runOnEngineThread([] {});  // the next step sees the suspension
    EngineLoop& loop = EngineLoop::instance();
    int64_t before = loop.renderedFrames.load();
    hlc_debug_render_frames(3, 1234);
    EXPECT_EQ(loop.renderedFrames.load(), before + 3);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(loop.renderedFrames.load(), before + 3) << "rendering stays suspended";
    EXPECT_EQ(loop.renderBudget.load(), 0);
    hlc_debug_suspend_rendering(false);
    EXPECT_TRUE(eventually([&] { return loop.renderedFrames.load() > before + 3; }));
}

TEST(EngineLocale, NumbersKeepTheDecimalPointWhateverTheUserLocale) {
    HALCYRA_NEEDS_SERVICE("locale", std::setlocale(LC_ALL, "de_DE.UTF-8"), "no de_DE locale installed (scripts/test.sh makes it)");
    ASSERT_EQ(formatString("%.1f", 1.5), "1,5") << "the locale took effect";
    TempDir appData;
    setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
    hlc_engine_init();  // with or without a display
    EXPECT_EQ(formatString("%.1f", 1.5), "1.5");
}

TEST(EngineObjectCounts, DumpIsAFreeableCopyOfTheRegistry) {
    char* counts = hlc_dump_object_counts();
    ASSERT_NE(counts, nullptr);
    EXPECT_STREQ(counts, R"({"live":{},"constructed":{},"destroyed":{}})");
    std::free(counts);
}
