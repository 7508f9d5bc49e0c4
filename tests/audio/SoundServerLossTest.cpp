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
#include <utility>

#include "engine/audio/FileAudioSource.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/sources/ClipThreads.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {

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
    PrivateSoundServer server;
    ASSERT_TRUE(server.start()) << "pulseaudio did not start";
    ASSERT_FALSE(ofSoundStream::getDeviceList().empty());

    server.freeze();
    LogCapture log;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(ofSoundStream::getDeviceList().empty());
    EXPECT_TRUE(ofSoundStream::getDeviceList().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s) << "the listings waited on the frozen server";
    EXPECT_TRUE(log.contains("ofSoundStream", "device list: the sound server did not answer within 3 s"));
    EXPECT_EQ(threadsNamed("hlc-devices"), 1) << "the second listing waited beside the first";

    server.thaw();
    EXPECT_TRUE(waitUntil([] { return threadsNamed("hlc-devices") == 0; }, 10s));
    EXPECT_TRUE(waitUntil([] { return !ofSoundStream::getDeviceList().empty(); }, 10s));
}

// A server that takes the connection and never answers (frozen here) holds no stream's open or
// close: each returns within its bound, no callback runs after the close, and the stream opened
// meanwhile starts once the server runs again, while the threads left behind end.
TEST(SoundServerLoss, AServerThatNeverAnswersHoldsNoOpenOrClose) {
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
    auto asked = std::chrono::steady_clock::now();
    closed.close();
    const auto closeTime = std::chrono::steady_clock::now() - asked;
    const int delivered = closedBuffers.load();
    asked = std::chrono::steady_clock::now();
    ofSoundStream opened;
    EXPECT_TRUE(opened.setup(recording(openedBuffers))) << opened.getLastError();
    const auto openTime = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(opened.isOpening());
    EXPECT_LT(closeTime + openTime, 10s) << "the close and the open waited on the frozen server";
    // A close that the frozen server holds says so; one whose thread was not waiting on it yet is over at once.
    EXPECT_TRUE(log.contains("ofSoundStream", "close: the sound server did not answer within 0.2 s") ||
                closeTime < 200ms)
        << std::chrono::duration<double>(closeTime).count() << " s";
    std::cout << "[ figures  ] close " << std::chrono::duration<double>(closeTime).count() << " s, open "
              << std::chrono::duration<double>(openTime).count() << " s while frozen\n";

    server.thaw();
    EXPECT_TRUE(waitUntil([&] { return openedBuffers.load() >= 4; }, 10s)) << "the stream opened meanwhile starts";
    EXPECT_FALSE(opened.isOpening());
    EXPECT_TRUE(opened.isRunning());
    EXPECT_TRUE(waitUntil([] { return threadsNamed("hlc-sound-open") + threadsNamed("hlc-sound-close") == 0; }, 10s));
    EXPECT_EQ(closedBuffers.load(), delivered) << "a callback ran after the close";
}
