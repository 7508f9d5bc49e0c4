// Clips read from named pipes and the clip worker that opens and closes clips, through the flat
// interface with the engine thread running: a pipe has one reader and waits for its writer as long
// as its clip lives; an open or close that the kernel holds keeps no other clip waiting, neither
// while the show goes on nor at the quit; a clip removed while the system refuses threads ends
// without taking the program down.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/api/halcyra_engine.h"
#include "engine/sources/ClipWorker.h"
#include "tests/parameters/StdoutCapture.h"
#include "tests/sources/FileSourceFixture.h"
#include "tests/sources/VideoClipSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RefusedThreads.h"
#include "tests/support/TimeScale.h"

using namespace halcyra::test;

namespace {

using halcyra::test::take;

// The line of a clip from a pipe whose sound is asked for.
std::string soundOffLine(const std::string& pipe) {
    return "no audio for " + pipe + ": it is read once, as it comes, by its picture";
}

// How many descriptors of this process read `path` (a pipe's writer here is the test's own).
int readersOf(const std::string& path) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code gone;  // a descriptor closed meanwhile
        if (std::filesystem::read_symlink(entry.path(), gone) != path) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        unsigned flags = O_WRONLY;
        while (info >> key && key != "flags:") continue;
        info >> std::oct >> flags;
        count += (flags & O_ACCMODE) == O_RDONLY;
    }
    return count;
}

// The frames of 0 ... last that the steps did not show in turn: those passed over at a step that
// came within a frame interval and a half of the one before (a step later than that passes frames
// over, as the clock has moved on), any the clip went back to, and those it never reached.
std::vector<int> notShownInTurn(const std::vector<StepSampler::Sample>& samples, int last, double interval) {
    std::vector<int> missed;
    int shownLast = -1;
    for (size_t i = 0; i < samples.size(); ++i) {
        const int number = samples[i].number;
        if (number < 0 || number == shownLast) continue;
        const bool isStepLate = i > 0 && samples[i].time - samples[i - 1].time > 1.5 * interval;
        if (number < shownLast)
            missed.push_back(number);
        else if (!isStepLate)
            for (int passed = shownLast + 1; passed < number; ++passed) missed.push_back(passed);
        shownLast = std::max(shownLast, number);
    }
    for (int unreached = shownLast + 1; unreached <= last; ++unreached) missed.push_back(unreached);
    return missed;
}

// The numbered picture, 2 s at 25 frames a second, as a WebM written to a pipe (as recorders write
// it: without a length); "" when ffmpeg failed.
std::string makePipedWebm(const TempDir& folder) {
    return makeClip(folder, "numbered.webm",
                    numberedPicture(2, 25) + "-c:v libvpx-vp9 -b:v 1M -deadline realtime -cpu-used 8 -f webm pipe:1 >");
}

// A clip read from a pipe plays to its end and stays on its last frame: the source cannot take it
// back to its start, and does not try again at every engine step.
TEST_F(FileSourceEntries, AClipFromAPipeStaysOnItsLastFrame) {
    const std::string webm = makePipedWebm(clips);
    HALCYRA_REQUIRE_CLIP(webm);
    const std::string pipe = (clips.path() / "live.webm").string();
    FifoFeed feed(webm, pipe);
    ASSERT_TRUE(feed.isMade());
    const std::string id = take(hlc_add_file_video_source("live", pipe.c_str()));
    EXPECT_TRUE(eventually([&] { return shown(id) == 49; }, std::chrono::milliseconds(10000)));
    const ofLogLevel level = ofGetLogLevel();
    ofSetLogLevel(OF_LOG_VERBOSE);  // the loop's line is a tracing one
    std::vector<int> after;
    int loops = 0;
    {
        LogCapture log;
        after = watch(id, 0.5);
        for (const auto& entry : log.entries()) loops += entry.message.rfind("looping to the range start", 0) == 0;
    }
    ofSetLogLevel(level);
    EXPECT_EQ(std::count(after.begin(), after.end(), 49), static_cast<long>(after.size()))
        << testing::PrintToString(after);
    EXPECT_EQ(loops, 0);
    hlc_remove_connectable(id.c_str());
    EXPECT_TRUE(eventually([] { return playerThreadCount() == 0; }));  // closed on the clip worker
}

// A clip from a pipe whose container states its length (so its frame cache would start) and which
// has sound, unmuted: the pipe has one reader, the picture's (the probe the window asks first reads
// none of it). Its sound and its cache stay off with a line each, and the picture shows every frame
// the writer sends, in order.
TEST_F(FileSourceEntries, APipeClipWithSoundAndALengthShowsEveryFrameFromItsOneReader) {
    constexpr int kFrames = 30;
    const std::string clip = makeClip(clips, "numbered.mkv",
                                      numberedPicture(3, 10) +
                                          "-f lavfi -i sine=frequency=440:duration=3 -c:v libx264 -g 10 "
                                          "-pix_fmt yuv420p -c:a aac -shortest");
    HALCYRA_REQUIRE_CLIP(clip);
    const std::string pipe = (clips.path() / "live.mkv").string();
    hlc_set_setting_number("performance.frameCache", 1);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    LogCapture log;
    std::atomic<bool> isCounting{true};
    std::atomic<int> mostReaders{0};
    std::thread readers([&] {
        while (isCounting) {
            mostReaders = std::max(mostReaders.load(), readersOf(pipe));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_EQ(hlc_probe_video_file(pipe.c_str()), 1);  // as the window asks before it adds a clip
    const std::string id = take(hlc_add_file_video_source("live", pipe.c_str()));
    StepSampler steps(id);
    hlc_set_file_source_mute(id.c_str(), 0);
    hlc_set_file_source_use_frame_cache(id.c_str(), 1);
    FifoFeed feed(clip, pipe);  // once the steps are sampled, so that the first frames cannot show unseen
    EXPECT_TRUE(feed.isMade());
    EXPECT_TRUE(eventually([&] { return steps.last() == kFrames - 1; }, std::chrono::seconds(15)));
    isCounting = false;
    readers.join();
    EXPECT_EQ(mostReaders.load(), 1) << "the pipe was opened a second time";
    EXPECT_EQ(threadsNamed("hlc-adecode"), 0);
    EXPECT_EQ(threadsNamed("hlc-vcache"), 0);
    hlc_remove_connectable(id.c_str());
    EXPECT_EQ(notShownInTurn(steps.taken(), kFrames - 1, 1.0 / 10), std::vector<int>{});
    EXPECT_TRUE(log.contains("IOSurfaceVideoPlayer", soundOffLine(pipe)));
    EXPECT_TRUE(log.contains("IOSurfaceVideoPlayer", "not caching " + pipe + " (it is read once, as it comes)"));
    EXPECT_EQ(warnings(log), std::vector<std::string>{});
}

// A live feed's writer may start late: one that comes 7 s after its clip was added. The addition
// returns without the clip, which shows once the writer comes, without a line.
TEST_F(FileSourceEntries, APipeWhoseWriterComesLateShowsOnceItComes) {
    const std::string webm = makePipedWebm(clips);
    HALCYRA_REQUIRE_CLIP(webm);
    const std::string pipe = (clips.path() / "live.webm").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    LogCapture log;
    const auto added = std::chrono::steady_clock::now();
    const std::string id = take(hlc_add_file_video_source("live", pipe.c_str()));
    EXPECT_EQ(shown(id), -1);
    std::this_thread::sleep_until(added + std::chrono::seconds(7));
    FifoFeed feed(webm, pipe);
    EXPECT_TRUE(eventually([&] { return shown(id) == 49; }, std::chrono::milliseconds(10000)))
        << "the clip did not show once its writer came";
    EXPECT_EQ(warnings(log), std::vector<std::string>{});
    hlc_remove_connectable(id.c_str());
}

// A live feed's writer may pause: one that stops for 10 s halfway through its clip, then goes on.
// The clip waits for it and plays on, every frame in order, to its last, without a line.
TEST_F(FileSourceEntries, APipeWhoseWriterPausesGoesOnWhenItDoes) {
    const std::string webm = makePipedWebm(clips);
    HALCYRA_REQUIRE_CLIP(webm);
    const std::string pipe = (clips.path() / "live.webm").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    LogCapture log;
    const std::string id = take(hlc_add_file_video_source("live", pipe.c_str()));
    // The writer starts once the steps are sampled, so that the first frames cannot show unseen.
    StepSampler steps(id);
    FifoFeed feed(webm, pipe, static_cast<std::streamsize>(std::filesystem::file_size(webm) / 2),
                  std::chrono::seconds(10));
    ASSERT_TRUE(feed.isMade());
    ASSERT_TRUE(eventually([&] { return steps.last() >= 0; }, std::chrono::seconds(10))) << "no frame before the pause";
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the first half plays in one, then the writer pauses
    const int beforePause = steps.last();
    EXPECT_LT(beforePause, 49) << "the writer's pause does not hold the clip";
    EXPECT_TRUE(eventually([&] { return steps.last() == 49; }, std::chrono::seconds(20)));
    EXPECT_EQ(notShownInTurn(steps.taken(), 49, 1.0 / 25), std::vector<int>{})
        << "the clip did not go on, every frame in turn, after the pause";
    EXPECT_EQ(warnings(log), std::vector<std::string>{});
    hlc_remove_connectable(id.c_str());
}

std::atomic<int> stepsEnded{0};
void countStep() {
    ++stepsEnded;
}
// The engine ends `steps` more frame steps.
bool engineSteps(int steps) {
    const int from = stepsEnded.load();
    return EngineTest::eventually([&] { return stepsEnded.load() >= from + steps; });
}

// Clips open and close off the engine thread. An open waits here on a pipe that nothing writes to
// yet, as on a slow disk: the engine steps on meanwhile, the addition returns once its clip is open
// (with the first clip's output size), and a clip removed while it still opens leaves no thread and
// no line behind. A file that is no clip gives one line and a source without frames, whichever
// thread opened it.
TEST_F(FileSourceEntries, ClipsOpenAndCloseWhileTheEngineStepsOn) {
    const std::string webm = makePipedWebm(clips);
    HALCYRA_REQUIRE_CLIP(webm);
    const std::string pipe = (clips.path() / "live.webm").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    hlc_set_resolution(1);  // 640 x 360
    ASSERT_TRUE(eventually([] { return hlc_get_output_width() == 640.0f; }));
    hlc_register_step_ended_callback(&countStep);
    LogCapture log;

    std::string id;
    std::string printed = captureStdout([&] {
        auto adding =
            std::async(std::launch::async, [&] { return take(hlc_add_file_video_source("live", pipe.c_str())); });
        EXPECT_TRUE(engineSteps(30)) << "the engine waited for the open";
        EXPECT_EQ(adding.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        {
            FifoFeed feed(webm, pipe);
            id = adding.get();
            EXPECT_EQ(hlc_get_output_width(), kNumberedWidth) << "the addition returns with its clip";
            EXPECT_TRUE(eventually([&] { return shown(id) == 49; }, std::chrono::milliseconds(10000)));
            hlc_remove_connectable(id.c_str());
        }
        EXPECT_TRUE(eventually([] { return playerThreadCount() == 0; }));

        // Back by an undo, its open waits on the pipe again; removed meanwhile, then the pipe is fed.
        hlc_undo();
        EXPECT_EQ(hlc_get_file_source_state(id.c_str()).valid, 1);
        EXPECT_TRUE(engineSteps(30));
        hlc_remove_connectable(id.c_str());  // the open ends at once
        FifoFeed feed(webm, pipe);
        ClipWorker::finish();
        EXPECT_EQ(playerThreadCount(), 0);
    });
    EXPECT_EQ(printed.find("doesn't exist"), std::string::npos) << printed;

    const std::string text = (clips.path() / "text.mp4").string();
    std::ofstream(text) << "not a video";
    const std::string broken = take(hlc_add_file_video_source("text.mp4", text.c_str()));
    EXPECT_EQ(hlc_get_file_source_state(broken.c_str()).valid, 1);
    hlc_remove_connectable(broken.c_str());
    hlc_undo();  // opened on the clip worker this time
    ClipWorker::finish();
    EXPECT_TRUE(engineSteps(5));
    EXPECT_EQ(shown(broken), -1);
    hlc_register_step_ended_callback(nullptr);
    const std::vector<std::string> lines = warnings(log);
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    for (const std::string& line : lines) EXPECT_NE(line.find(text), std::string::npos) << line;
}

// Named pipes that stop answering: one nobody ever writes, which its clip waits for as long as it
// lives, and one whose writer left mid-stream (its sound, unmuted, stays off: the pipe has one
// reader). Each is added, removed, brought back by an undo (its open then waits on the pipe) and
// removed again by a redo, while another clip opens and closes: that clip, brought back behind the
// waiting ones, shows its frames; the shutdown returns at once and leaves no clip thread behind.
TEST_F(FileSourceEntries, PipesThatStopAnsweringHoldUpNeitherOtherClipsNorTheShutdown) {
    const std::string webm = makePipedWebm(clips);
    HALCYRA_REQUIRE_CLIP(webm);
    const std::string clip = makeNumberedClip(clips, 4, false);
    HALCYRA_REQUIRE_CLIP(clip);
    const std::string half = (clips.path() / "half.webm").string();
    {
        std::ifstream in(webm, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(half, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const std::string silent = (clips.path() / "silent.webm").string();
    ASSERT_EQ(mkfifo(silent.c_str(), 0600), 0);
    const std::string cut = (clips.path() / "cut.webm").string();
    LogCapture log;

    const std::string other = addClip(clip);
    const std::string cutId = addFedPipeClip(half, cut, cut);
    hlc_set_file_source_mute(cutId.c_str(), 0);
    EXPECT_TRUE(eventually([&] { return log.contains("IOSurfaceVideoPlayer", soundOffLine(cut)); }));
    EXPECT_EQ(threadsNamed("hlc-adecode"), 0);
    // The addition waits a while for the writer, then leaves the clip waiting for it.
    const std::string silentId = take(hlc_add_file_video_source("silent", silent.c_str()));
    ASSERT_EQ(hlc_get_file_source_state(silentId.c_str()).valid, 1);
    EXPECT_EQ(shown(silentId), -1);
    EXPECT_TRUE(log.contains(
        "ClipWorker", "opening " + silent + " takes longer than 2 s: the other clips go on without waiting for it"));

    for (const std::string& id : {other, cutId, silentId}) hlc_remove_connectable(id.c_str());
    for (int i = 0; i < 3; ++i) hlc_undo();  // the silent pipe, the cut one, then the other clip
    int first = -1;
    EXPECT_TRUE(eventually([&] { return (first = shown(other)) >= 0; }, std::chrono::milliseconds(15000)))
        << "the clip brought back behind the waiting pipes never showed";
    EXPECT_TRUE(eventually([&] { return shown(other) > first; })) << "it shows one frame only";
    for (int i = 0; i < 3; ++i) hlc_redo();

    const auto start = std::chrono::steady_clock::now();
    hlc_engine_shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(threadCount(isClipThread), 0);
    EXPECT_EQ(warnings(log), std::vector<std::string>{}) << "the waiting pipes are no fault; nothing was left behind";
}

// A clip whose open the kernel can hold, as a share that stopped answering holds a read: a pipe
// opened the blocking way, through FFmpeg's own "file:" protocol. It is added while a writer feeds
// it; removed and brought back by an undo, its open on the clip worker waits inside open(2) for a
// writer that does not come.
std::string addHoldableClip(const std::string& webm, const std::string& pipe) {
    FifoFeed feed(webm, pipe);
    const std::string id = take(hlc_add_file_video_source("held", ("file:" + pipe).c_str()));
    EXPECT_TRUE(EngineTest::eventually([&] { return FileSourceEntries::shown(id) >= 0; })) << "no frame";
    return id;
}

// How many threads named `name` wait inside open(2), as one whose open the kernel holds does.
int threadsInOpen(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm"), call(task.path() / "syscall");
        std::string found;
        long number = -1;
        std::getline(comm, found);
        call >> number;
        count += found == name && number == SYS_openat;
    }
    return count;
}

// Removes the held clip and brings it back by an undo: its open on the clip worker then waits
// inside open(2). False when the open is not held.
bool holdItsOpen(const std::string& held) {
    hlc_remove_connectable(held.c_str());
    hlc_undo();
    return EngineTest::eventually([] { return threadsInOpen("hlc-clipstep") == 1; });
}

// Lets a held open of `pipe` return: a writer that comes and goes.
void letGo(const std::string& pipe) {
    const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE(writer, 0);
    if (writer >= 0) close(writer);
}

// The queue waits 2 s at most for a step the kernel holds: a clip brought back right behind the
// held open opens within 3 s, with one line for the open it went on without. Once the pipe lets
// go, the held thread ends.
TEST_F(FileSourceEntries, AClipTheKernelHoldsIsLeftToFinishOnItsOwn) {
    const std::string webm = makePipedWebm(clips);
    HALCYRA_REQUIRE_CLIP(webm);
    const std::string clip = makeNumberedClip(clips, 4, false);
    HALCYRA_REQUIRE_CLIP(clip);
    const std::string pipe = (clips.path() / "held.webm").string();
    LogCapture log;

    const std::string other = addClip(clip);
    const std::string held = addHoldableClip(webm, pipe);
    hlc_remove_connectable(other.c_str());
    ASSERT_TRUE(holdItsOpen(held)) << "the open is not held";
    const auto start = std::chrono::steady_clock::now();
    hlc_undo();  // the other clip, whose open queues behind the held one
    EXPECT_TRUE(eventually([&] { return hlc_get_file_source_state(other.c_str()).duration > 0.0f; },
                           std::chrono::milliseconds(3000)))
        << "the clip behind the held open waited for it";
    std::printf("the clip behind the held open opened after %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_TRUE(eventually([&] { return shown(other) >= 0; }));
    EXPECT_TRUE(log.contains(
        "ClipWorker", "opening file:" + pipe + " takes longer than 2 s: the other clips go on without waiting for it"));

    hlc_remove_connectable(held.c_str());
    hlc_remove_connectable(other.c_str());
    letGo(pipe);
    EXPECT_TRUE(eventually([] { return playerThreadCount() == 0 && threadsNamed("hlc-clipstep") == 0; }));
    EXPECT_EQ(warnings(log), std::vector<std::string>{});
}

// Four clips removed just before the quit behind one whose open the kernel holds: each of the four
// closes, and the shutdown names only the held one, in one line. Once the pipe lets go, its thread
// ends.
TEST_F(FileSourceEntries, AClipTheKernelHoldsAtTheQuitKeepsNoOtherClipFromClosing) {
    const std::string webm = makePipedWebm(clips);
    HALCYRA_REQUIRE_CLIP(webm);
    const std::string clip = makeNumberedClip(clips, 4, false);
    HALCYRA_REQUIRE_CLIP(clip);
    const std::string pipe = (clips.path() / "held.webm").string();
    std::vector<std::string> ordinary;
    for (int i = 0; i < 4; ++i) ordinary.push_back(addClip(clip));
    const std::string held = addHoldableClip(webm, pipe);
    // Its open, which the kernel holds, is the clip worker's step at the quit.
    ASSERT_TRUE(holdItsOpen(held)) << "the open is not held";
    LogCapture log;
    for (const std::string& id : ordinary) hlc_remove_connectable(id.c_str());
    hlc_remove_connectable(held.c_str());

    const auto start = std::chrono::steady_clock::now();
    hlc_engine_shutdown();
    const double quitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(threadsNamed("hlc-vdecode"), 0) << "an ordinary clip's decoder outlived the shutdown";
    std::printf("the quit took %.2f s\n", quitSeconds);
    EXPECT_LT(quitSeconds, 3.0);
    EXPECT_EQ(warnings(log),
              std::vector<std::string>{"ClipWorker: gave up opening file:" + pipe + ": its thread is left behind"});
    letGo(pipe);
    EXPECT_TRUE(eventually([] { return threadCount(isClipThread) == 0; }));
}

// Forty clips playing at the quit, alone or with one whose open the kernel holds: the shutdown
// closes every ordinary clip, and names only the held one, in one line, within the time it promises.
class ManyClipsAtTheQuit : public FileSourceEntries, public testing::WithParamInterface<bool> {};

TEST_P(ManyClipsAtTheQuit, OnlyAClipWhoseCloseCannotFinishIsGivenUp) {
    const bool isOneHeld = GetParam();
    constexpr int kClips = 40;
    const std::string clip = makeClip(clips, "numbered-320.mp4",
                                      numberedPicture(4, 25, "320x180") + "-an -c:v libx264 -g 10 -pix_fmt yuv420p");
    HALCYRA_REQUIRE_CLIP(clip);
    const std::string webm = makePipedWebm(clips);
    HALCYRA_REQUIRE_CLIP(webm);
    const std::string pipe = (clips.path() / "held.webm").string();
    for (int i = 0; i < kClips; ++i) addClip(clip);
    if (isOneHeld) {
        ASSERT_TRUE(holdItsOpen(addHoldableClip(webm, pipe))) << "the open is not held";
    }
    EXPECT_EQ(threadsNamed("hlc-vdecode"), kClips);
    LogCapture log;

    const auto start = std::chrono::steady_clock::now();
    hlc_engine_shutdown();
    const double quitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("the quit with %d clips%s took %.2f s\n", kClips, isOneHeld ? " and a held one" : "", quitSeconds);
    // The shutdown waits 5 s at most for the clips' closes; stopping the engine and releasing the
    // sources before take a fraction of a second.
    EXPECT_LT(quitSeconds, 5.0 + 1.0);
    EXPECT_EQ(threadsNamed("hlc-vdecode"), 0) << "an ordinary clip's decoder outlived the shutdown";
    std::vector<std::string> expected;
    if (isOneHeld) expected.push_back("ClipWorker: gave up opening file:" + pipe + ": its thread is left behind");
    EXPECT_EQ(warnings(log), expected);
    if (isOneHeld) letGo(pipe);
    EXPECT_TRUE(eventually([] { return threadCount(isClipThread) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(FileSourceEntries, ManyClipsAtTheQuit, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "OneHeld" : "NoneHeld"; });

// Runs the disabled test `name` of this suite in a process of its own (a process's user and limits
// are its own for good) and expects it to pass, neither hanging nor aborting.
void expectPassesAlone(const std::string& name, const std::string& output, int limitSeconds = 60) {
    const AloneRun run =
        runTestAlone("FileSourceEntries." + name, output, std::chrono::milliseconds(limitSeconds * 1000 * kTimeScale));
    EXPECT_TRUE(run.hasEnded) << "the child hung";
    EXPECT_TRUE(run.hasPassed) << run.printed;
}

// Each line of `lines` once: a refused thread is told of once, not at every try.
bool isEachOnce(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return std::adjacent_find(lines.begin(), lines.end()) == lines.end();
}

// Run by the test below in a process of its own: a clip removed while the system refuses every new
// thread is closed all the same, and the engine steps on. Which of its threads is refused first
// depends on how far it got on a busy machine; each refusal is one line.
TEST_F(FileSourceEntries, DISABLED_ARemovalWhileThreadsAreRefused) {
    const std::string clip = makeNumberedClip(clips, 4, false);
    HALCYRA_REQUIRE_CLIP(clip);
    const std::string first = addClip(clip);
    const std::string second = addClip(clip);
    hlc_remove_connectable(first.c_str());  // the clip worker starts, to close it
    hlc_set_file_source_use_frame_cache(second.c_str(), 0);  // switched on again at the limit
    ASSERT_TRUE(eventually([] {
        return threadsNamed("hlc-vdecode") == 1 && threadsNamed("hlc-clipstep") == 0 && threadsNamed("hlc-vcache") == 0;
    }));
    LogCapture log;
    rlimit before{};
    EXPECT_TRUE(refuseNewThreads(before)) << "the system still starts threads";

    hlc_register_step_ended_callback(&countStep);
    // What a playing clip starts later, its frame cache and its sound, may be refused too (the
    // cache only when its fill has not ended yet): it plays on without them.
    hlc_set_file_source_use_frame_cache(second.c_str(), 1);
    hlc_set_file_source_mute(second.c_str(), 0);
    EXPECT_TRUE(engineSteps(10)) << "the engine stopped";
    hlc_remove_connectable(second.c_str());
    EXPECT_TRUE(eventually([] { return threadsNamed("hlc-vdecode") == 0; })) << "the clip was not closed";
    EXPECT_TRUE(engineSteps(10)) << "the engine stopped";
    hlc_register_step_ended_callback(nullptr);
    // The engine's other work (its periodic workspace save, say) may be refused too; only the
    // clip's own lines count here.
    std::vector<std::string> clipLines;
    for (const std::string& line : warnings(log)) {
        std::printf("%s\n", line.c_str());
        if (line.find(clip) != std::string::npos) clipLines.push_back(line);
    }
    EXPECT_LE(clipLines.size(), 3u);
    EXPECT_TRUE(isEachOnce(clipLines)) << testing::PrintToString(clipLines);
    EXPECT_TRUE(allowThreadsAgain(before));
}

// A clip removed at the process's thread limit (RLIMIT_NPROC), in a process of its own.
TEST_F(FileSourceEntries, AClipRemovedAtTheThreadLimitEndsWithoutAbortingTheProgram) {
    expectPassesAlone("DISABLED_ARemovalWhileThreadsAreRefused", (clips.path() / "child.txt").string());
}

// Run by the test below in a process of its own: an ordinary clip added with its frame cache on
// while the system allows the process 1 to 30 threads more than it has, one limit after the other.
// Whichever of the clip's threads is refused (its opening's, its decoders', its cache's, the
// cache's page faulters'), it costs the clip or its cache with a line, never the program, and the
// clip, where it opens, shows its frames.
TEST_F(FileSourceEntries, DISABLED_ClipsAddedNearTheThreadLimit) {
    const std::string clip = makeNumberedClip(clips, 2, false);
    HALCYRA_REQUIRE_CLIP(clip);
    ASSERT_EQ(chmod(clips.path().c_str(), 0755), 0);  // readable by the user the limit makes this process
    hlc_set_setting_number("performance.frameCache", 1);
    hlc_register_step_ended_callback(&countStep);
    rlimit before{};
    getrlimit(RLIMIT_NPROC, &before);
    ASSERT_EQ(setresuid(kLimitedUser, kLimitedUser, 0), 0);
    for (int extra = 1; extra <= 30; ++extra) {
        SCOPED_TRACE("threads allowed beyond the process's: " + std::to_string(extra));
        LogCapture log;
        const int threads = threadCount([](const std::string&) { return true; });
        const rlimit limit{static_cast<rlim_t>(threads + extra), before.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_NPROC, &limit), 0);
        const std::string id = take(hlc_add_file_video_source("numbered.mp4", clip.c_str()));
        auto clipLines = [&] {
            std::vector<std::string> lines;
            for (const std::string& line : warnings(log))
                if (line.find(clip) != std::string::npos) lines.push_back(line);
            return lines;
        };
        EXPECT_TRUE(eventually([&] { return shown(id) >= 0 || !clipLines().empty(); })) << "neither a frame nor a line";
        // Its cache complete or given up.
        EXPECT_TRUE(eventually([] { return threadsNamed("hlc-vcache") == 0 && threadsNamed("hlc-vcfault") == 0; }));
        EXPECT_TRUE(engineSteps(5)) << "the engine stopped";
        hlc_remove_connectable(id.c_str());
        EXPECT_TRUE(eventually([] { return playerThreadCount() == 0 && threadsNamed("hlc-clipstep") == 0; }));
        const std::vector<std::string> lines = clipLines();
        std::printf("%d threads beyond %d: %s\n", extra, threads,
                    lines.empty() ? "no line" : testing::PrintToString(lines).c_str());
        EXPECT_TRUE(isEachOnce(lines)) << testing::PrintToString(lines);
    }
    hlc_register_step_ended_callback(nullptr);
    EXPECT_TRUE(allowThreadsAgain(before));
}

// Clips added near the process's thread limit (RLIMIT_NPROC), in a process of its own: never an abort.
TEST_F(FileSourceEntries, AClipAddedNearTheThreadLimitNeverAbortsTheProgram) {
    expectPassesAlone("DISABLED_ClipsAddedNearTheThreadLimit", (clips.path() / "child.txt").string(), 110);
}

// Run by the test below in a process of its own: with no thread for the clip worker, a clip from a
// pipe whose writer never comes, added by the window and brought back by an undo on the engine
// thread, fails with one line each time instead of waiting for its writer on the caller's thread.
TEST_F(FileSourceEntries, DISABLED_APipeClipWhileTheClipWorkerIsRefused) {
    const std::string pipe = (clips.path() / "never.webm").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Readable by the user the limit makes this process: an open that waits for the writer.
    ASSERT_EQ(chown(pipe.c_str(), kLimitedUser, kLimitedUser), 0);
    ASSERT_EQ(chmod(clips.path().c_str(), 0755), 0);
    ClipWorker::finish();  // the next open starts the worker's thread again
    ASSERT_EQ(threadsNamed("hlc-clipwork"), 0);
    hlc_register_step_ended_callback(&countStep);
    LogCapture log;
    rlimit before{};
    ASSERT_TRUE(refuseNewThreads(before)) << "the system still starts threads";

    const auto start = std::chrono::steady_clock::now();
    const std::string id = take(hlc_add_file_video_source("never", pipe.c_str()));
    const double addSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("the addition returned after %.2f s\n", addSeconds);
    EXPECT_LT(addSeconds, 1.0) << "the window waited for the pipe";
    EXPECT_TRUE(engineSteps(10)) << "the engine stopped";
    hlc_remove_connectable(id.c_str());
    hlc_undo();  // its set-up on the engine thread asks the clip worker again
    EXPECT_TRUE(engineSteps(10)) << "the engine waited for the pipe";
    EXPECT_EQ(shown(id), -1);
    hlc_register_step_ended_callback(nullptr);
    std::vector<std::string> pipeLines;
    for (const std::string& line : warnings(log))
        if (line.find(pipe) != std::string::npos) pipeLines.push_back(line);
    ASSERT_EQ(pipeLines.size(), 2u) << testing::PrintToString(pipeLines);
    for (const std::string& line : pipeLines)
        EXPECT_EQ(line.rfind("ClipWorker: no clip worker (", 0), 0u) << line;
    hlc_remove_connectable(id.c_str());
    EXPECT_TRUE(allowThreadsAgain(before));
}

// A pipe clip whose writer never comes while the clip worker's thread is refused, in a process of
// its own.
TEST_F(FileSourceEntries, APipeClipWithoutAClipWorkerHoldsNeitherTheEngineNorTheWindow) {
    expectPassesAlone("DISABLED_APipeClipWhileTheClipWorkerIsRefused", (clips.path() / "child.txt").string());
}

}  // namespace
