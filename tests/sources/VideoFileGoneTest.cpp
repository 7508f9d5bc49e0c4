// A clip whose file goes away while it plays: removed from its folder, or cut to nothing (as when
// the drive it lives on goes). The player never crashes nor spins; the texture keeps showing a
// frame of the clip.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/sources/IOSurfaceVideoPlayer.h"
#include "engine/sources/IOSurfaceVideoPlayerImpl.h"
#include "tests/sources/VideoClipSupport.h"

namespace halcyra::test {
namespace {

class VideoFileGone : public testing::Test {
protected:
    void SetUp() override {
        HALCYRA_REQUIRE_GL(gl);
        IOSurfaceVideoPlayer::configureFrameCache(false, 0);  // the clip streams from its file
    }
    void TearDown() override { IOSurfaceVideoPlayer::configureFrameCache(true, 0); }

    // Updates the player every 2 ms for `seconds`; the numbers of the new frames shown.
    std::vector<int> run(IOSurfaceVideoPlayer& player, double seconds) {
        std::vector<int> shown;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            player.update();
            if (player.isFrameNew()) shown.push_back(textureNumber(player));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return shown;
    }
    static int textureNumber(IOSurfaceVideoPlayer& player) {
        std::vector<uint8_t> rgba;
        ofTexture& texture = player.internals().texture;
        if (!texture.readToPixels(rgba)) return -1;
        return shownNumber(rgba, texture.getWidth(), texture.getHeight());
    }

    GlContext gl;
    TempDir dir;
};

}  // namespace

TEST_F(VideoFileGone, APlayingClipWhoseFileGoesKeepsAFrameAndTheShowGoesOn) {
    struct Case {
        const char* name;
        void (*takeAway)(const std::filesystem::path&);
        // A removed file stays readable through the player's open handle, so the clip plays on; a
        // cut one ends the stream at the first missing byte and its last frame stays.
        bool playsOn;
    };
    const Case cases[] = {
        {"removed", [](const std::filesystem::path& path) { std::filesystem::remove(path); }, true},
        {"cut to nothing", [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        // The numbered clip with grain, some 2 MB: far more than the reader holds in memory.
        const std::string clip = makeClip(folder, "grainy.mp4",
                                          "-f lavfi -i \"color=c=black:s=160x90:r=25:d=10,format=gray,"
                                          "geq=lum='255*gt(bitand(N\\,pow(2\\,floor(X*10/W)))\\,0)',"
                                          "noise=alls=24:allf=t\" -an -c:v libx264 -g 10 -crf 12 -pix_fmt yuv420p");
        ASSERT_FALSE(clip.empty());
        IOSurfaceVideoPlayer player;
        ASSERT_TRUE(player.load(clip));
        player.play();
        ASSERT_GE(run(player, 0.6).size(), 5u);

        LogCapture log;
        c.takeAway(clip);
        const double cpu = processCpuSeconds();
        std::vector<int> shown = run(player, 8.0);
        const double cpuUsed = processCpuSeconds() - cpu;
        // One line for a file that cannot be read on; none while it still can.
        int lines = 0, told = 0;
        for (const auto& entry : log.entries()) {
            lines += entry.level >= OF_LOG_WARNING;
            told += entry.module == "IOSurfaceVideoPlayer" &&
                    entry.message.rfind("can't read " + clip + " any further (", 0) == 0 &&
                    entry.message.ends_with(") — its last frame stays");
        }
        EXPECT_EQ(lines, c.playsOn ? 0 : 1);
        EXPECT_EQ(told, lines);
        const int number = textureNumber(player);
        EXPECT_GE(number, 0) << "the texture still shows a frame of the clip";
        EXPECT_LT(number, 250);
        EXPECT_LT(cpuUsed, 4.0) << "nothing spins on the missing file";
        if (c.playsOn) {
            EXPECT_GE(shown.size(), 100u) << "the clip plays on and loops";
        } else {
            EXPECT_LT(shown.size(), 150u) << "the stream ended where the bytes did";
            const int last = number;
            run(player, 0.5);
            EXPECT_EQ(textureNumber(player), last) << "the last frame stays";
        }
        player.close();
    }
}

}  // namespace halcyra::test
