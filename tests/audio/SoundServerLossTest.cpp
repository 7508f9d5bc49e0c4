// A sample-track source whose sound server dies: the stream stops itself, the source logs one line
// and goes inactive, the analysis gets nothing more, and a later setup starts again. A microphone is
// told by the sound service (SoundServerRestart): its stream can wedge inside the sound library when
// the server dies mid-read and then reports nothing, which only the service's watch notices.
// Each case starts and kills a PulseAudio server of its own, never the shared one of the suite.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "engine/audio/FileAudioSource.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/sources/ClipThreads.h"
#include "tests/support/Lateness.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/SoundServerWaits.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeScale.h"

using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {

double seconds(std::chrono::steady_clock::duration wait) {
    return std::chrono::duration<double>(wait).count();
}

// Beyond a promised wait: the thread hand-overs around it. What a busy machine adds on top is the
// test thread's own run-queue delay, measured.
const double kMarginSeconds = 0.05 * kTimeScale;

// The words a give-up line ends with, as ofSoundStream writes the wait.
std::string withinWait(std::chrono::milliseconds wait) {
    std::ostringstream text;
    text << "did not answer within " << seconds(wait) << " s";
    return text.str();
}

class CountingPlayer : public FileAudioSource {
public:
    void processForBeat(const SoundBuffer& buffer) override {
        ++buffers;
        FileAudioSource::processForBeat(buffer);
    }
    std::atomic<int> buffers{0};
};

struct Case {
    const char* name;
    const char* module;
    // Makes the source (on a running server); null when it cannot.
    std::function<std::unique_ptr<AudioSource>(const TempDir&)> make;
    std::function<int(AudioSource&)> buffers;
};

std::unique_ptr<AudioSource> makePlayer(const TempDir& dir) {
    auto path = makeBeatLoop(dir.path(), "click", 120.0, 44100, 2, 4.0);
    if (path.empty()) return nullptr;
    std::filesystem::rename(path, dir.path() / "120Click.wav");  // sample tracks carry their tempo first
    auto player = std::make_unique<CountingPlayer>();
    player->track = AudioTrack::fromFileName(dir.path().string(), "120Click.wav");
    if (!player->track) return nullptr;
    return player;
}

}  // namespace

TEST(SoundServerLoss, TheSourceStopsLogsOnceAndStartsAgainOnANewServer) {
    const Case cases[] = {
        {"sample track", "FileAudioSource", makePlayer,
         [](AudioSource& s) { return static_cast<CountingPlayer&>(s).buffers.load(); }},
    };
    HALCYRA_NEEDS_PULSEAUDIO_DAEMON();
    PrivateSoundServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.start()) << "pulseaudio did not start";
        TempDir media;
        std::unique_ptr<AudioSource> source = c.make(media);
        ASSERT_TRUE(source);
        source->setup();
        ASSERT_TRUE(source->active);
        ASSERT_TRUE(waitUntil([&] { return c.buffers(*source) >= 4; }, 5s)) << "the stream delivers";

        LogCapture log;
        server.kill();
        EXPECT_TRUE(waitUntil([&] { return !source->active; }, 3s)) << "the source went inactive";
        std::this_thread::sleep_for(200ms);
        int buffers = c.buffers(*source);
        double cpu = processCpuSeconds();
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(c.buffers(*source), buffers) << "nothing more reaches the analysis";
        EXPECT_LT(processCpuSeconds() - cpu, 0.3) << "no thread spins on the dead server";
        int lines = 0;
        for (const auto& entry : log.entries())
            if (entry.level == OF_LOG_ERROR && entry.module == c.module) lines++;
        EXPECT_EQ(lines, 1) << "one line for the lost server";

        ASSERT_TRUE(server.start());
        source->setup();
        EXPECT_TRUE(source->active) << "the source starts again";
        int before = c.buffers(*source);
        EXPECT_TRUE(waitUntil([&] { return c.buffers(*source) >= before + 4; }, 5s));
        source->stop();
        EXPECT_FALSE(source->active);
        server.kill();
    }
}

// A server that takes the connection and never answers (frozen here) holds no device listing: the
// listing gives up with one warning, no second listing piles up behind the first, and once the
// server runs again the devices are listed again.
TEST(SoundServerLoss, AServerThatNeverAnswersHoldsNoDeviceListing) {
    HALCYRA_NEEDS_PULSEAUDIO_DAEMON();
    PrivateSoundServer server;
    ASSERT_TRUE(server.start()) << "pulseaudio did not start";
    ASSERT_FALSE(ofSoundStream::getDeviceList().empty());

    server.freeze();
    LogCapture log;
    const double late = runQueueWaitSeconds();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(ofSoundStream::getDeviceList().empty());
    EXPECT_TRUE(ofSoundStream::getDeviceList().empty());
    // Each waits its bound: the second for the first listing, which goes on.
    const double listed = seconds(std::chrono::steady_clock::now() - asked);
    EXPECT_LE(listed, 2 * seconds(kPromisedListingWait) + kMarginSeconds + runQueueWaitSeconds() - late)
        << "the listings waited on the frozen server";
    std::cout << "[ figures  ] two listings " << listed << " s while frozen\n";
    EXPECT_TRUE(
        log.contains("ofSoundStream", "device list: the sound server " + withinWait(kPromisedListingWait)));
    EXPECT_EQ(threadsNamed("hlc-devices"), 1) << "the second listing waited beside the first";

    server.thaw();
    EXPECT_TRUE(waitUntil([] { return threadsNamed("hlc-devices") == 0; }, 10s));
    EXPECT_TRUE(waitUntil([] { return !ofSoundStream::getDeviceList().empty(); }, 10s));
}

// A server that takes the connection and never answers (frozen here) holds no stream's open or
// close: each returns within its bound, no callback runs after the close, and the stream opened
// meanwhile starts once the server runs again, while the threads left behind end.
TEST(SoundServerLoss, AServerThatNeverAnswersHoldsNoOpenOrClose) {
    HALCYRA_NEEDS_PULSEAUDIO_DAEMON();
    PrivateSoundServer server;
    ASSERT_TRUE(server.start()) << "pulseaudio did not start";
    auto recording = [](std::atomic<int>& buffers) {
        ofSoundStreamSettings in;
        in.numInputChannels = 1;
        in.bufferSize = 512;
        in.inCallback = [&buffers](ofSoundBuffer&) { ++buffers; };
        return in;
    };
    std::atomic<int> closedBuffers{0};
    std::atomic<int> openedBuffers{0};
    ofSoundStream closed;
    ASSERT_TRUE(closed.setup(recording(closedBuffers))) << closed.getLastError();
    ASSERT_TRUE(waitUntil([&] { return closedBuffers.load() >= 4; }, 5s));

    server.freeze();
    // The sound the client already holds is delivered first; then its thread waits on the server.
    int held = closedBuffers.load();
    auto changed = std::chrono::steady_clock::now();
    waitUntil(
        [&] {
            if (std::exchange(held, closedBuffers.load()) != held) changed = std::chrono::steady_clock::now();
            return std::chrono::steady_clock::now() - changed > 100ms;
        },
        5s);
    LogCapture log;
    double late = runQueueWaitSeconds();
    auto asked = std::chrono::steady_clock::now();
    closed.close();
    const double closeTime = seconds(std::chrono::steady_clock::now() - asked);
    const double closeLate = runQueueWaitSeconds() - late;
    const int delivered = closedBuffers.load();
    late = runQueueWaitSeconds();
    asked = std::chrono::steady_clock::now();
    ofSoundStream opened;
    EXPECT_TRUE(opened.setup(recording(openedBuffers))) << opened.getLastError();
    const double openTime = seconds(std::chrono::steady_clock::now() - asked);
    const double openLate = runQueueWaitSeconds() - late;
    EXPECT_TRUE(opened.isOpening());
    std::cout << "[ figures  ] close " << closeTime << " s (late by " << closeLate << " s), open " << openTime
              << " s (late by " << openLate << " s) while frozen\n";
    EXPECT_LE(closeTime, seconds(kPromisedCloseWait) + kMarginSeconds + closeLate) << "the close waited longer";
    EXPECT_LE(openTime, seconds(kPromisedOpenWait) + kMarginSeconds + openLate) << "the open waited longer";
    // A close that the frozen server holds says so; one whose thread was not waiting on it yet is over at once.
    EXPECT_TRUE(log.contains("ofSoundStream", "close: the sound server " + withinWait(kPromisedCloseWait)) ||
                closeTime < seconds(kPromisedCloseWait))
        << closeTime << " s";

    server.thaw();
    EXPECT_TRUE(waitUntil([&] { return openedBuffers.load() >= 4; }, 10s)) << "the stream opened meanwhile starts";
    EXPECT_FALSE(opened.isOpening());
    EXPECT_TRUE(opened.isRunning());
    EXPECT_TRUE(waitUntil([] { return threadsNamed("hlc-sound-open") + threadsNamed("hlc-sound-close") == 0; }, 10s));
    EXPECT_EQ(closedBuffers.load(), delivered) << "a callback ran after the close";
}
