// The video player on real clips: its clock against the wall clock, seeking, backward play, the
// loop, the frame cache and its budget, other codecs, and files it cannot play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "engine/sources/FrameCacheBudget.h"
#include "engine/sources/IOSurfaceVideoPlayer.h"
#include "engine/sources/IOSurfaceVideoPlayerImpl.h"
#include "tests/sources/VideoClipSupport.h"
#include "tests/support/TimeScale.h"

namespace halcyra::test {
namespace {

struct Shown {
    double time;  // steady seconds when the frame was uploaded
    int number;
};

class PlayerTest : public testing::Test {
protected:
    void SetUp() override {
        HALCYRA_REQUIRE_GL(gl);
        IOSurfaceVideoPlayer::configureFrameCache(false, 0);
    }
    void TearDown() override { IOSurfaceVideoPlayer::configureFrameCache(true, 0); }

    // Updates the player every 2 ms for `seconds`, recording every new frame.
    std::vector<Shown> run(double seconds) {
        std::vector<Shown> shown;
        const double end = nowSeconds() + seconds;
        while (nowSeconds() < end) {
            player.update();
            if (player.isFrameNew()) shown.push_back({nowSeconds(), textureNumber()});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return shown;
    }
    // Whether `count` new frames come, however slowly (25 a second on an idle machine).
    bool showsFrames(size_t count) {
        size_t seen = 0;
        for (const double end = nowSeconds() + 5.0 * kTimeScale; seen < count && nowSeconds() < end;)
            seen += run(0.05).size();
        return seen >= count;
    }
    int textureNumber() {
        std::vector<uint8_t> rgba;
        ofTexture& texture = player.internals().texture;
        if (!texture.readToPixels(rgba)) return -1;
        return shownNumber(rgba, texture.getWidth(), texture.getHeight());
    }
    // Loads the numbered clip and waits for its first frame.
    void start(int seconds = 10) {
        clip = makeNumberedClip(dir, seconds);
        ASSERT_FALSE(clip.empty());
        ASSERT_TRUE(player.load(clip));
        player.play();
    }

    GlContext gl;
    TempDir dir;
    std::string clip;
    IOSurfaceVideoPlayer player;
};

TEST_F(PlayerTest, PlaysAtItsOwnRateAgainstTheWallClock) {
    HALCYRA_REQUIRE_REAL_TIME();
    start();
    EXPECT_EQ(player.getWidth(), kNumberedWidth);
    EXPECT_NEAR(player.getDuration(), 10.0, 0.05);
    EXPECT_EQ(player.getTotalNumFrames(), 250);
    for (float speed : {1.0f, 2.0f}) {
        SCOPED_TRACE(speed);
        player.setPosition(0.0f);
        player.setSpeed(speed);
        run(0.3);
        std::vector<Shown> shown = run(3.0);
        ASSERT_GE(shown.size(), 10u);
        // Where the clock puts frame 0, seen from the first and from the last second: a frame may
        // come late on a loaded machine, never early, so the latest-placed frame of each second
        // shows the clock; both must agree within two frames.
        auto clockOffset = [&](double from, double to) {
            double best = -1e9;
            for (const Shown& s : shown)
                if (s.time - shown.front().time >= from && s.time - shown.front().time < to)
                    best = std::max(best, s.number - (s.time - shown.front().time) * kNumberedRate * speed);
            return best;
        };
        EXPECT_NEAR(clockOffset(0.0, 1.0), clockOffset(2.0, 3.1), 2.0);
        // Each frame follows the one before, at most a few frames on when they fell due together.
        for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i].number, shown[i - 1].number);
    }
}

TEST_F(PlayerTest, BackwardPlayCountsDownAndStopsAtTheStart) {
    HALCYRA_REQUIRE_REAL_TIME();
    start();
    player.setPosition(0.3f);  // frame 75
    player.setSpeed(-1.0f);
    const double started = nowSeconds();
    std::vector<Shown> shown = run(2.0);
    ASSERT_GE(shown.size(), 10u);
    // Each shown frame is the clock's, give or take the decoder's start-up after every seek.
    for (const Shown& s : shown) EXPECT_NEAR(s.number, 75 - (s.time - started) * kNumberedRate, 6.0);
    EXPECT_NEAR(shown.back().number, 75 - (shown.back().time - started) * kNumberedRate, 3.0);
    int rises = 0;
    std::string sequence;  // number@milliseconds, for the failure message
    for (size_t i = 1; i < shown.size(); ++i) rises += shown[i].number > shown[i - 1].number;
    for (const Shown& s : shown)
        sequence += std::to_string(s.number) + "@" + std::to_string(int((s.time - started) * 1000)) + " ";
    EXPECT_EQ(rises, 0) << sequence;
    run(1.5);  // past the start: the clock stands at 0 and no end is reported
    EXPECT_EQ(player.getPosition(), 0.0f);
    EXPECT_FALSE(player.getIsMovieDone());
}

TEST_F(PlayerTest, TheLoopWrapsToTheStartOrStopsOnTheLastFrame) {
    HALCYRA_REQUIRE_REAL_TIME();
    start(2);
    std::vector<Shown> shown = run(2.8);
    auto wrap = std::adjacent_find(shown.begin(), shown.end(),
                                   [](const Shown& a, const Shown& b) { return b.number < a.number; });
    ASSERT_NE(wrap, shown.end()) << "no wrap seen";
    EXPECT_GE(wrap->number, 47);
    EXPECT_LE((wrap + 1)->number, 3);

    player.setLoopState(1);
    run(2.5);
    EXPECT_TRUE(player.getIsMovieDone());
    EXPECT_TRUE(player.isPlaying());  // until paused
    EXPECT_EQ(textureNumber(), 49);
}

TEST_F(PlayerTest, SeeksLandOnTheirFrameAndNothingOlderFollows) {
    HALCYRA_REQUIRE_REAL_TIME();
    start();
    run(1.0);
    player.setPosition(0.8f);  // frame 200
    std::vector<Shown> forward = run(0.5);
    ASSERT_FALSE(forward.empty());
    EXPECT_NEAR(forward.front().number, 200, 2);
    for (const Shown& s : forward) EXPECT_GE(s.number, 199);

    player.setPosition(0.1f);  // frame 25, back across the whole queue
    std::vector<Shown> backward = run(0.5);
    ASSERT_FALSE(backward.empty());
    EXPECT_NEAR(backward.front().number, 25, 2);
    for (const Shown& s : backward) EXPECT_TRUE(s.number >= 24 && s.number < 60) << s.number;

    // With the clock standing, the next update still shows the frame at the new position.
    player.setPaused(true);
    player.setPosition(0.5f);
    std::vector<Shown> paused = run(0.4);
    ASSERT_FALSE(paused.empty());
    EXPECT_EQ(paused.back().number, 125);
    EXPECT_FALSE(player.isPlaying());

    // The open path loads again without reopening: the position stays.
    EXPECT_TRUE(player.load(clip));
    EXPECT_NEAR(player.getPosition(), 0.5f, 0.001f);

    // A 720p clip with a key frame every 2 s: the decoder needs a good part of a frame interval or
    // more to reach a seek's target, by when the clock has moved on; the target is still the first
    // frame shown, playing and paused.
    const std::string large = makeClip(dir, "numbered-720p.mp4",
                                       numberedPicture(10, 25, "1280x720", 0, 0, 1) +
                                           "-c:v libx264 -preset veryfast -g 50 -pix_fmt yuv420p -an");
    HALCYRA_REQUIRE_CLIP(large);
    player.close();
    ASSERT_TRUE(player.load(large));
    for (const bool isPaused : {false, true}) {
        SCOPED_TRACE(isPaused ? "paused" : "playing");
        player.setPaused(isPaused);
        int onTarget = 0;
        std::string landings;
        for (int seek = 0; seek < 20; ++seek) {
            const int target = 13 + seek * 11;  // 0.5 to 9 s, 1 to 46 frames after a key frame
            player.setPosition(static_cast<float>(target) / 250.0f);
            int first = -1;
            for (const double end = nowSeconds() + 5.0 * kTimeScale; first < 0 && nowSeconds() < end;) {
                player.update();
                if (player.isFrameNew()) first = textureNumber();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            onTarget += first == target;
            landings += std::to_string(target) + "->" + std::to_string(first) + " ";
        }
        std::printf("720p seeks %s: %d of 20 showed their target first\n", isPaused ? "paused" : "playing", onTarget);
        EXPECT_EQ(onTarget, 20) << landings;
    }
}

TEST_F(PlayerTest, TheFrameCacheFillsThenServesTheClipFromRam) {
    IOSurfaceVideoPlayer::configureFrameCache(true, 0);
    FrameCacheBudget& budget = FrameCacheBudget::instance();
    const uint64_t usedBefore = budget.usedBytes();
    start(4);
    ASSERT_TRUE(player.cacheStatus().enabled);
    const double deadline = nowSeconds() + 10.0;
    while (!player.cacheStatus().ready && nowSeconds() < deadline) run(0.05);
    FrameCacheStatus status = player.cacheStatus();
    ASSERT_TRUE(status.ready);
    // The clip's length promised 101 slots; the complete cache keeps its 100 frames' and gives the
    // rest back.
    EXPECT_EQ(status.totalFrames, 100);
    EXPECT_EQ(status.cachedFrames, 100);
    const uint64_t frameBytes = kNumberedWidth * kNumberedHeight * 3 / 2;
    EXPECT_EQ(budget.usedBytes() - usedBefore, frameBytes * 100);

    // Served from the cache: seeks and backward play read frames by index.
    player.setPosition(0.5f);
    std::vector<Shown> shown = run(0.3);
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(shown.front().number, 50, 1);
    player.setSpeed(-1.0f);
    shown = run(1.0);
    ASSERT_GE(shown.size(), 5u);
    EXPECT_LT(shown.back().number, shown.front().number);

    player.close();
    EXPECT_EQ(budget.usedBytes(), usedBefore);
    EXPECT_EQ(playerThreadCount(), 0);
}

// While the cache fills, the clip plays from the frames it already holds rather than decoding them
// a second time; past what it holds, the decoder takes over. The cache is stopped part way here, so
// that what it holds stays put.
TEST_F(PlayerTest, FramesTheCacheHoldsAreServedFromItBeforeItIsComplete) {
    IOSurfaceVideoPlayer::configureFrameCache(true, 0);
    clip = makeNumberedClip(dir, 40, false);  // 1000 frames
    HALCYRA_REQUIRE_CLIP(clip);
    ASSERT_TRUE(player.load(clip));
    const double deadline = nowSeconds() + 20.0 * kTimeScale;
    while (player.cacheStatus().cachedFrames < 100 && nowSeconds() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    player.internals().cacheStop = true;
    player.internals().cacheThread.join();
    const FrameCacheStatus status = player.cacheStatus();
    ASSERT_FALSE(status.ready) << "the cache filled before it could be stopped";
    ASSERT_LT(status.cachedFrames, 1000);
    const int held = status.cachedFrames;

    const int64_t decodedBefore = player.internals().streamedFrames;
    player.play();
    std::vector<Shown> shown = run(1.0);
    ASSERT_GE(shown.size(), 5u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_LT(shown[i].number, held);
        if (i > 0) {
            EXPECT_GT(shown[i].number, shown[i - 1].number);
        }
    }
    EXPECT_EQ(player.internals().streamedFrames - decodedBefore, 0) << "held frames were decoded again";

    // Past what the cache holds, frames come from the decoder.
    const int beyond = held + 50;
    player.setPosition(static_cast<float>(beyond / 1000.0));
    shown = run(0.5);
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(shown.front().number, beyond, 2);
    EXPECT_GT(player.internals().streamedFrames - decodedBefore, 0);

    // A held frame looks as it does decoded: the same picture within the rounding of the colours.
    player.setPaused(true);
    auto pictureOf = [&](int number) {
        player.setPosition(static_cast<float>(number / 1000.0));
        // Paused, the seek's own frame is the next one shown, however long a busy machine takes.
        bool isShown = false;
        for (const double end = nowSeconds() + 10.0 * kTimeScale; !isShown && nowSeconds() < end;) {
            player.update();
            isShown = player.isFrameNew() && std::fabs(player.getFrameSeconds() * kNumberedRate - number) < 0.5;
            if (!isShown) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(isShown) << "frame " << number << " was not shown";
        std::vector<uint8_t> rgba;
        player.internals().texture.readToPixels(rgba);
        return rgba;
    };
    const int probe = held / 2;
    player.setFrameCacheEnabled(false);
    const std::vector<uint8_t> decoded = pictureOf(probe);
    // The decoder fills its queue ahead of the paused clock, then rests.
    for (const double end = nowSeconds() + 10.0 * kTimeScale; nowSeconds() < end;) {
        {
            std::lock_guard lock(player.internals().mutex);
            if (player.internals().queue.size() >= IOSurfaceVideoPlayer::Impl::kQueueLength) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    player.setFrameCacheEnabled(true);
    const int64_t decodedBeforeCached = player.internals().streamedFrames;
    const std::vector<uint8_t> cached = pictureOf(probe);
    EXPECT_EQ(player.internals().streamedFrames, decodedBeforeCached) << "served from the cache";
    ASSERT_EQ(cached.size(), decoded.size());
    ASSERT_EQ(shownNumber(cached, kNumberedWidth, kNumberedHeight), probe);
    int largest = 0;
    for (size_t i = 0; i < cached.size(); ++i) largest = std::max(largest, std::abs(cached[i] - decoded[i]));
    EXPECT_LE(largest, 2);
}

// Clips whose frame rate changes part way, as phones and screen recorders make them, played from the
// frame cache and from the decoder: every frame is first shown within its own frame interval of its
// time, in order. Frame n of the numbered source lies at n / its rate; the clip keeps the frames that
// the selection keeps (every one for two seconds, then one in 2 or in 6; or one in 6, then every one).
// A clip whose rate rises states its first rate, so it has more frames than its rate and length
// promise; with B-frames an MP4's track length ends before its last frame's time.
TEST_F(PlayerTest, AClipWhoseRateVariesShowsEachFrameAtItsOwnTime) {
    HALCYRA_REQUIRE_REAL_TIME();
    struct Case {
        const char* name;
        int rate;  // of the numbered source
        int seconds;
        std::string arguments;           // ffmpeg's, after the source and before the encoder's
        const char* encoder;
        bool (*keeps)(int n, int rate);  // the frames the arguments keep
        bool isFromTheDecoderToo;        // false: the decoder ends the clip at its stated length, or it adds nothing
    };
    auto selected = [](const char* selection) {
        return numberedPicture(4, 30) + "-vf \"select='" + selection + "'\" -fps_mode vfr ";
    };
    const std::string h264 = "-c:v libx264 -g 10 -crf 12 -pix_fmt yuv420p -an";
    const std::string h264WithoutBFrames = "-c:v libx264 -bf 0 -g 10 -crf 12 -pix_fmt yuv420p -an";
    auto halfThenAll = [](int n, int rate) { return n < 2 * rate ? n % 6 == 0 : true; };
    const Case cases[] = {
        {"30-then-15.mp4", 30, 4, selected("lt(t,2)+not(mod(n,2))"), h264WithoutBFrames.c_str(),
         [](int n, int rate) { return n < 2 * rate || n % 2 == 0; }, true},
        {"60-then-10.mp4", 60, 4,
         numberedPicture(4, 60) + "-vf \"select='lt(t,2)+not(mod(n,6))'\" -fps_mode vfr ", h264WithoutBFrames.c_str(),
         [](int n, int rate) { return n < 2 * rate || n % 6 == 0; }, true},
        {"30-then-15-b.mp4", 30, 4, selected("lt(t,2)+not(mod(n,2))"), h264.c_str(),
         [](int n, int rate) { return n < 2 * rate || n % 2 == 0; }, false},
        {"10-then-60.mkv", 60, 4, numberedRisingPicture(2, 10, 60), h264.c_str(), halfThenAll, true},
        {"10-then-60.mp4", 60, 4, numberedRisingPicture(2, 10, 60), h264.c_str(), halfThenAll, false},
    };
    for (const Case& c : cases) {
        const std::string clip = makeClip(dir, c.name, c.arguments + c.encoder);
        HALCYRA_REQUIRE_CLIP(clip);
        std::vector<double> times;  // of the clip's frames, by the number they show
        std::vector<int> numbers;
        for (int n = 0; n < c.rate * c.seconds; ++n) {
            if (!c.keeps(n, c.rate)) continue;
            numbers.push_back(n);
            times.push_back(static_cast<double>(n) / c.rate);
        }
        for (const bool isCached : {true, false}) {
            if (!isCached && !c.isFromTheDecoderToo) continue;
            SCOPED_TRACE(std::string(c.name) + (isCached ? " from the cache" : " from the decoder"));
            player.close();
            IOSurfaceVideoPlayer::configureFrameCache(isCached, 0);
            ASSERT_TRUE(player.load(clip));
            const double readyBy = nowSeconds() + 20.0 * kTimeScale;
            while (isCached && !player.cacheStatus().ready && nowSeconds() < readyBy) run(0.05);
            ASSERT_EQ(player.cacheStatus().ready, isCached);
            EXPECT_EQ(player.cacheStatus().cachedFrames, isCached ? static_cast<int>(numbers.size()) : 0);
            player.setLoopState(1);
            player.setPosition(0.0f);
            const int64_t lateBefore = player.internals().framesReadyTooLate;
            const double waitedBefore = decodeWaitSeconds();
            player.play();
            // The clock just before and just after each update, the frame it uploaded (-1: none), and
            // the clip time of the newest frame the decode thread had queued before it (-1: none).
            struct Update {
                double before, after;
                int number;
                double handedOver;
            };
            auto newestHandedOver = [&] {
                IOSurfaceVideoPlayer::Impl& p = player.internals();
                std::lock_guard lock(p.mutex);
                return p.queue.empty() ? -1.0 : p.queue.back().time;
            };
            std::vector<Update> updates;
            const double end = nowSeconds() + 3.0 * c.seconds * kTimeScale;
            while (!player.getIsMovieDone() && nowSeconds() < end) {
                const double before = player.getPositionSeconds();
                const double handedOver = newestHandedOver();
                player.update();
                updates.push_back(
                    {before, player.getPositionSeconds(), player.isFrameNew() ? textureNumber() : -1, handedOver});
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            EXPECT_TRUE(player.getIsMovieDone()) << "the clip did not play to its end";
            const int64_t readyTooLate = player.internals().framesReadyTooLate - lateBefore;

            int last = -1, shown = 0, missed = 0;
            int unreachable = 0;          // frames during whose whole interval no update came
            std::vector<double> offsets;  // when each frame was first shown, against its time
            for (size_t k = 0; k < numbers.size(); ++k) {
                const double time = times[k];
                // The last frame lasts until the clip's end.
                const double next = k + 1 < times.size()
                                        ? times[k + 1]
                                        : std::max(time + (time - times[k - 1]), static_cast<double>(player.getDuration()));
                const double interval = next - time;
                auto seen = std::find_if(updates.begin(), updates.end(),
                                         [&](const Update& update) { return update.number == numbers[k]; });
                if (seen == updates.end()) {
                    unreachable += std::none_of(updates.begin(), updates.end(), [&](const Update& update) {
                        return update.after >= time && update.before < next;
                    });
                    // Passed over although an update came while it alone was due and handed over: the
                    // player has to have counted it as ready too late. An update that showed an earlier
                    // frame had that one due too: the seek's first frame, shown however late.
                    missed += std::any_of(updates.begin(), updates.end(), [&](const Update& update) {
                        return update.before >= time && update.after < next && update.handedOver >= time - 1e-6 &&
                               !(update.number >= 0 && update.number < numbers[k]);
                    });
                    continue;
                }
                ++shown;
                SCOPED_TRACE("frame " + std::to_string(numbers[k]) + " at " + std::to_string(time) + " s");
                // Judged against the updates as they ran: one that came late itself (this thread held
                // up on a busy machine) shows the frame as late; the frame is late only when the update
                // before it had it handed over and already due by more than an interval (a decode
                // thread starved of the processor hands it over late).
                if (seen != updates.begin() && std::prev(seen)->handedOver >= time - 1e-6) {
                    EXPECT_LE(std::min(seen->before, std::prev(seen)->after) - time, interval) << "late";
                }
                EXPECT_LE(time - seen->after, interval) << "early";
                offsets.push_back((seen->before + seen->after) / 2.0 - time);
            }
            for (const Update& update : updates) {
                if (update.number < 0) continue;
                EXPECT_GT(update.number, last) << "out of order";
                last = update.number;
            }
            EXPECT_LE(missed, readyTooLate) << "frames passed over while they were due";
            // Nearly every frame is shown: a tenth may be passed over, and those a busy machine kept
            // from being shown (a busy machine passed 35 of 140 over): frames no update came for,
            // and as many as the frame intervals of 60 a second the decode thread waited for a
            // processor. A player that cannot keep up with 60 frames a second passes a fifth or more
            // over without such waits.
            const double waited = decodeWaitSeconds() - waitedBefore;
            const int excused = static_cast<int>(numbers.size()) / 10 + unreachable + static_cast<int>(waited * 60.0);
            EXPECT_GE(shown + excused, static_cast<int>(numbers.size()))
                << "frames shown; " << unreachable << " without an update, the decoder waited " << waited << " s";
            ASSERT_FALSE(offsets.empty());
            std::vector<double> sorted = offsets;
            std::sort(sorted.begin(), sorted.end());
            std::printf(
                "%s %s: %d of %zu frames shown (%d without an update, decoder waited %.0f ms), first shown "
                "%+.1f ms from their time (median), %+.1f to %+.1f ms\n",
                c.name, isCached ? "cache" : "decoder", shown, numbers.size(), unreachable, waited * 1000.0,
                sorted[sorted.size() / 2] * 1000.0, sorted.front() * 1000.0, sorted.back() * 1000.0);
        }
    }
}

// A clip whose left half is opaque red and right half transparent shows the same picture streamed
// and served from the cache.
TEST_F(PlayerTest, AClipWithAlphaKeepsItThroughTheCache) {
    clip = makeClip(dir, "alpha.mkv",
                    "-f lavfi -i \"color=c=red:s=64x48:r=25:d=2,format=rgba,"
                    "geq=r='255':g='0':b='0':a='if(lt(X\\,32)\\,255\\,0)'\" -c:v ffv1 -pix_fmt yuva420p");
    HALCYRA_REQUIRE_CLIP(clip);
    ASSERT_TRUE(player.load(clip));
    player.play();
    auto alphas = [&] {
        std::vector<uint8_t> rgba;
        player.internals().texture.readToPixels(rgba);
        const size_t row = 24 * 64 * 4;
        return rgba.size() < 64 * 48 * 4 ? std::pair<int, int>{-1, -1}
                                         : std::pair<int, int>{rgba[row + 8 * 4 + 3], rgba[row + 56 * 4 + 3]};
    };
    ASSERT_FALSE(run(0.3).empty());
    EXPECT_EQ(alphas(), (std::pair<int, int>{255, 0})) << "streamed";
    player.setFrameCacheEnabled(true);
    const double deadline = nowSeconds() + 10.0;
    while (!player.cacheStatus().ready && nowSeconds() < deadline) run(0.05);
    ASSERT_TRUE(player.cacheStatus().ready);
    ASSERT_FALSE(run(0.3).empty());
    EXPECT_EQ(alphas(), (std::pair<int, int>{255, 0})) << "from the cache";
}

TEST_F(PlayerTest, AClipOverHalfTheBudgetIsRefusedAndStreams) {
    LogCapture log;
    const uint64_t frameBytes = kNumberedWidth * kNumberedHeight * 3 / 2;
    IOSurfaceVideoPlayer::configureFrameCache(true, frameBytes * 101 * 2 - 2);  // half is one byte short
    start(4);
    const double deadline = nowSeconds() + 5.0;
    while (!player.cacheStatus().refused && nowSeconds() < deadline) run(0.05);
    EXPECT_TRUE(player.cacheStatus().refused);
    EXPECT_TRUE(log.contains("IOSurfaceVideoPlayer", "not caching " + clip + " (2 MB is over the budget)"));
    EXPECT_EQ(FrameCacheBudget::instance().usedBytes(), 0u);
    EXPECT_TRUE(showsFrames(10));  // it streams

    // Exactly half the budget fits.
    player.close();
    IOSurfaceVideoPlayer::configureFrameCache(true, frameBytes * 101 * 2);
    ASSERT_TRUE(player.load(clip));
    const double readyBy = nowSeconds() + 10.0;
    while (!player.cacheStatus().ready && nowSeconds() < readyBy) run(0.05);
    EXPECT_TRUE(player.cacheStatus().ready);
}

// A clip whose header states 120 frames a second and holds 24: its cache reserves the 477 slots its
// header promises while it fills, and once complete keeps only its 96 frames' bytes, so that two
// more clips like it still fit in a budget that has room for two promises.
TEST_F(PlayerTest, ACompleteCacheKeepsOnlyWhatItsFramesTake) {
    clip = makeClip(dir, "stated-120.mkv",
                    numberedPicture(4, 24) + "-c:v libx264 -g 10 -pix_fmt yuv420p -fps_mode passthrough -r 120");
    HALCYRA_REQUIRE_CLIP(clip);
    ASSERT_TRUE(player.load(clip));  // the cache is off: the slots its header promises
    const int promised = player.cacheStatus().totalFrames;
    ASSERT_GT(promised, 400) << "the header does not state 120 frames a second";
    player.close();
    const uint64_t frameBytes = kNumberedWidth * kNumberedHeight * 3 / 2;
    FrameCacheBudget& budget = FrameCacheBudget::instance();
    ASSERT_EQ(budget.usedBytes(), 0u);
    IOSurfaceVideoPlayer::configureFrameCache(true, frameBytes * promised * 2);
    LogCapture log;
    IOSurfaceVideoPlayer second, third;
    for (IOSurfaceVideoPlayer* each : {&player, &second, &third}) {
        ASSERT_TRUE(each->load(clip));
        const double deadline = nowSeconds() + 20.0 * kTimeScale;
        while (!each->cacheStatus().ready && !each->cacheStatus().refused && nowSeconds() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const FrameCacheStatus status = each->cacheStatus();
        EXPECT_TRUE(status.ready);
        EXPECT_FALSE(status.refused);
        EXPECT_EQ(status.cachedFrames, 96);
        EXPECT_EQ(status.totalFrames, 96);
    }
    EXPECT_EQ(budget.usedBytes(), frameBytes * 96 * 3);
    int cachedLines = 0;
    for (const LogCapture::Entry& entry : log.entries())
        cachedLines +=
            entry.message == "cached 96 frames (" + std::to_string(frameBytes * 96 / 1048576) + " MB) of " + clip;
    EXPECT_EQ(cachedLines, 3);
    EXPECT_EQ(warnings(log), std::vector<std::string>{});

    player.play();
    EXPECT_TRUE(showsFrames(10));  // from its cache
    player.close();
    second.close();
    third.close();
    EXPECT_EQ(budget.usedBytes(), 0u);
}

TEST_F(PlayerTest, AFailedCacheGivesItsBudgetBackAtOnce) {
    start(4);  // cache switched off: no cache thread yet
    EXPECT_FALSE(player.internals().cacheThreadStarted);
    std::filesystem::rename(clip, clip + ".moved");  // the cache's own opening fails
    player.setFrameCacheEnabled(true);
    EXPECT_TRUE(player.internals().cacheThreadStarted);
    player.internals().cacheThread.join();  // ends by itself
    EXPECT_EQ(FrameCacheBudget::instance().usedBytes(), 0u);
    EXPECT_FALSE(player.cacheStatus().ready);
    EXPECT_EQ(player.internals().reservedBytes.load(), 0u);
    EXPECT_TRUE(showsFrames(10));  // the open decoder keeps streaming
}

TEST_F(PlayerTest, ClosingWhileDecodingAndCachingJoinsEveryThread) {
    IOSurfaceVideoPlayer::configureFrameCache(true, 0);
    start();
    player.setVolume(0.0001f);  // the sound threads too, nearly silent for the sound test beside it
    run(0.2);
    EXPECT_GE(playerThreadCount(), 2);
    const double before = nowSeconds();
    player.close();
    EXPECT_LT(nowSeconds() - before, 2.0 * kTimeScale);  // about 0.1 s on an idle machine
    EXPECT_EQ(playerThreadCount(), 0);
    EXPECT_EQ(FrameCacheBudget::instance().usedBytes(), 0u);
    EXPECT_FALSE(player.cacheStatus().ready);
    EXPECT_FALSE(player.isLoaded());
    player.update();  // closed: nothing happens
    player.setPosition(0.5f);
    EXPECT_EQ(player.getPosition(), 0.0f);
}

TEST_F(PlayerTest, EveryCodecPlaysAtItsOwnSize) {
    struct Case {
        const char* name;
        const char* arguments;
        int width;
        int height;
    };
    const Case cases[] = {
        {"h264.mp4",
         "-f lavfi -i testsrc=s=320x240:r=25:d=1 -f lavfi -i sine=d=1 -c:v libx264 -pix_fmt yuv420p -c:a aac", 320,
         240},
        {"vp9.webm",
         "-f lavfi -i testsrc=s=320x240:r=25:d=1 -f lavfi -i sine=d=1 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 "
         "-c:a libopus",
         320, 240},
        {"mpeg4.avi", "-f lavfi -i testsrc=s=320x240:r=25:d=1 -c:v mpeg4", 320, 240},
        {"rotated.mp4", "-f lavfi -i testsrc=s=320x240:r=25:d=1 -c:v libx264 -pix_fmt yuv420p -metadata:s:v rotate=90",
         320, 240},
        {"odd.mp4", "-f lavfi -i testsrc=s=638x358:r=25:d=1 -c:v libx264 -pix_fmt yuv444p", 638, 358},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = makeClip(dir, c.name, c.arguments);
        ASSERT_FALSE(path.empty());
        IOSurfaceVideoPlayer codecPlayer;
        ASSERT_TRUE(codecPlayer.load(path));
        EXPECT_EQ(codecPlayer.getWidth(), c.width);
        EXPECT_EQ(codecPlayer.getHeight(), c.height);
        EXPECT_NEAR(codecPlayer.getDuration(), 1.0, 0.1);
        codecPlayer.play();
        bool hasFrame = false;
        for (const double end = nowSeconds() + 5.0; nowSeconds() < end && !hasFrame;) {
            codecPlayer.update();
            hasFrame = codecPlayer.isFrameNew();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(hasFrame);
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(codecPlayer.internals().texture.readToPixels(rgba));
        // The test picture is colourful and opaque.
        EXPECT_GT(*std::max_element(rgba.begin(), rgba.end()), 200) << "dark picture";
        size_t bright = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) bright += rgba[i] + rgba[i + 1] + rgba[i + 2] > 300;
        EXPECT_GT(bright, rgba.size() / 4 / 5) << "mostly dark picture";
        EXPECT_EQ(rgba[3], 255);
    }
}

// A clip read from a pipe cannot be read through for its length: it streams, says why it is not
// cached although the cache is switched on, and plays its frames in order. At its end it cannot go
// back to its start: it holds its last frame, says so once and seeks no more.
TEST_F(PlayerTest, AClipFromAPipeStreamsWithoutTheCache) {
    const std::string webm =
        makeClip(dir, "numbered.webm",
                 numberedPicture(4, 25) + "-c:v libvpx-vp9 -b:v 1M -deadline realtime -cpu-used 8 -f webm pipe:1 >");
    ASSERT_FALSE(webm.empty());
    const std::string pipe = (dir.path() / "live.webm").string();
    FifoFeed feed(webm, pipe);
    ASSERT_TRUE(feed.isMade());
    IOSurfaceVideoPlayer::configureFrameCache(true, 0);
    LogCapture log;
    EXPECT_TRUE(player.load(pipe));
    player.play();
    EXPECT_TRUE(log.contains("IOSurfaceVideoPlayer", "not caching " + pipe + " (its length is unknown)"));
    EXPECT_EQ(player.getDuration(), 0.0f);
    std::vector<Shown> shown = run(1.5);
    EXPECT_FALSE(player.cacheStatus().ready);
    EXPECT_FALSE(player.cacheStatus().refused);
    ASSERT_GE(shown.size(), 10u);
    for (const double end = nowSeconds() + 10.0 * kTimeScale; !player.getIsMovieDone() && nowSeconds() < end;) {
        std::vector<Shown> more = run(0.1);
        shown.insert(shown.end(), more.begin(), more.end());
    }
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i].number, shown[i - 1].number);
    ASSERT_TRUE(player.getIsMovieDone());
    EXPECT_EQ(shown.back().number, 99);
    EXPECT_FALSE(player.isSeekable());
    auto seekGeneration = [&] {
        std::lock_guard lock(player.internals().mutex);
        return player.internals().seekGeneration;
    };
    const uint64_t seeks = seekGeneration();
    EXPECT_TRUE(run(0.5).empty());
    EXPECT_EQ(textureNumber(), 99);
    EXPECT_TRUE(player.getIsMovieDone());
    EXPECT_EQ(seekGeneration(), seeks);
    const std::string line = "reached the end of " + pipe + ", which cannot be sought: its last frame stays";
    const std::vector<LogCapture::Entry> entries = log.entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.message == line; }),
              1);
    player.close();
}

// A long raw stream (the 4 s clip 5000 times over: 500,000 frames) has to be read through for its
// length, which takes a second or more: it plays from its start meanwhile, closing it stops the
// reading, and a position asked for meanwhile is sought once the length is known.
TEST_F(PlayerTest, ALongRawStreamPlaysWhileItIsReadThroughForItsLength) {
    const std::string piece =
        makeClip(dir, "piece.h264", numberedPicture(4, 25) + "-c:v libx264 -g 50 -pix_fmt yuv420p -f h264");
    HALCYRA_REQUIRE_CLIP(piece);
    std::ifstream in(piece, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    clip = (dir.path() / "long.h264").string();
    {
        std::ofstream out(clip, std::ios::binary);
        for (int i = 0; i < 5000; ++i) out << bytes;
    }
    ASSERT_TRUE(player.load(clip));
    player.play();
    std::vector<Shown> shown;
    for (const double end = nowSeconds() + 5.0 * kTimeScale; shown.empty() && nowSeconds() < end;) shown = run(0.01);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(player.getDuration(), 0.0f) << "the first frame waited for the length";
    EXPECT_LE(shown.front().number, 3) << "not from the start";  // the first may come after the next is due
    std::vector<Shown> more = run(0.3);
    shown.insert(shown.end(), more.begin(), more.end());
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i].number, shown[i - 1].number);
    const double before = nowSeconds();
    player.close();
    EXPECT_LT(nowSeconds() - before, 1.0 * kTimeScale);
    EXPECT_EQ(playerThreadCount(), 0);

    // Read through, it knows its length, and goes to a position asked for before it knew it (as a
    // file source's range start is asked for at once).
    ASSERT_TRUE(player.load(clip));
    player.setPosition(0.5f);
    for (const double end = nowSeconds() + 60.0 * kTimeScale; player.getDuration() == 0.0f && nowSeconds() < end;)
        run(0.1);
    EXPECT_NEAR(player.getDuration(), 20000.0f, 0.1f);
    EXPECT_EQ(player.getTotalNumFrames(), 500000);
    EXPECT_FLOAT_EQ(player.getPosition(), 0.5f);  // the clock stands: not played since loading
}

TEST_F(PlayerTest, FilesItCannotPlayGiveOneLineAndNoThread) {
    std::string good = makeNumberedClip(dir, 2);
    ASSERT_FALSE(good.empty());
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream((dir.path() / name).string(), std::ios::binary) << bytes;
        return (dir.path() / name).string();
    };
    std::ifstream in(good, std::ios::binary);
    std::string clipBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string mpeg4 = makeClip(dir, "unknown.avi", "-f lavfi -i testsrc=s=64x48:r=25:d=1 -c:v mpeg4");
    ASSERT_FALSE(mpeg4.empty());
    std::ifstream avi(mpeg4, std::ios::binary);
    std::string aviBytes((std::istreambuf_iterator<char>(avi)), std::istreambuf_iterator<char>());
    for (size_t at = aviBytes.find("FMP4"); at != std::string::npos; at = aviBytes.find("FMP4", at))
        aviBytes.replace(at, 4, "QQQQ");  // a codec tag that no decoder knows

    struct Case {
        std::string path;
        std::string line;
    };
    const Case cases[] = {
        {write("text.mp4", "this is not a video\n"), "can't open "},
        {write("truncated.mp4", clipBytes.substr(0, 600)), "can't open "},
        {(dir.path() / "missing.mp4").string(), "can't open "},
        {makeClip(dir, "sound.m4a", "-f lavfi -i sine=d=1 -c:a aac"), "no decodable video stream in "},
        {write("unknown-codec.avi", aviBytes), "no decodable video stream in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        EXPECT_FALSE(player.load(c.path));
        EXPECT_TRUE(log.contains("IOSurfaceVideoPlayer", c.line + c.path));
        EXPECT_EQ(log.entries().size(), 1u);
        EXPECT_FALSE(player.isLoaded());
        EXPECT_EQ(playerThreadCount(), 0);
        player.update();
        EXPECT_FALSE(player.isFrameNew());
    }
}

}  // namespace
}  // namespace halcyra::test
