#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/halcyra_engine.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/kit/ofUtils.h"
#include "tests/support/StepTimes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeScale.h"

using halcyra::test::LogCapture;
using halcyra::test::StepTimes;
using halcyra::test::TempDir;

namespace {
// Set-up with a real hidden context; the app-data area goes to a temporary folder.
class EngineLoopSetUp : public testing::Test {
protected:
    void SetUp() override {
        setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
        EngineLoop::setDataPath(halcyra::test::dataDir().string());
        EngineLoop::instance().setup();
        HALCYRA_NEEDS_SERVICE("display", EngineLoop::instance().setUp, "no OpenGL display");
    }
    TempDir appData;
};
}  // namespace

TEST(EngineLoopTasks, RunInAppendOrderAndTasksQueuedByTasksWaitForTheNextBatch) {
    EngineLoop& loop = EngineLoop::instance();
    std::vector<int> ran;
    loop.enqueue([&] { ran.push_back(1); });
    loop.enqueue([&] {
        ran.push_back(2);
        loop.enqueue([&] { ran.push_back(4); });
    });
    loop.enqueue([&] { ran.push_back(3); });
    loop.runTasks();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    loop.runTasks();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(EngineLoopTasks, ProducersOnTwoThreadsKeepTheirOrder) {
    EngineLoop& loop = EngineLoop::instance();
    std::vector<std::pair<int, int>> ran;  // touched only by runTasks on this thread
    auto produce = [&](int producer) {
        for (int i = 0; i < 500; ++i) loop.enqueue([&ran, producer, i] { ran.emplace_back(producer, i); });
    };
    std::thread a(produce, 0), b(produce, 1);
    a.join();
    b.join();
    loop.runTasks();
    ASSERT_EQ(ran.size(), 1000u);
    int next[2] = {0, 0};
    for (auto [producer, i] : ran) EXPECT_EQ(i, next[producer]++);
}

TEST(EngineLoopTasks, ThrowingTaskDropsTheRestOfItsBatch) {
    EngineLoop& loop = EngineLoop::instance();
    bool laterRan = false;
    loop.enqueue([] { throw std::runtime_error("boom"); });
    loop.enqueue([&] { laterRan = true; });
    EXPECT_THROW(loop.runTasks(), std::runtime_error);
    EXPECT_FALSE(laterRan);
    loop.runTasks();
    EXPECT_FALSE(laterRan);
}

TEST(EngineLoopSetUpFailure, WithoutDisplayLogsAndStaysDown) {
    unsetenv("DISPLAY");
    LogCapture log;
    EngineLoop::setDataPath("C:\\halcyra\\data\\");
    EngineLoop::instance().setup();
    EXPECT_FALSE(EngineLoop::instance().setUp);
    EXPECT_TRUE(log.contains("EngineLoop", "Failed to create OpenGL context"));
    // The data root was still applied, with no extra separator after the backslash.
    EXPECT_EQ(ofGetDataPathRoot().string(), "C:\\halcyra\\data\\");
    // Frame steps do nothing without set-up.
    EngineLoop::instance().update();
    EXPECT_EQ(EngineLoop::instance().renderedFrames.load(), 0);
}

TEST(EngineLoopDataPath, GetsATrailingSlashAndEmptyLeavesTheRoot) {
    unsetenv("DISPLAY");
    std::filesystem::path before = ofGetDataPathRoot();
    EngineLoop::setDataPath("");
    EngineLoop::instance().setup();
    EXPECT_EQ(ofGetDataPathRoot(), before);
    EngineLoop::setDataPath("/opt/halcyra/data");
    EngineLoop::instance().setup();
    EXPECT_EQ(ofGetDataPathRoot().string(), "/opt/halcyra/data/");
}

TEST_F(EngineLoopSetUp, SecondSetUpChangesNothing) {
    EXPECT_TRUE(EngineLoop::instance().setUp);
    EngineLoop::setDataPath("/elsewhere");
    EngineLoop::instance().setup();
    EXPECT_NE(ofGetDataPathRoot().string(), "/elsewhere/");
    EXPECT_TRUE(std::filesystem::is_directory(appData.path() / "halcyra" / "strands"));
}

TEST_F(EngineLoopSetUp, RenderBudgetSuspendsAndCountsDown) {
    EngineLoop& loop = EngineLoop::instance();
    int tasksRun = 0;

    loop.renderBudget = 0;
    for (int i = 0; i < 3; ++i) {
        loop.enqueue([&] { tasksRun++; });
        loop.update();
        EXPECT_EQ(loop.heartbeatMs.load(), 0);
    }
    EXPECT_EQ(tasksRun, 3);
    EXPECT_EQ(loop.renderedFrames.load(), 0);

    loop.renderBudget = 3;
    for (int i = 0; i < 5; ++i) loop.update();
    EXPECT_EQ(loop.renderedFrames.load(), 3);
    EXPECT_EQ(loop.renderBudget.load(), 0);

    loop.renderBudget = -1;
    loop.update();
    EXPECT_EQ(loop.renderedFrames.load(), 4);
    EXPECT_EQ(loop.heartbeatMs.load(), 0);
}

TEST_F(EngineLoopSetUp, HeartbeatIsSetWhileTasksRun) {
    EngineLoop& loop = EngineLoop::instance();
    int64_t seen = 0;
    loop.enqueue([&] { seen = loop.heartbeatMs.load(); });
    loop.update();
    EXPECT_GT(seen, 0);
    EXPECT_EQ(loop.heartbeatMs.load(), 0);
}

TEST_F(EngineLoopSetUp, SlowFrameLineOnlyAbove250Ms) {
    EngineLoop& loop = EngineLoop::instance();
    struct Case {
        double taskMs;
        std::string expected;
    };
    const Case cases[] = {
        {250.0, ""},
        {250.9, ""},  // whole milliseconds, truncated
        {251.0,
         "[engine] slow frame 251 ms: tasks 251, update 0, sources 0, effects 0, previews 0, blit 0, save 0, "
         "audio+midi 0 | gpu free 0 of 0 MB, evictions 0 (0 MB)\n"},
    };
    for (const Case& c : cases) {
        // The clock stands still except while the task queue runs, which takes c.taskMs.
        double now = 1000.0;
        loop.setStepClock([&] { return now; });
        loop.enqueue([&] { now += c.taskMs; });
        testing::internal::CaptureStdout();
        loop.update();
        std::string out = testing::internal::GetCapturedStdout();
        if (c.expected.empty())
            EXPECT_EQ(out.find("[engine] slow frame"), std::string::npos) << c.taskMs;
        else
            EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
    loop.setStepClock(nullptr);
}

class LeakTestVariable : public testing::TestWithParam<const char*> {};

TEST_P(LeakTestVariable, StartsNothingUnlessPositive) {
    setenv("HLC_LEAK_TEST", GetParam(), 1);
    TempDir appData;
    setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
    LogCapture log;
    EngineLoop::instance().setup();
    HALCYRA_NEEDS_SERVICE("display", EngineLoop::instance().setUp, "no OpenGL display");
    EXPECT_FALSE(log.contains("EngineLoop", "HLC_LEAK_TEST"));
}
INSTANTIATE_TEST_SUITE_P(Values, LeakTestVariable, testing::Values("0", "abc", "-2", "", "2x"));

TEST(LeakTestStart, PositiveCountLogsAndRunsTheLeakTest) {
    setenv("HLC_LEAK_TEST", "2", 1);
    TempDir appData;
    setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
    LogCapture log;
    testing::internal::CaptureStdout();
    EngineLoop::instance().setup();
    if (!EngineLoop::instance().setUp) testing::internal::GetCapturedStdout();
    HALCYRA_NEEDS_SERVICE("display", EngineLoop::instance().setUp, "no OpenGL display");
    EXPECT_TRUE(log.contains("EngineLoop", "HLC_LEAK_TEST=2 \u2014 running leak test in 3s"));
    hlc_engine_start();  // the test waits for a running engine
    for (int i = 0; i < 200 * halcyra::test::kTimeScale && !log.contains("EngineLoop", "Leak test complete"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.contains("EngineLoop", "Leak test complete"));
    EXPECT_NE(out.find("LEAK_TEST_BASELINE: rss="), std::string::npos);
    EXPECT_NE(out.find("LEAK_TEST_CYCLE 2: rss="), std::string::npos);
    EXPECT_EQ(out.find("LEAK_TEST_CYCLE 3"), std::string::npos);
    hlc_engine_stop();
}

TEST(StepPacer, StartsStepsOnItsGridAndSkipsMissedDeadlinesWithoutABurst) {
    using std::chrono::steady_clock;
    const steady_clock::duration period = StepPacer::periodOf(60);
    EXPECT_EQ(period, std::chrono::nanoseconds(16'666'666));
    EXPECT_EQ(StepPacer::periodOf(0), std::chrono::seconds(1));
    const steady_clock::time_point origin{};
    StepPacer pacer(origin);
    struct Step {
        double start;  // periods after the first deadline
        int next;      // the deadline the pacer gives for the step after it
    };
    const Step steps[] = {
        {0.0, 1},  // on time
        {1.3, 2},  // late: the next one keeps its deadline
        {2.0, 3},
        {3.0, 4},  // overran to 4.4: its successor starts at once, its deadline being past
        {4.4, 5},  // that one catch-up step, and no more
        {7.6, 8},  // held back past 6 and 7: they are skipped, the grid stays
        {8.0, 9},
    };
    for (const Step& step : steps) {
        const auto start = origin + std::chrono::duration_cast<steady_clock::duration>(period * step.start);
        EXPECT_EQ(pacer.next(start, period), origin + period * step.next) << "step starting at " << step.start;
    }
}

TEST_F(EngineLoopSetUp, StepsKeepTheirRateAndTheirGridThroughStalls) {
    HALCYRA_REQUIRE_REAL_TIME();
    const double period = 1000.0 / targetFrameRate.load();
    StepTimes recorder;
    hlc_engine_start();
    auto stepsReach = [&](size_t count) {
        for (int i = 0; i < 4000 && recorder.count() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return recorder.count() >= count;
    };
    ASSERT_TRUE(stepsReach(90));
    // Tasks that hold the engine for three and a half periods.
    for (int stall = 0; stall < 3; ++stall) {
        hlc_debug_stall_engine(static_cast<int>(period * 3.5));
        ASSERT_TRUE(stepsReach(recorder.count() + 60));
    }
    hlc_engine_stop();

    // The runs of steps between the stalls; the first steps of the engine are left out.
    using Run = std::vector<StepTimes::Step>;
    std::vector<Run> runs;
    const Run steps = recorder.taken();
    for (size_t i = 30; i < steps.size(); ++i) {
        if (runs.empty() || steps[i].startMs - runs.back().back().startMs > 2.5 * period) runs.emplace_back();
        runs.back().push_back(steps[i]);
    }
    // Three stalls part the steps into four runs, or more where the busy machine held the engine too.
    ASSERT_GE(runs.size(), 4u);
    // The target rate on one grid through every run, the one that fits them best: a step at each
    // deadline but those the busy machine held the engine past (a deadline passed over counts its
    // period as late). A pacer that slows down or starts a grid of its own after a stall is late on
    // any one grid.
    std::vector<Run> longRuns;
    double runsMs = 0.0;
    for (size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        if (run.size() < 10) continue;
        longRuns.push_back(run);
        const double periods = (run.back().startMs - run.front().startMs) / period;
        runsMs += periods * period;
        EXPECT_LE(static_cast<double>(run.size() - 1), periods + 1.0) << "run " << r << ": steps in a burst";
    }
    ASSERT_GE(longRuns.size(), 2u);
    const double grid = StepTimes::gridPhase(longRuns, period);
    EXPECT_LE(StepTimes::unexcusedMs(longRuns, grid, period), 0.05 * runsMs)
        << "the steps left their grid or passed over deadlines while the engine thread could run";
}
