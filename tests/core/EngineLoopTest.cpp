/*
 * Exercises the shared EngineLoop instance from outside: task queue, data path, set-up, render
 * budget, heartbeat, slow-frame line and the leak-test variable. Tests queue work with enqueue and
 * drain it either directly with runTasks, which needs no set-up, or through update, which also
 * renders once setup has succeeded. Environment variables and the data path have to be in place
 * before setup, because that call applies them. The instance and the environment are process-wide,
 * so exact values such as a rendered frame count of 0 assume that no earlier test in the same
 * process has changed them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/api/halcyra_engine.h"
#include "engine/core/EngineLoop.h"
#include "engine/kit/ofUtils.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeScale.h"

using halcyra::test::LogCapture;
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
    // A fixture member, so the folder outlives the whole test body and can still be inspected
    // there after set-up.
    TempDir appData;
};
}  // namespace

TEST(EngineLoopTasks, RunInAppendOrderAndTasksQueuedByTasksWaitForTheNextBatch) {
    EngineLoop& loop = EngineLoop::instance();
    std::vector<int> ran;
    loop.enqueue([&] { ran.push_back(1); });
    loop.enqueue([&] {
        ran.push_back(2);
        // Queued while the first batch is running, so 4 is missing after the first runTasks and
        // appears only after the second.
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
        // The producer number and i are captured by value because both are gone by the time the
        // task runs; only ran is shared.
        for (int i = 0; i < 500; ++i) loop.enqueue([&ran, producer, i] { ran.emplace_back(producer, i); });
    };
    std::thread a(produce, 0), b(produce, 1);
    a.join();
    b.join();
    loop.runTasks();
    ASSERT_EQ(ran.size(), 1000u);
    // Holds the next i expected from each producer. The two may interleave freely: (0,0), (1,0),
    // (0,1) passes, while (0,1) before (0,0) fails.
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
    // A second run tells dropped from postponed: a task merely left in the queue would run now.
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
    // Set-up fails without a display but still applies the data path, and a failed set-up can be
    // tried again, so one test can check two paths.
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
    // Compared with the trailing slash that set-up would have added; without it the check would
    // pass even if the new path had been applied.
    EXPECT_NE(ofGetDataPathRoot().string(), "/elsewhere/");
    EXPECT_TRUE(std::filesystem::is_directory(appData.path() / "halcyra" / "strands"));
}

TEST_F(EngineLoopSetUp, RenderBudgetSuspendsAndCountsDown) {
    EngineLoop& loop = EngineLoop::instance();
    int tasksRun = 0;

    // A budget of 0 stops rendering but not the task queue: three updates run three tasks and draw
    // no frame.
    loop.renderBudget = 0;
    for (int i = 0; i < 3; ++i) {
        loop.enqueue([&] { tasksRun++; });
        loop.update();
        EXPECT_EQ(loop.heartbeatMs.load(), 0);
    }
    EXPECT_EQ(tasksRun, 3);
    EXPECT_EQ(loop.renderedFrames.load(), 0);

    // Each rendered frame uses up one unit, so five updates draw three frames. The budget then
    // stays at 0 and does not slip to -1, which would allow rendering again.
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
    // The value has to be read from inside a task, since update has put it back to 0 by the time
    // it returns.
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
        // Time advances only inside this task, so the whole duration is charged to tasks and the
        // other steps report 0. 250.9 counts as 250, which is not above the limit; 251 is.
        loop.enqueue([&] { now += c.taskMs; });
        testing::internal::CaptureStdout();
        loop.update();
        std::string out = testing::internal::GetCapturedStdout();
        if (c.expected.empty())
            EXPECT_EQ(out.find("[engine] slow frame"), std::string::npos) << c.taskMs;
        else
            EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
    // The installed clock refers to a local of the loop body that no longer exists, so it must be
    // removed before anything calls update again.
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
// Covers zero, a negative, no number at all, an empty value, and a positive number with trailing
// text, which is not accepted as 2.
INSTANTIATE_TEST_SUITE_P(Values, LeakTestVariable, testing::Values("0", "abc", "-2", "", "2x"));

TEST(LeakTestStart, PositiveCountLogsAndRunsTheLeakTest) {
    setenv("HLC_LEAK_TEST", "2", 1);
    TempDir appData;
    setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
    LogCapture log;
    testing::internal::CaptureStdout();
    EngineLoop::instance().setup();
    // GoogleTest allows one stdout capture at a time, so the capture is closed here when set-up
    // failed; left open, it would abort the next test that starts one.
    if (!EngineLoop::instance().setUp) testing::internal::GetCapturedStdout();
    HALCYRA_NEEDS_SERVICE("display", EngineLoop::instance().setUp, "no OpenGL display");
    EXPECT_TRUE(log.contains("EngineLoop", "HLC_LEAK_TEST=2 \u2014 running leak test in 3s"));
    hlc_engine_start();  // the test waits for a running engine
    // Polls every 50 ms for up to 200 rounds, about 10 s times the scale, which has to cover the 3
    // s delay as well as both cycles.
    for (int i = 0; i < 200 * halcyra::test::kTimeScale && !log.contains("EngineLoop", "Leak test complete"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.contains("EngineLoop", "Leak test complete"));
    EXPECT_NE(out.find("LEAK_TEST_BASELINE: rss="), std::string::npos);
    EXPECT_NE(out.find("LEAK_TEST_CYCLE 2: rss="), std::string::npos);
    // Cycle 2 present and cycle 3 absent together show that the count is taken exactly.
    EXPECT_EQ(out.find("LEAK_TEST_CYCLE 3"), std::string::npos);
    hlc_engine_stop();
}
