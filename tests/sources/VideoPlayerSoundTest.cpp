// The video player's sound, recorded from the monitor of the private null sink that the test
// script starts: clicks line up with their frames, muting silences them, the volume scales them.
// Skips without a sound server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "engine/platform/SystemAudioCapture.h"
#include "engine/sources/IOSurfaceVideoPlayer.h"
#include "engine/sources/IOSurfaceVideoPlayerImpl.h"
#include "tests/sources/VideoClipSupport.h"

namespace halcyra::test {
namespace {

// Records the sink's monitor on a thread of its own: every click's onset (steady seconds) with its
// peak. Other tests may play tones into the same sink; a click is short, a tone is not.
class MonitorRecorder {
public:
    static constexpr float kLoud = 0.05f;
    struct Click {
        double time;
        float peak;
    };

    bool start() {
        capture = makeSystemAudioCapture();
        std::string error;
        if (!capture->open(error) || !capture->mixFormat(format, error) || !capture->start(error)) return false;
        thread = std::thread([this] { record(); });
        return true;
    }
    ~MonitorRecorder() {
        isStopping = true;
        if (thread.joinable()) thread.join();
    }
    // Clicks only: onsets after 0.2 s of quiet whose sound is over within 10 ms.
    std::vector<Click> clicks() {
        std::lock_guard lock(mutex);
        std::vector<Click> found;
        for (const Click& click : clickList)
            if (click.peak > 0.0f) found.push_back(click);
        return found;
    }

private:
    void record() {
        const double rate = format.sampleRateHz;
        const size_t channels = format.channelCount;
        double quietSince = 0.0;  // seconds of quiet before the current sample
        Click* latest = nullptr;  // the newest click
        while (!isStopping) {
            std::string error;
            if (capture->wait(50, error) != SystemAudioCapture::WaitResult::Ready) continue;
            SystemAudioCapture::Packet packet;
            if (!capture->nextPacket(packet, error) || packet.frameCount == 0) continue;
            const double arrived = nowSeconds();
            std::lock_guard lock(mutex);
            for (size_t i = 0; i < packet.frameCount; ++i) {
                const float level = packet.samples ? std::fabs(packet.samples[i * channels]) : 0.0f;
                const double time = arrived - static_cast<double>(packet.frameCount - i) / rate;
                if (level > kLoud) {
                    if (quietSince > 0.2) {
                        clickList.push_back({time, level});
                        latest = &clickList.back();
                    } else if (latest && time < latest->time + 0.01) {
                        latest->peak = std::max(latest->peak, level);
                    } else if (latest && time < latest->time + 0.2) {
                        latest->peak = -1.0f;  // sound that lasts (another test's tone) is no click
                    }
                    quietSince = 0.0;
                } else {
                    quietSince += 1.0 / rate;
                }
            }
            capture->releasePacket();
        }
        capture->close();
    }

    std::unique_ptr<SystemAudioCapture> capture;
    SystemAudioCapture::Format format;
    std::thread thread;
    std::atomic<bool> isStopping{false};
    std::mutex mutex;
    std::deque<Click> clickList;  // a deque: `open` points into it while it grows
};

TEST(PlayerSound, ClicksLineUpWithTheirFramesAndFollowMuteAndVolume) {
    GlContext gl;
    HALCYRA_REQUIRE_GL(gl);
    MonitorRecorder recorder;
    HALCYRA_NEEDS_SERVICE("pulseaudio", recorder.start(), "no sound server");
    TempDir dir;
    std::string clip = makeNumberedClip(dir);
    HALCYRA_REQUIRE_CLIP(clip);

    IOSurfaceVideoPlayer player;
    ASSERT_TRUE(player.load(clip));
    player.play();
    player.setVolume(1.0f);
    std::map<int, double> appeared;  // frame number -> steady seconds of its first upload
    auto run = [&](double seconds) {
        const double end = nowSeconds() + seconds;
        while (nowSeconds() < end) {
            player.update();
            if (player.isFrameNew()) {
                std::vector<uint8_t> rgba;
                player.internals().texture.readToPixels(rgba);
                appeared.emplace(shownNumber(rgba, kNumberedWidth, kNumberedHeight), nowSeconds());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    run(3.6);  // clicks on frames 25, 50, 75
    const double mutedAt = nowSeconds();
    player.setVolume(0.0f);
    run(2.0);  // frames 90 to 140: silent
    const double halfAt = nowSeconds();
    player.setVolume(0.5f);
    run(3.0);  // clicks on frames 150, 175, 200 at half the level

    std::vector<MonitorRecorder::Click> clicks = recorder.clicks();
    // Where the player's clock put frame 0 in steady time. A frame is uploaded half a frame
    // before its time, or later when the machine is busy, never earlier: the earliest upload
    // relative to its number shows the clock.
    ASSERT_GE(appeared.size(), 100u);
    double clockStart = 1e18;
    for (const auto& [number, time] : appeared)
        if (number >= 0) clockStart = std::min(clockStart, time - number / kNumberedRate + 0.5 / kNumberedRate);
    std::vector<float> fullPeaks, halfPeaks;
    for (const auto& click : clicks) {
        // The 25th frame this click belongs to, and the time the clock shows it.
        const int frame = static_cast<int>(std::lround((click.time - clockStart) * kNumberedRate / 25.0)) * 25;
        const double frameTime = clockStart + frame / kNumberedRate;
        SCOPED_TRACE("click at frame " + std::to_string(frame));
        EXPECT_NEAR(click.time, frameTime, 0.040);
        EXPECT_TRUE(appeared.count(frame) || appeared.count(frame + 1)) << "no such frame was shown";
        EXPECT_FALSE(click.time > mutedAt + 0.2 && click.time < halfAt) << "a click while muted";
        (click.time < mutedAt ? fullPeaks : halfPeaks).push_back(click.peak);
    }
    EXPECT_GE(fullPeaks.size(), 2u);
    EXPECT_GE(halfPeaks.size(), 2u);
    if (!fullPeaks.empty() && !halfPeaks.empty()) {
        float full = *std::max_element(fullPeaks.begin(), fullPeaks.end());
        float half = *std::max_element(halfPeaks.begin(), halfPeaks.end());
        EXPECT_NEAR(half / full, 0.5f, 0.08f);
        EXPECT_GT(full, 0.5f);
    }
}

}  // namespace
}  // namespace halcyra::test
