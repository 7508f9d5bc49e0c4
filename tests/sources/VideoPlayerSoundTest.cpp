// The video player's sound, recorded from the monitor of the private null sink that the test
// script starts: clicks line up with their frames, muting silences them, the volume scales them.
// Skips without a sound server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "engine/platform/SystemAudioCapture.h"
#include "engine/sources/IOSurfaceVideoPlayer.h"
#include "engine/sources/IOSurfaceVideoPlayerImpl.h"
#include "engine/sources/VideoPlayerAudio.h"
#include "tests/sources/VideoClipSupport.h"

namespace halcyra::test {
namespace {

// Records the sink's monitor on a thread of its own: every click's onset (steady seconds) with its
// peak. Other tests may play tones into the same sink; a click is short, a tone is not.
//
// Sound is placed by its count of samples, not by when its packet reached this thread: the monitor
// delivers an unbroken stream at the sink's rate, but a busy machine may hold the recording thread
// back for a tenth of a second and then hand it several packets at once. A packet arrives no
// earlier than its last sample was mixed, so the earliest arrival relative to the samples counted
// (taken over the packets within a few seconds, which keeps the two clocks' slow drift out) ties
// the count to the steady clock.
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
    // Waits until `seconds` of sound have been recorded, at most 10 s: a click counts only after
    // 0.2 s of recorded quiet, and a capture can take a while to deliver its first packet.
    bool waitForRecorded(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex);
                if (!packets.empty() && static_cast<double>(packets.back().endSample) >= seconds * format.sampleRateHz)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Clicks only: onsets after 0.2 s of quiet whose sound is over within 10 ms.
    std::vector<Click> clicks() {
        std::lock_guard lock(mutex);
        const double rate = format.sampleRateHz;
        std::vector<Click> found;
        for (const Onset& onset : onsets) {
            if (onset.peak <= 0.0f) continue;
            // Packets near the onset's own: arrival minus the samples counted up to its end.
            auto near =
                std::lower_bound(packets.begin(), packets.end(), onset.sample,
                                 [](const Packet& packet, uint64_t sample) { return packet.endSample <= sample; });
            const double around = near == packets.end() ? packets.back().arrived : near->arrived;
            double offset = 1e18;
            for (const Packet& packet : packets)
                if (std::fabs(packet.arrived - around) < kTieSeconds)
                    offset = std::min(offset, packet.arrived - static_cast<double>(packet.endSample) / rate);
            found.push_back({offset + static_cast<double>(onset.sample) / rate, onset.peak});
        }
        return found;
    }

private:
    static constexpr double kTieSeconds = 2.0;
    struct Packet {
        double arrived;      // steady seconds
        uint64_t endSample;  // samples counted up to the end of this packet
    };
    struct Onset {
        uint64_t sample;  // its first loud sample, counted from the start of the recording
        float peak;       // -1 when the sound lasted: no click
    };

    void record() {
        const size_t channels = format.channelCount;
        const auto clickSamples = static_cast<uint64_t>(0.01 * format.sampleRateHz);
        const auto quietSamples = static_cast<uint64_t>(0.2 * format.sampleRateHz);
        uint64_t counted = 0;
        uint64_t quietFor = 0;  // samples of quiet before the current one
        while (!isStopping) {
            std::string error;
            if (capture->wait(50, error) != SystemAudioCapture::WaitResult::Ready) continue;
            SystemAudioCapture::Packet packet;
            if (!capture->nextPacket(packet, error) || packet.frameCount == 0) continue;
            const double arrived = nowSeconds();
            std::lock_guard lock(mutex);
            for (size_t i = 0; i < packet.frameCount; ++i, ++counted) {
                const float level = packet.samples ? std::fabs(packet.samples[i * channels]) : 0.0f;
                if (level > kLoud) {
                    Onset* latest = onsets.empty() ? nullptr : &onsets.back();
                    if (quietFor > quietSamples) {
                        onsets.push_back({counted, level});
                    } else if (latest && counted < latest->sample + clickSamples) {
                        if (latest->peak > 0.0f) latest->peak = std::max(latest->peak, level);
                    } else if (latest && counted < latest->sample + quietSamples) {
                        latest->peak = -1.0f;  // sound that lasts (another test's tone) is no click
                    }
                    quietFor = 0;
                } else {
                    ++quietFor;
                }
            }
            packets.push_back({arrived, counted});
            capture->releasePacket();
        }
        capture->close();
    }

    std::unique_ptr<SystemAudioCapture> capture;
    SystemAudioCapture::Format format;
    std::thread thread;
    std::atomic<bool> isStopping{false};
    std::mutex mutex;
    std::vector<Packet> packets;
    std::vector<Onset> onsets;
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
    std::vector<double> updates;     // steady seconds of every update
    auto run = [&](double seconds) {
        const double end = nowSeconds() + seconds;
        while (nowSeconds() < end) {
            updates.push_back(nowSeconds());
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
    // relative to its number shows the clock. Frame 0 itself is left out: it waits for the clock to
    // start, which waits for the sound.
    ASSERT_GE(appeared.size(), 100u);
    double clockStart = 1e18;
    for (const auto& [number, time] : appeared)
        if (number > 0) clockStart = std::min(clockStart, time - number / kNumberedRate + 0.5 / kNumberedRate);
    std::vector<float> fullPeaks, halfPeaks;
    for (const auto& click : clicks) {
        // The 25th frame this click belongs to, and the time the clock shows it.
        const int frame = static_cast<int>(std::lround((click.time - clockStart) * kNumberedRate / 25.0)) * 25;
        const double frameTime = clockStart + frame / kNumberedRate;
        SCOPED_TRACE("click at frame " + std::to_string(frame));
        EXPECT_NEAR(click.time, frameTime, 0.040);
        // Unless a busy machine held this thread back for as long as the frame and the next were due.
        const bool wasUpdated = std::any_of(updates.begin(), updates.end(), [&](double at) {
            return at >= frameTime && at < frameTime + 2.0 / kNumberedRate;
        });
        EXPECT_TRUE(appeared.count(frame) || appeared.count(frame + 1) || !wasUpdated) << "no such frame was shown";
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

// The clip's clock as the player set it: each anchoring (steady seconds, clip seconds, running),
// read from the player after every update, so that a click heard at any moment can be placed on
// the clip exactly, across seeks, pauses and loops, however late the test's own thread runs.
struct ClockTrace {
    struct Anchor {
        double steady;
        double clip;
        bool isPlaying;
    };
    std::vector<Anchor> anchors;
    double duration = 0.0;
    void sample(IOSurfaceVideoPlayer& player) {
        IOSurfaceVideoPlayer::Impl& p = player.internals();
        std::lock_guard lock(p.mutex);
        duration = p.duration;
        // The clock stands until the clip's first frame has come, playing or not: on a busy machine
        // a start can come first, and its anchoring is then moved to the frame's arrival.
        const bool isRunning = p.playing && !p.isAtLoadStart;
        if (anchors.empty() || anchors.back().steady != p.anchorTime || anchors.back().isPlaying != isRunning) {
            // An anchoring moved before its moment came (a start waiting for its sound to open) never applied.
            while (!anchors.empty() && anchors.back().steady > p.anchorTime) anchors.pop_back();
            anchors.push_back({p.anchorTime, p.anchorPosition, isRunning});
        }
    }
    // The clip time at `steady`; -1 before the first anchoring.
    double clipAt(double steady) const {
        auto after = std::upper_bound(anchors.begin(), anchors.end(), steady,
                                      [](double s, const Anchor& anchor) { return s < anchor.steady; });
        // Within 20 ms of the next anchoring (a seek or a loop), which side the click belongs to is
        // within the recording's own uncertainty: it is placed against the nearer clip time.
        if (after != anchors.end() && after->steady - steady < 0.020) return after->clip - (after->steady - steady);
        if (after == anchors.begin()) return -1.0;
        const Anchor& anchor = *(after - 1);
        return std::min(anchor.clip + (anchor.isPlaying ? steady - anchor.steady : 0.0), duration);
    }
    // The steady seconds at which the clock passed a whole second of the clip (where the clip
    // clicks) while it ran, up to `until`.
    std::vector<double> clickMoments(double until) const {
        std::vector<double> moments;
        for (size_t i = 0; i < anchors.size(); ++i) {
            const Anchor& anchor = anchors[i];
            if (!anchor.isPlaying) continue;
            const double end = i + 1 < anchors.size() ? anchors[i + 1].steady : until;
            const double clipEnd = std::min(anchor.clip + (end - anchor.steady), duration);
            for (double second = std::ceil(anchor.clip); second < clipEnd; second += 1.0)
                moments.push_back(anchor.steady + (second - anchor.clip));
        }
        return moments;
    }
};

TEST(PlayerSound, ClicksStayWithThePictureThroughSeeksPausesAndLoops) {
    GlContext gl;
    HALCYRA_REQUIRE_GL(gl);
    MonitorRecorder recorder;
    HALCYRA_NEEDS_SERVICE("pulseaudio", recorder.start(), "no sound server");
    TempDir dir;
    std::string clip = makeNumberedClip(dir, 2);  // clicks at clip times 0 and 1
    HALCYRA_REQUIRE_CLIP(clip);

    IOSurfaceVideoPlayer player;
    ASSERT_TRUE(player.load(clip));
    player.setVolume(1.0f);
    ClockTrace trace;
    auto run = [&](double seconds) {
        const double end = nowSeconds() + seconds;
        while (nowSeconds() < end) {
            player.update();
            trace.sample(player);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    struct Phase {
        std::string name;
        double from;  // steady seconds, just before the phase's own step
    };
    std::vector<Phase> phases;
    auto phase = [&](const std::string& name, const std::function<void()>& step, double seconds) {
        phases.push_back({name, nowSeconds()});
        step();
        run(seconds);
    };
    // The sound opens while the clock stands at 0 (on a busy machine that may take a while).
    const double opening = nowSeconds();
    while (!(player.internals().audio && player.internals().audio->isStreaming) && nowSeconds() < opening + 10.0)
        run(0.01);
    ASSERT_TRUE(player.internals().audio && player.internals().audio->isStreaming) << "the sound did not open";
    ASSERT_TRUE(recorder.waitForRecorded(0.3)) << "the recording did not start";
    run(0.2);
    phase(
        "start", [&] { player.play(); }, 1.3);  // clicks at 0 and 1
    player.setLoopState(1);                     // the seeks stay inside the clip
    const float seeks[] = {0.10f, 0.30f, 0.05f, 0.25f, 0.40f, 0.15f, 0.35f, 0.20f, 0.45f, 0.08f};
    for (size_t i = 0; i < std::size(seeks); ++i)  // clip time 2 * fraction: the click at 1 within 0.9 s
        phase(
            "seek " + std::to_string(i), [&] { player.setPosition(seeks[i]); }, 0.95);
    player.setPosition(0.1f);
    run(0.2);
    player.setPaused(true);
    run(0.6);
    phase(
        "resume", [&] { player.setPaused(false); }, 0.9);
    player.setLoopState(3);
    phase(
        "loops", [&] { player.setPosition(0.0f); }, 10.0);  // five times round the two-second clip
    const double end = nowSeconds();
    player.setVolume(0.0f);
    run(0.3);

    auto phaseOf = [&](double steady) {
        std::string name = "before the start";
        for (const Phase& p : phases)
            if (steady >= p.from) name = p.name;
        return name;
    };
    std::vector<MonitorRecorder::Click> clicks = recorder.clicks();
    // Every click heard lies on a whole second of the clip (a frame that clicks).
    std::vector<double> offsets;
    for (const auto& click : clicks) {
        if (click.time < phases.front().from - 0.02 || click.time > end + 0.05) continue;
        const double at = trace.clipAt(click.time);
        const double offset = at - std::round(at);
        EXPECT_NEAR(offset, 0.0, 0.020) << "click at clip time " << at << " (" << phaseOf(click.time) << ")";
        offsets.push_back(std::fabs(offset));
    }
    // And every whole second the clock passed was heard: the clip's start on every loop too.
    const std::vector<double> moments = trace.clickMoments(end);
    int lapStarts = 0;
    for (double moment : moments) {
        const bool isHeard = std::any_of(clicks.begin(), clicks.end(),
                                         [&](const auto& click) { return std::fabs(click.time - moment) < 0.020; });
        const double at = trace.clipAt(moment + 0.001);
        EXPECT_TRUE(isHeard) << "no click at clip time " << std::lround(at) << " (" << phaseOf(moment) << ")";
        if (moment >= phases.back().from && std::lround(at) == 0) ++lapStarts;
    }
    EXPECT_GE(moments.size(), 23u) << "the clock did not run through the script";
    EXPECT_GE(lapStarts, 5) << "fewer than five loops";
    ASSERT_FALSE(offsets.empty());
    std::sort(offsets.begin(), offsets.end());
    EXPECT_LE(offsets[offsets.size() / 2], 0.010) << "median offset";
}

// Ten starts of a clip played and given its volume as it loads, so that the clock starts while the
// clip's sound still opens: the first click, on the frame the clip starts from, is heard with that
// frame, by the clock and as the frame first shows, as every later one is.
TEST(PlayerSound, TheFirstClickOfAStartIsHeardWithItsFrame) {
    GlContext gl;
    HALCYRA_REQUIRE_GL(gl);
    MonitorRecorder recorder;
    HALCYRA_NEEDS_SERVICE("pulseaudio", recorder.start(), "no sound server");
    TempDir dir;
    const std::string clip = makeNumberedClip(dir, 2);
    HALCYRA_REQUIRE_CLIP(clip);
    ASSERT_TRUE(recorder.waitForRecorded(0.3)) << "the recording did not start";
    std::vector<double> offsets;  // clip time of each start's first click: 0 is on its frame
    std::string figures, sightFigures;
    int heardWithSight = 0;
    for (int start = 0; start < 10; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const double startedAt = nowSeconds();
        IOSurfaceVideoPlayer player;
        ASSERT_TRUE(player.load(clip));
        player.play();
        player.setVolume(1.0f);
        ClockTrace trace;
        // The first frame shown came between the end of the update before it (steady seconds) and
        // the end of its own; -1 before it came.
        double shownAfter = startedAt, shownBy = -1.0;
        int firstShown = -1;
        // Until the first frame has shown and the first click is recorded (the monitor may hand a
        // click on a little before it is heard); 10 s bound the wait on a stalled recording.
        std::vector<MonitorRecorder::Click> clicks;
        auto first = clicks.end();
        for (double checked = startedAt; (first == clicks.end() || shownBy < 0.0) && nowSeconds() < startedAt + 10.0;) {
            player.update();
            trace.sample(player);
            if (shownBy < 0.0) {
                if (player.isFrameNew()) {
                    shownBy = nowSeconds();
                    std::vector<uint8_t> rgba;
                    player.internals().texture.readToPixels(rgba);
                    firstShown = shownNumber(rgba, kNumberedWidth, kNumberedHeight);
                } else {
                    shownAfter = nowSeconds();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (nowSeconds() < checked + 0.05) continue;
            checked = nowSeconds();
            clicks = recorder.clicks();
            first =
                std::find_if(clicks.begin(), clicks.end(), [&](const auto& click) { return click.time > startedAt; });
        }
        ASSERT_NE(first, clicks.end()) << "no click after the start";
        ASSERT_GE(shownBy, 0.0) << "no frame was shown";
        EXPECT_EQ(firstShown, 0) << "the start's first frame";
        offsets.push_back(trace.clipAt(first->time));
        figures += std::to_string(std::lround(offsets.back() * 1000.0)) + " ";
        // Within 20 ms of the moment the frame showed, as near as this thread's updates tell it.
        heardWithSight += first->time >= shownAfter - 0.020 && first->time <= shownBy + 0.020;
        sightFigures += std::to_string(std::lround((first->time - shownBy) * 1000.0)) + " (" +
                        std::to_string(std::lround((shownBy - shownAfter) * 1000.0)) + ") ";
        player.close();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the quiet the next click needs before it
    }
    std::printf(
        "first clicks after a start, ms from their frame by the clock: %s; from its first sight (and how "
        "long its update took to tell it): %s\n",
        figures.c_str(), sightFigures.c_str());
    for (double offset : offsets) EXPECT_NEAR(offset, 0.0, 0.020) << "ms from their frames: " << figures;
    EXPECT_EQ(heardWithSight, 10) << "ms from their frames' first sight: " << sightFigures;
}

}  // namespace
}  // namespace halcyra::test
