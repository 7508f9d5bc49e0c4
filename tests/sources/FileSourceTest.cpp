// The video-file source through the flat interface, with the engine thread running: the output
// size, the range loop and boomerang, seeking and pausing, the saved workspace, and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/api/halcyra_engine.h"
#include "engine/sources/FileSource.h"
#include "engine/sources/FrameCacheBudget.h"
#include "engine/sources/IOSurfaceVideoPlayerImpl.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/api/EngineFixture.h"
#include "tests/parameters/StdoutCapture.h"
#include "tests/sources/FileSourceFixture.h"
#include "tests/sources/VideoClipSupport.h"
#include "tests/support/TimeScale.h"

using namespace halcyra::test;

namespace {

using halcyra::test::take;

TEST_F(FileSourceEntries, TheFirstClipSetsTheOutputSizeAndPlaysMuted) {
    std::string clip = makeNumberedClip(clips, 10, false);
    HALCYRA_REQUIRE_CLIP(clip);
    std::string id = addClip(clip);
    EXPECT_EQ(hlc_get_output_width(), kNumberedWidth);
    EXPECT_EQ(hlc_get_output_height(), kNumberedHeight);
    int count = 0;
    HLCSourceNodeInfo* sources = hlc_get_video_sources(&count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(sources[0].name, "numbered");
    EXPECT_EQ(sources[0].videoSourceType, 1);
    hlc_free_video_sources(sources, count);

    HLCFileSourceState state = hlc_get_file_source_state(id.c_str());
    EXPECT_EQ(state.valid, 1);
    EXPECT_EQ(state.mute, 1);
    EXPECT_EQ(state.playing, 1);
    EXPECT_FLOAT_EQ(state.volume, 0.5f);
    EXPECT_FLOAT_EQ(state.speed, 1.0f);
    EXPECT_NEAR(state.duration, 10.0f, 0.05f);
    // The frame cache (on by default) fills in the background and reports its progress.
    EXPECT_EQ(state.cacheEnabled, 1);
    EXPECT_TRUE(
        eventually([&] { return hlc_get_file_source_state(id.c_str()).cacheReady == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).cachedFrames, 250);
    hlc_set_file_source_use_frame_cache(id.c_str(), 0);
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).cacheEnabled, 0);
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).cacheReady, 1);  // kept for switching on again

    // Every new clip sets the output to its size once; a later set-up leaves the output alone.
    std::string other =
        makeClip(clips, "wide.mp4", "-f lavfi -i testsrc=s=320x120:r=25:d=1 -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(other.empty());
    take(hlc_add_file_video_source("wide.mp4", other.c_str()));
    EXPECT_EQ(hlc_get_output_width(), 320);
    hlc_set_resolution(0);  // runs the set-up of both sources again
    EXPECT_EQ(hlc_get_output_width(), 426);
    EXPECT_TRUE(eventually([&] { return shown(id) >= 0; }));

    // The Position follows playback; the volume waits while muted; other ids change nothing.
    const float before = hlc_get_file_source_state(id.c_str()).position;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_GT(hlc_get_file_source_state(id.c_str()).position, before);
    hlc_set_file_source_volume(id.c_str(), 0.8f);
    EXPECT_FLOAT_EQ(hlc_get_file_source_state(id.c_str()).volume, 0.8f);
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).mute, 1);
    hlc_set_file_source_mute(id.c_str(), 0);
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).mute, 0);
    hlc_set_file_source_mute("no such id", 1);
    hlc_set_file_source_mute(nullptr, 1);
    EXPECT_EQ(hlc_get_file_source_state("no such id").valid, 0);
    EXPECT_EQ(hlc_get_file_source_state(nullptr).valid, 0);
}

// A clip whose cache is switched off while it fills streams without it: the fill stops and gives its
// memory back rather than going on in the background; switched on again, the cache fills anew.
TEST_F(FileSourceEntries, SwitchingTheCacheOffWhileItFillsStopsItAndFreesItsMemory) {
    // 1500 frames: the cache is still filling when the switch comes.
    const std::string clip = makeClip(clips, "long.mp4",
                                      "-f lavfi -i testsrc2=s=640x360:r=25:d=60 -c:v libx264 -preset ultrafast "
                                      "-pix_fmt yuv420p");
    HALCYRA_REQUIRE_CLIP(clip);
    halcyra::FrameCacheBudget& budget = halcyra::FrameCacheBudget::instance();
    const uint64_t usedBefore = budget.usedBytes();
    const std::string id = take(hlc_add_file_video_source("long", clip.c_str()));
    ASSERT_EQ(hlc_get_file_source_state(id.c_str()).cacheEnabled, 1);
    hlc_set_file_source_use_frame_cache(id.c_str(), 0);
    EXPECT_TRUE(eventually([] { return threadCount([](const std::string& name) { return name == "hlc-vcache"; }) == 0; }));
    const HLCFileSourceState state = hlc_get_file_source_state(id.c_str());
    EXPECT_EQ(state.cacheReady, 0) << "the cache filled on while switched off";
    EXPECT_EQ(state.cachedFrames, 0);
    EXPECT_EQ(budget.usedBytes(), usedBefore);
    const float before = state.position;
    EXPECT_TRUE(eventually([&] { return hlc_get_file_source_state(id.c_str()).position > before; })) << "it streams";

    hlc_set_file_source_use_frame_cache(id.c_str(), 1);
    EXPECT_TRUE(
        eventually([&] { return hlc_get_file_source_state(id.c_str()).cacheReady == 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).cachedFrames, 1500);
    hlc_remove_connectable(id.c_str());
}

// The beat measurement compares the beat clock with the clip's own clock, read through the probe.
TEST_F(FileSourceEntries, TheBeatProbeReadsTheClipsClock) {
    std::string clip = makeNumberedClip(clips, 10, false);
    HALCYRA_REQUIRE_CLIP(clip);
    std::string id = addClip(clip);
    hlc_select_audio_source("file-audio-source");  // the probe reads nothing without an audio input
    hlc_set_file_source_position(id.c_str(), 0.5f);
    ASSERT_TRUE(eventually([&] { return shown(id) >= 125; }));
    const double first = hlc_get_beat_probe(id.c_str()).videoPositionSeconds;
    EXPECT_NEAR(first, 5.0, 0.5 * kTimeScale);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double later = hlc_get_beat_probe(id.c_str()).videoPositionSeconds;
    EXPECT_NEAR(later - first, 0.5, 0.2 * kTimeScale);
    const HLCFileSourceState state = hlc_get_file_source_state(id.c_str());
    EXPECT_NEAR(hlc_get_beat_probe(id.c_str()).videoPositionSeconds, state.position * state.duration, 0.1 * kTimeScale);
    EXPECT_EQ(hlc_get_beat_probe("no such id").videoPositionSeconds, -1.0);
    EXPECT_EQ(hlc_get_beat_probe(nullptr).videoPositionSeconds, -1.0);
}

// The volume stays inside the Volume Parameter's range, whether set by the entry or a workspace.
TEST_F(FileSourceEntries, TheVolumeStaysInsideItsRange) {
    std::string clip = makeNumberedClip(clips, 3, false);
    HALCYRA_REQUIRE_CLIP(clip);
    std::string id = addClip(clip);
    for (auto [given, kept] : {std::pair{50.0f, 1.0f}, {-3.0f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}}) {
        hlc_set_file_source_volume(id.c_str(), given);
        EXPECT_FLOAT_EQ(hlc_get_file_source_state(id.c_str()).volume, kept) << given;
    }
    const std::string path = (clips.path() / "loud.json").string();
    hlc_save_workspace_to_path(path.c_str(), "loud");
    nlohmann::json workspace = nlohmann::json::parse(std::ifstream(path));
    workspace["sources"][id]["volume"] = 7.5;
    std::ofstream(path) << workspace.dump();
    hlc_clear_graph();
    ASSERT_TRUE(hlc_load_workspace(path.c_str()));
    EXPECT_FLOAT_EQ(hlc_get_file_source_state(id.c_str()).volume, 1.0f);
}

// How the numbers sampled at engine steps walk through a clip of `frames` frames at `rate`, looping
// back to frame `first`. A frame may be passed over only when the engine step itself came late (the
// clip's clock at the steps on both sides of the gap lies as far apart as the frames passed over), or
// when the decode thread had the frames ready only after the clock had passed them: the clips here
// decode in a fraction of a millisecond, so only a machine that starved that thread makes it late.
// The same holds at a loop for the frames from `first` on, whose clock starts again as the source
// loops; the clip's last frames come before the loop, which is made only once the clock reached the
// clip's end, so the step that loops shows the last of them however late it comes.
struct FrameWalk {
    int distinct = 1;       // frames seen
    int passedOver = 0;     // frames missed between steps that came on time
    int stalledOver = 0;    // frames missed across late steps (at loops too)
    int readyTooLate = 0;   // frames missed where the decode thread had them ready too late
    int loops = 0;          // steps from the clip's last frames back to its first
    int missedAtLoops = 0;  // frames missed at those steps that neither of the two above explains
    std::string backwards;  // the first other step to an earlier frame, "" when none
};

// `timeOf` gives the clip time of frame k; the numbers sampled are frame indices.
FrameWalk walkFrames(const std::vector<StepSampler::Sample>& samples, const std::function<double(int)>& timeOf,
                     int frames = 0, int first = 0) {
    FrameWalk walk;
    for (size_t i = 1; i < samples.size(); ++i) {
        const int from = samples[i - 1].number, to = samples[i].number;
        if (to == from) continue;
        ++walk.distinct;
        // The time between the two steps' frames is the clip's clock when each step's update took its
        // frame, not the clock or the time at the samples: those come at the steps' ends, so a step
        // held up after it took its frame (its thread preempted on a busy machine) would look on time
        // beside the next. The step that loops reads the range's start, where the clock starts again.
        const double advanced = samples[i].updateClockSeconds - samples[i - 1].updateClockSeconds;
        int skipped = to - from - 1;
        double skippedSpan = to > from ? timeOf(to) - timeOf(from + 1) : 0.0;  // clip time the skipped frames take
        if (to < from) {
            skipped = to - first;
            skippedSpan = timeOf(to) - timeOf(first);
            if (!(frames > 0 && from >= frames - 4 && to >= first && (skipped <= 2 || advanced >= skippedSpan))) {
                if (walk.backwards.empty())
                    walk.backwards = "frame " + std::to_string(to) + " after " + std::to_string(from);
                continue;
            }
            ++walk.loops;
            walk.missedAtLoops += frames - 1 - from;
        }
        if (skipped == 0) continue;
        if (advanced >= skippedSpan)
            walk.stalledOver += skipped;
        else if (samples[i].framesReadyTooLate > samples[i - 1].framesReadyTooLate)
            walk.readyTooLate += skipped;
        else
            (to < from ? walk.missedAtLoops : walk.passedOver) += skipped;
    }
    return walk;
}

FrameWalk walkFrames(const std::vector<StepSampler::Sample>& samples, int rate, int frames = 0, int first = 0) {
    return walkFrames(samples, [rate](int k) { return static_cast<double>(k) / rate; }, frames, first);
}

// Every frame of the clip reaches the source's frame, in order, on the engine's 60 frames a
// second.
TEST_F(FileSourceEntries, EveryFrameOfTheClipIsShownInOrder) {
    HALCYRA_REQUIRE_REAL_TIME();
    struct Case {
        int rate;
        double minimumPerSecond;  // distinct frames a second, late steps excepted
    };
    for (const Case& c : {Case{30, 30.0}, Case{25, 25.0}, Case{60, 58.0}}) {
        SCOPED_TRACE("clip at " + std::to_string(c.rate) + " frames a second");
        std::string clip = makeNumberedClip(clips, 10, false, c.rate);
        HALCYRA_REQUIRE_CLIP(clip);
        std::string id = addClip(clip);
        hlc_set_file_source_position(id.c_str(), 0.1f);
        EXPECT_TRUE(eventually([&] {
            const int number = shown(id);
            return number >= c.rate && number < 2 * c.rate;
        }));
        // Frames missed across steps that came late are excused, not judged: on a busy machine the
        // steps are sampled on until 4 s of frames were shown (judged), for up to 8 s, which leaves
        // the clip a second before its end.
        std::vector<StepSampler::Sample> samples;
        {
            StepSampler sampler(id);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            const double until = nowSeconds() + 3.0;
            while (walkFrames(samples = sampler.taken(), c.rate).distinct < 4 * c.rate && nowSeconds() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_GT(samples.size(), 100u);
        const FrameWalk walk = walkFrames(samples, c.rate);
        ASSERT_EQ(walk.backwards, "");
        const double seconds = samples.back().time - samples.front().time;
        std::printf("%d fps: %d frames over %.1f s; missed: %d across late steps, %d ready too late, %d passed over\n",
                    c.rate, walk.distinct, seconds, walk.stalledOver, walk.readyTooLate, walk.passedOver);
        EXPECT_GE(walk.distinct + walk.stalledOver + walk.readyTooLate, c.minimumPerSecond * seconds - 1.0)
            << walk.distinct << " frames over " << seconds << " s, " << walk.passedOver << " passed over";
        // One frame in 5 s may go unexplained by the counts above; the judder this guards against
        // passes over every third frame.
        EXPECT_LE(walk.passedOver, 1) << "frames passed over between engine steps that came on time";
        EXPECT_GE(walk.distinct, 4 * c.rate) << "too few frames shown to judge: the steps came late throughout";
        hlc_remove_connectable(id.c_str());
    }
}

// The clip's last frames are shown on every loop, the very last one too: a range over the clip's last
// second (frames 570 to 599 of a 20 s clip) loops once a second.
TEST_F(FileSourceEntries, TheLastFramesOfTheClipAreShownOnEveryLoop) {
    HALCYRA_REQUIRE_REAL_TIME();
    constexpr int kRate = 30, kFrames = 600, kFirst = 570;
    const std::string clip = makeNumberedClip(clips, 20, false, kRate);
    HALCYRA_REQUIRE_CLIP(clip);
    const std::string id = addClip(clip);
    hlc_set_file_source_range(id.c_str(), 0.95f, 1.0f);
    ASSERT_TRUE(eventually([&] { return shown(id) >= kFirst; }));
    std::vector<StepSampler::Sample> samples;
    {
        StepSampler sampler(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(4500));
        samples = sampler.taken();
    }
    const FrameWalk walk = walkFrames(samples, kRate, kFrames, kFirst);
    EXPECT_EQ(walk.backwards, "");
    EXPECT_GE(walk.loops, 3);
    EXPECT_EQ(walk.missedAtLoops, 0) << "frames at the clip's end or the range's start were not shown";
    EXPECT_LE(walk.passedOver, 1) << "frames passed over between engine steps that came on time";
    EXPECT_LT(walk.stalledOver + walk.readyTooLate, walk.distinct / 10) << "too many late steps or frames to judge";
}

// With the engine held to about four steps a second, a clip's picture keeps to its clock, from
// the decoder and from the frame cache: frames are passed over, never slowed, so at every step the
// frame shown and the time bar (the position) agree, and the picture runs through the whole clip.
// The frame is judged against the clock when the step's update chose it; a decode thread starved
// of the processor on a busy machine may hand the frame of the moment over late, and the frame
// shown is then judged against the newest one it had handed over when the update chose. The
// seek's first frame is shown however late it comes, to show where the clip went: every step
// after it keeps to the clock.
TEST_F(FileSourceEntries, ThePictureKeepsToItsClockWhenTheEngineRunsSlow) {
    HALCYRA_REQUIRE_REAL_TIME();
    constexpr int kRate = 30;
    std::string clip = makeNumberedClip(clips, 10, false, kRate);
    HALCYRA_REQUIRE_CLIP(clip);
    for (const bool isCached : {false, true}) {
        SCOPED_TRACE(isCached ? "from the cache" : "from the decoder");
        std::string id = addClip(clip);
        hlc_set_file_source_use_frame_cache(id.c_str(), isCached);
        if (isCached) {
            ASSERT_TRUE(eventually([&] { return hlc_get_file_source_state(id.c_str()).cacheReady == 1; },
                                   std::chrono::seconds(30)));
        }
        hlc_set_file_source_position(id.c_str(), 0.05f);
        std::vector<StepSampler::Sample> samples;
        {
            StepSampler sampler(id, 250);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            samples = sampler.taken();
        }
        // The steps before the seek's first frame show the frame before the seek.
        const uint64_t seek = samples.back().seekGeneration;
        const auto seeksFrame = std::find_if(samples.begin(), samples.end(), [&](const StepSampler::Sample& sample) {
            return sample.seekGeneration == seek && sample.hasShownSeeksFrame;
        });
        ASSERT_NE(seeksFrame, samples.end()) << "the seek showed nothing";
        const size_t first = static_cast<size_t>(seeksFrame - samples.begin());
        ASSERT_GE(samples.size() - first, 8u);
        int farthest = 0, lateSteps = 0;
        double longestLag = 0.0;  // from a step's update to its sample
        for (size_t i = first; i < samples.size(); ++i) {
            const int due = static_cast<int>(std::floor(samples[i].updateClockSeconds * kRate + 0.5));
            const int newest = static_cast<int>(std::floor(samples[i].newestAtUpdateSeconds * kRate + 0.5));
            farthest = std::max(farthest, samples[i].number);
            const std::string seen = "frame " + std::to_string(samples[i].number) + " at clip time " +
                                     std::to_string(samples[i].updateClockSeconds) + ", frame " +
                                     std::to_string(newest) + " handed over";
            EXPECT_LE(samples[i].number, due + 2) << seen;
            if (i > first) {
                EXPECT_GE(samples[i].number, std::min(due, newest) - 2) << seen;
                lateSteps += newest < due - 2;
            }
            longestLag = std::max(longestLag, samples[i].clockSeconds - samples[i].updateClockSeconds);
        }
        EXPECT_GE(farthest, 100) << "the picture ran on with its clock";
        std::cout << "[ figures  ] the seek's frame " << samples[first].number << " came at step " << first << "; "
                  << lateSteps << " of " << samples.size() - first - 1
                  << " steps after it had the frame of the moment handed over late; an update lay up to "
                  << std::lround(longestLag * 1000) << " ms before its sample\n";
        hlc_remove_connectable(id.c_str());
    }
}

// Clips whose container gives no length (a raw stream, a WebM written to a pipe, as recorders
// write them) or a wrong one (a program stream of small frames, whose length the demuxer guesses
// from its bit rate), a program stream with B-frames and a transport stream, each with a key
// frame every 2 s, played from the decoder and from the frame cache: each knows its length, a
// seek lands on the frame asked for rather than on the next key frame, and every frame plays in
// order up to the end and again from the start.
TEST_F(FileSourceEntries, RawPipedAndTransportStreamClipsSeekPlayEveryFrameAndLoop) {
    HALCYRA_REQUIRE_REAL_TIME();
    constexpr int kRate = 25, kFrames = 100;
    const std::string picture = numberedPicture(kFrames / kRate, kRate);
    const std::string h264 = "-c:v libx264 -g 50 -sc_threshold 0 -crf 12 -pix_fmt yuv420p ";
    const std::vector<std::pair<std::string, std::string>> formats = {
        {"numbered.h264", h264 + "-f h264"},
        {"numbered.webm", "-c:v libvpx-vp9 -g 50 -b:v 1M -deadline realtime -cpu-used 8 -f webm pipe:1 >"},
        {"numbered.ts", h264},
        {"numbered.vob", "-c:v mpeg2video -g 50 -sc_threshold 0 -q:v 2 -pix_fmt yuv420p -f vob"},
        // With B-frames, and noise that makes every frame fill packets of its own, as in recordings.
        {"numbered.mpg",
         "-vf noise=alls=20:allf=t+u -c:v mpeg2video -g 50 -bf 2 -sc_threshold 0 -q:v 2 -pix_fmt yuv420p"},
    };
    for (const auto& [name, arguments] : formats) {
        const std::string clip = makeClip(clips, name, picture + arguments);
        HALCYRA_REQUIRE_CLIP(clip);
        for (const bool isCached : {false, true}) {
            SCOPED_TRACE(name + (isCached ? " from the frame cache" : " from the decoder"));
            const std::string id = take(hlc_add_file_video_source(name.c_str(), clip.c_str()));
            hlc_set_file_source_use_frame_cache(id.c_str(), isCached);
            ASSERT_TRUE(eventually([&] { return shown(id) >= 0; })) << "no frame";
            // The length comes from reading the clip through, beside playback.
            EXPECT_TRUE(eventually([&] { return hlc_get_file_source_state(id.c_str()).duration > 0.0f; }));
            EXPECT_NEAR(hlc_get_file_source_state(id.c_str()).duration, 4.0f, 0.05f);
            if (isCached) {
                EXPECT_TRUE(eventually([&] { return hlc_get_file_source_state(id.c_str()).cacheReady == 1; },
                                       std::chrono::seconds(20)));
                EXPECT_EQ(hlc_get_file_source_state(id.c_str()).cachedFrames, kFrames);
            }

            // Paused, then sought to a frame, the clip shows that frame first and plays on from it.
            // The key frames are 0 and 50: one seek from each; the last one is followed through the
            // clip's end and its start again.
            std::vector<StepSampler::Sample> samples;
            for (const int frame : {70, 40}) {
                SCOPED_TRACE("seek to frame " + std::to_string(frame));
                hlc_set_file_source_playing(id.c_str(), 0);
                int still = -1;
                EXPECT_TRUE(eventually([&] {
                    std::vector<int> numbers = watch(id, 0.2);
                    still = numbers.back();
                    return numbers.front() == numbers.back();
                }));
                {
                    StepSampler sampler(id);
                    hlc_set_file_source_position(id.c_str(), static_cast<float>(frame) / kFrames);
                    std::this_thread::sleep_for(std::chrono::milliseconds(frame == 40 ? 4500 : 500));
                    samples = sampler.taken();
                }
                samples.erase(samples.begin(), std::find_if(samples.begin(), samples.end(),
                                                            [&](auto& sample) { return sample.number != still; }));
                ASSERT_FALSE(samples.empty()) << "the seek showed nothing";
                EXPECT_GE(samples.front().number, frame);
                EXPECT_LE(samples.front().number, frame + 6) << "the seek landed late";
            }
            const FrameWalk walk = walkFrames(samples, kRate, kFrames);
            EXPECT_EQ(walk.backwards, "");
            EXPECT_GE(walk.loops, 1) << "the clip did not start again";
            EXPECT_LE(walk.missedAtLoops, 3 * walk.loops) << "frames lost at the loop";
            EXPECT_LE(walk.passedOver, 1) << "frames passed over between engine steps that came on time";  // as above
            EXPECT_LT(walk.stalledOver + walk.readyTooLate, walk.distinct / 10) << "too many late steps or frames to judge";
            hlc_remove_connectable(id.c_str());
        }
    }
    EXPECT_TRUE(eventually([] { return playerThreadCount() == 0; }));  // closed on the clip worker
}

// A program stream whose timestamps are irregular, as in recordings: frame 16 comes 0.08 s after
// frame 15, at frame 17's time, which frame 17 has too. Its frame cache keeps every frame, and the
// source shows them all from it, in order, on every loop.
TEST_F(FileSourceEntries, AClipWithIrregularTimestampsShowsEveryFrameFromTheCache) {
    HALCYRA_REQUIRE_REAL_TIME();
    constexpr int kRate = 25, kFrames = 100;
    // Noise gives every frame packets and a timestamp of its own; frame 16's moves on by a frame
    // interval, 3600 ticks of the stream's 90 kHz clock.
    const std::string clip = makeClip(clips, "irregular.vob",
                                      numberedPicture(kFrames / kRate, kRate) +
                                          "-vf noise=alls=20:allf=t+u -c:v mpeg2video -g 50 -sc_threshold 0 -q:v 2 "
                                          "-pix_fmt yuv420p -bsf:v \"setts=pts='PTS+eq(N\\,16)*3600'\" -f vob");
    HALCYRA_REQUIRE_CLIP(clip);
    const std::string id = take(hlc_add_file_video_source("irregular", clip.c_str()));
    ASSERT_TRUE(
        eventually([&] { return hlc_get_file_source_state(id.c_str()).cacheReady == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).cachedFrames, kFrames);
    std::vector<StepSampler::Sample> samples;
    {
        StepSampler sampler(id);
        std::this_thread::sleep_for(std::chrono::seconds(9));  // twice round the 4 s clip
        samples = sampler.taken();
    }
    const FrameWalk walk = walkFrames(samples, kRate, kFrames);
    EXPECT_EQ(walk.backwards, "");
    EXPECT_GE(walk.loops, 2);
    EXPECT_EQ(walk.missedAtLoops, 0) << "frames at the clip's end or start were not shown";
    EXPECT_LE(walk.passedOver, 1) << "frames passed over between engine steps that came on time";
    EXPECT_LT(walk.stalledOver + walk.readyTooLate, walk.distinct / 10) << "too many late steps or frames to judge";
}

// A Matroska screen recording that states 10 frames a second and runs a second at 10, then a second
// at 60: more frames (70) than its rate and length promise (22). Its frame cache keeps them all, and
// the source shows every one, each within its own frame interval of its time, on every loop; the
// clip runs until its last frame (at 1.983 s) has had its interval at the stated rate (2.083 s).
TEST_F(FileSourceEntries, AClipWhoseRateRisesShowsEveryFrameFromTheCacheOnEveryLoop) {
    HALCYRA_REQUIRE_REAL_TIME();
    constexpr int kRate = 10, kLaterRate = 60;
    const std::string clip = makeClip(clips, "rising.mkv",
                                      numberedRisingPicture(1, kRate, kLaterRate) +
                                          "-c:v libx264 -g 10 -crf 12 -pix_fmt yuv420p -an");
    HALCYRA_REQUIRE_CLIP(clip);
    std::vector<int> numbers;  // shown by the clip's frames, in order; frame n lies at n / kLaterRate
    for (int n = 0; n < 2 * kLaterRate; ++n)
        if (n >= kLaterRate || n % (kLaterRate / kRate) == 0) numbers.push_back(n);
    auto timeOf = [&](int k) { return static_cast<double>(numbers[static_cast<size_t>(k)]) / kLaterRate; };
    const int frames = static_cast<int>(numbers.size());
    const double end = timeOf(frames - 1) + 1.0 / kRate;

    const std::string id = take(hlc_add_file_video_source("rising", clip.c_str()));
    ASSERT_TRUE(
        eventually([&] { return hlc_get_file_source_state(id.c_str()).cacheReady == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).cachedFrames, frames);
    EXPECT_TRUE(eventually([&] { return std::fabs(hlc_get_file_source_state(id.c_str()).duration - end) < 0.002; }))
        << "runs to " << hlc_get_file_source_state(id.c_str()).duration << " s";
    std::vector<StepSampler::Sample> samples;
    {
        StepSampler sampler(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(9000));  // four times round
        samples = sampler.taken();
    }
    // The numbers as frame indices.
    for (StepSampler::Sample& sample : samples) {
        auto at = std::find(numbers.begin(), numbers.end(), sample.number);
        EXPECT_TRUE(sample.number < 0 || at != numbers.end()) << "frame " << sample.number << " is not the clip's";
        sample.number = at == numbers.end() ? -1 : static_cast<int>(at - numbers.begin());
    }
    samples.erase(samples.begin(), std::find_if(samples.begin(), samples.end(), [](auto& s) { return s.number >= 0; }));
    ASSERT_FALSE(samples.empty());
    const FrameWalk walk = walkFrames(samples, timeOf, frames);
    EXPECT_EQ(walk.backwards, "");
    EXPECT_GE(walk.loops, 3);
    EXPECT_EQ(walk.missedAtLoops, 0) << "frames at the clip's end or start were not shown";
    EXPECT_LE(walk.passedOver, 1) << "frames passed over between engine steps that came on time";

    // Each frame, as it first shows, within its own interval of its time, judged against the steps as
    // they ran: it is late only when the step before had it handed over and due by more than an
    // interval. The loops come once the last frame has had its interval: a loop began after the step
    // before the one that first showed it, however late that one came, and by that one.
    struct Loop {
        double after, by;
    };
    std::vector<Loop> loops;
    for (size_t i = 1; i < samples.size(); ++i) {
        const StepSampler::Sample &previous = samples[i - 1], &sample = samples[i];
        if (sample.number == previous.number) continue;
        if (sample.number < previous.number) loops.push_back({previous.time, sample.time});
        const int k = sample.number;
        const double time = timeOf(k), interval = k + 1 < frames ? timeOf(k + 1) - time : 1.0 / kRate;
        SCOPED_TRACE("frame " + std::to_string(numbers[static_cast<size_t>(k)]) + " at " + std::to_string(time) + " s");
        EXPECT_LE(time - sample.updateClockSeconds, interval) << "early";
        const bool wasReady = previous.newestFrameSeconds >= time - 1e-6;
        const double previousClock = sample.number < previous.number ? 0.0 : previous.updateClockSeconds;
        if (wasReady) {
            EXPECT_LE(std::min(sample.updateClockSeconds, previousClock) - time, interval) << "late";
        }
    }
    for (size_t i = 1; i < loops.size(); ++i) {
        std::printf("loop %zu: %.3f s\n", i, loops[i].by - loops[i - 1].by);
        EXPECT_GE(loops[i].by - loops[i - 1].after, end - 0.02) << "the clip was cut short";
    }
    hlc_remove_connectable(id.c_str());
}

// A transport stream is read through for its key frames beside playback; meanwhile it starts at its
// first frame, frame 0, shown within a few engine steps of its addition. A minute of grain makes the reading
// through last longer than the start.
TEST_F(FileSourceEntries, ATransportStreamStartsAtItsFirstFrame) {
    constexpr int kRate = 30;
    std::string picture = numberedPicture(60, kRate);
    picture.insert(picture.rfind('"'), ",noise=alls=24:allf=t");
    const std::string clip = makeClip(clips, "numbered.ts",
                                      picture + "-c:v libx264 -g 30 -sc_threshold 0 -crf 12 -pix_fmt yuv420p");
    HALCYRA_REQUIRE_CLIP(clip);
    std::vector<StepSampler::Sample> samples;
    double addedAt = 0.0, addReturnedAt = 0.0;
    {
        StepSampler sampler("");
        addedAt = nowSeconds();
        const std::string id = take(hlc_add_file_video_source("numbered.ts", clip.c_str()));
        addReturnedAt = nowSeconds();
        sampler.watch(id);
        ASSERT_TRUE(eventually([&] {
            samples = sampler.taken();
            return std::any_of(samples.begin(), samples.end(), [](auto& sample) { return sample.number >= 0; });
        })) << "no frame";
    }
    const auto first = std::find_if(samples.begin(), samples.end(), [](auto& sample) { return sample.number >= 0; });
    ASSERT_NE(first, samples.end());
    const double delayMs = (first->time - addedAt) * 1000.0;
    RecordProperty("firstFrameMs", static_cast<int>(delayMs));
    std::printf("first frame %d after %.0f ms (%.0f ms after the addition returned), %d engine steps\n",
                first->number, delayMs, (first->time - addReturnedAt) * 1000.0, static_cast<int>(first - samples.begin()));
    // Frame 0 however slowly the file opens and the decoder starts: the clip's clock waits for it.
    EXPECT_EQ(first->number, 0);
}

// Clips of odd sizes, deep colour and turned by their metadata, played one after another in one
// process: each shows its frames, and none damages the memory of the next.
TEST_F(FileSourceEntries, ClipsOfManyFormatsPlayOneAfterAnother) {
    const std::vector<std::pair<std::string, std::string>> formats = {
        {"odd.mp4", "-f lavfi -i testsrc=s=642x358:r=30:d=5 -c:v libx264 -pix_fmt yuv420p"},
        {"odd444.mp4", "-f lavfi -i testsrc=s=321x179:r=30:d=5 -c:v libx264 -pix_fmt yuv444p"},
        {"deep.mp4", "-f lavfi -i testsrc=s=642x358:r=30:d=5 -c:v libx264 -pix_fmt yuv420p10le"},
        {"deep.webm", "-f lavfi -i testsrc=s=330x186:r=30:d=5 -c:v libvpx-vp9 -pix_fmt yuv420p10le -b:v 1M"},
        {"tall.mp4", "-f lavfi -i testsrc=s=360x640:r=30:d=5 -c:v libx264 -pix_fmt yuv420p"},
        {"odd2.mp4", "-f lavfi -i testsrc=s=642x358:r=30:d=5 -c:v libx264 -pix_fmt yuv420p"},
    };
    std::vector<std::string> paths;
    for (const auto& [name, arguments] : formats) paths.push_back(makeClip(clips, name, arguments));
    HALCYRA_REQUIRE_CLIP(paths[4]);
    // The tall clip again, turned a quarter by its display matrix only.
    const std::string turned =
        makeClip(clips, "turned.mp4", "-i '" + paths[4] + "' -c copy -metadata:s:v:0 rotate=90");
    paths.insert(paths.begin() + 5, turned);
    for (const std::string& path : paths) {
        if (path.empty()) continue;  // an encoder this ffmpeg lacks
        SCOPED_TRACE(path);
        std::string id = take(hlc_add_file_video_source("clip", path.c_str()));
        ASSERT_FALSE(id.empty());
        EXPECT_TRUE(eventually([&] { return hlc_debug_frame_pixel(id.c_str(), 0.5f, 0.5f) >> 24 == 255; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_GT(hlc_get_file_source_state(id.c_str()).position, 0.15f);  // 1.5 s into 5
        hlc_remove_connectable(id.c_str());
    }
    EXPECT_TRUE(eventually([] { return playerThreadCount() == 0; }));  // closed on the clip worker
}

// Where the rightmost column of a node's output is not opaque and of the colour given (within 8 of
// each channel): "" when it all is, else the first such pixel.
std::string rightColumnFault(const std::string& id, int red, int green, int blue) {
    int width = 0, height = 0;
    hlc_debug_frame_rgba(id.c_str(), &width, &height, nullptr, 0);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    if (rgba.empty() || !hlc_debug_frame_rgba(id.c_str(), &width, &height, rgba.data(), static_cast<int>(rgba.size())))
        return "no frame";
    for (int row = 0; row < height; ++row) {
        const uint8_t* pixel = &rgba[(static_cast<size_t>(row) * width + width - 1) * 4];
        if (std::abs(pixel[0] - red) > 8 || std::abs(pixel[1] - green) > 8 || std::abs(pixel[2] - blue) > 8 ||
            pixel[3] != 255)
            return "column " + std::to_string(width - 1) + " of " + std::to_string(width) + ", row " +
                   std::to_string(row) + ": " + std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " +
                   std::to_string(pixel[2]) + " " + std::to_string(pixel[3]);
    }
    return "";
}

// Clips of widths whose rows the scaler fills only in blocks of pixels: every column is drawn, the
// rightmost one too, at the clip's own output size (where its frame is copied) and at another (where
// it is drawn), from the decoder and from the frame cache.
TEST_F(FileSourceEntries, EveryColumnOfAClipIsDrawnAtAnyWidth) {
    constexpr int kRed = 40, kGreen = 90, kBlue = 200;  // the clip's colour wherever its bits are 0
    struct Case {
        int width;
        int height;
        const char* pixelFormat;  // 4:2:0 needs an even width; the cache keeps the odd one as 4:2:0 too
    };
    const Case cases[] = {{641, 360, "yuv444p"}, {642, 360, "yuv420p"},  {644, 360, "yuv420p"},
                          {646, 360, "yuv420p"}, {1366, 768, "yuv420p"}, {1920, 1080, "yuv420p"}};
    // Waits for `count` more frames than the one shown now, so that the frame read comes after a change.
    auto waitFrames = [&](const std::string& id, int count) {
        int changes = 0, last = shown(id);
        return eventually([&] {
            const int number = shown(id);
            if (number >= 0 && number != last) ++changes;
            last = number;
            return changes >= count;
        });
    };
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string clip = makeClip(
            clips, "numbered-" + size + ".mp4",
            numberedPicture(2, 25, size, kRed, kGreen, kBlue) + "-c:v libx264 -preset ultrafast -g 25 -crf 12 -pix_fmt " + c.pixelFormat);
        HALCYRA_REQUIRE_CLIP(clip);
        for (const bool isCached : {false, true}) {
            SCOPED_TRACE(size + (isCached ? " from the frame cache" : " from the decoder"));
            hlc_set_resolution(1);  // 640 x 360 until the clip sets its own size
            const std::string id = take(hlc_add_file_video_source("numbered", clip.c_str()));
            hlc_set_file_source_use_frame_cache(id.c_str(), isCached);
            if (isCached) {
                ASSERT_TRUE(eventually([&] { return hlc_get_file_source_state(id.c_str()).cacheReady == 1; },
                                       std::chrono::seconds(30)));
            }
            ASSERT_TRUE(eventually([&] { return hlc_get_output_width() == static_cast<float>(c.width); }));
            ASSERT_TRUE(waitFrames(id, 6)) << "the clip does not play";
            EXPECT_EQ(rightColumnFault(id, kRed, kGreen, kBlue), "") << "at the clip's own size";
            hlc_set_resolution(0);  // another preset than the one chosen before the clip, so that it changes
            ASSERT_TRUE(eventually([] { return hlc_get_output_width() == 426.0f; }));
            ASSERT_TRUE(waitFrames(id, 2));
            EXPECT_EQ(rightColumnFault(id, kRed, kGreen, kBlue), "") << "at 426 x 240";
            hlc_remove_connectable(id.c_str());
        }
    }
}

// A clip with transparency (left half opaque green, right half transparent) over a colour generator
// through an Overlay: the colour shows where the clip is transparent, from the decoder and from the
// frame cache alike.
TEST_F(FileSourceEntries, AClipWithAlphaLetsWhatIsBelowShowThrough) {
    const std::string clip = makeClip(clips, "half.mov",
                                      "-f lavfi -i \"color=c=black:s=160x90:r=25:d=4,format=rgba,"
                                      "geq=r=0:g=255:b=0:a='255*lt(X\\,W/2)'\" -c:v png");
    HALCYRA_REQUIRE_CLIP(clip);
    const std::string id = take(hlc_add_file_video_source("half", clip.c_str()));
    hlc_set_file_source_use_frame_cache(id.c_str(), 0);
    const std::string colour = take(hlc_add_shader_video_source(24));  // Solid Color
    const std::string overlay = take(hlc_add_shader(77));
    ASSERT_FALSE(take(hlc_make_connection(colour.c_str(), overlay.c_str(), 1, 0, 0)) == "");
    // Channels within 2 of each other (the cache keeps colours as YUV).
    auto isNear = [](unsigned a, unsigned b) {
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u)) > 2)
                return false;
        return true;
    };
    // The Overlay's picture without the clip, once the colour has settled over its first frames.
    unsigned below = 0;
    ASSERT_TRUE(eventually([&] {
        const unsigned previous = std::exchange(below, hlc_debug_frame_pixel(overlay.c_str(), 0.75f, 0.5f));
        if (below == 0 || below != previous) return false;
        watch(colour, 0.3);  // some frames later
        return hlc_debug_frame_pixel(overlay.c_str(), 0.75f, 0.5f) == below;
    }));
    ASSERT_EQ(below >> 24, 255u);
    ASSERT_NE(below & 0xffffffu, 0u) << "a black colour would not tell";
    ASSERT_FALSE(take(hlc_make_connection(id.c_str(), overlay.c_str(), 1, 0, 1)) == "");
    for (const bool isCached : {false, true}) {
        SCOPED_TRACE(isCached ? "from the frame cache" : "from the decoder");
        if (isCached) {
            hlc_set_file_source_use_frame_cache(id.c_str(), 1);
            ASSERT_TRUE(eventually([&] { return hlc_get_file_source_state(id.c_str()).cacheReady == 1; }));
            watch(id, 0.3);  // the decoder hands over to the cache
        }
        EXPECT_TRUE(eventually([&] { return isNear(hlc_debug_frame_pixel(overlay.c_str(), 0.25f, 0.5f), 0xff00ff00u); }))
            << std::hex << hlc_debug_frame_pixel(overlay.c_str(), 0.25f, 0.5f);
        EXPECT_EQ(hlc_debug_frame_pixel(id.c_str(), 0.75f, 0.5f) >> 24, 0u) << "the clip's own frame is transparent";
        const unsigned shown = hlc_debug_frame_pixel(overlay.c_str(), 0.75f, 0.5f);
        EXPECT_TRUE(isNear(shown, below)) << std::hex << shown << " where the colour is " << below;
    }
}

// Undoing the first clip puts back the output size it set, and redoing it the clip's size; a size
// chosen after the addition stays through its undo. Added inside one handed-over call (as the
// window's edits are), the clip opens after its addition, and the size it sets then is undone too.
TEST_F(FileSourceEntries, UndoingTheFirstClipPutsTheOutputSizeBack) {
    const std::string clip = makeNumberedClip(clips, 3, false);
    HALCYRA_REQUIRE_CLIP(clip);
    for (const bool isInOneCall : {false, true}) {
        SCOPED_TRACE(isInOneCall ? "added in one handed-over call" : "added from the caller's thread");
        hlc_set_resolution(1);  // 640 x 360
        ASSERT_TRUE(eventually([] { return hlc_get_output_width() == 640.0f; }));
        if (isInOneCall) {
            struct Call {
                const std::string& path;
                std::string id;
            } call{clip, {}};
            hlc_run_as_one_call(
                [](void* context) {
                    Call& call = *static_cast<Call*>(context);
                    call.id = take(hlc_add_file_video_source("numbered.mp4", call.path.c_str()));
                },
                &call);
            ASSERT_TRUE(eventually([&] { return shown(call.id) >= 0; })) << "no frame";
        } else {
            addClip(clip);
        }
        EXPECT_EQ(hlc_get_output_width(), kNumberedWidth);
        hlc_undo();
        EXPECT_EQ(hlc_get_output_width(), 640.0f);
        EXPECT_EQ(hlc_get_output_height(), 360.0f);
        hlc_redo();
        EXPECT_EQ(hlc_get_output_width(), kNumberedWidth);
        EXPECT_EQ(hlc_get_output_height(), kNumberedHeight);
        hlc_set_resolution(0);  // 426 x 240
        ASSERT_TRUE(eventually([] { return hlc_get_output_width() == 426.0f; }));
        hlc_undo();
        EXPECT_EQ(hlc_get_output_width(), 426.0f);
    }
}

TEST_F(FileSourceEntries, TheRangeLoopStaysInsideAndBoomerangTurnsRound) {
    std::string clip = makeNumberedClip(clips, 10, false);
    HALCYRA_REQUIRE_CLIP(clip);
    std::string id = addClip(clip);
    hlc_set_file_source_range(id.c_str(), 0.3f, 0.4f);  // frames 75 to 100
    ASSERT_TRUE(eventually([&] { return shown(id) >= 75; })) << "the range did not take hold";
    std::vector<int> looped = watch(id, 2.5);
    int wraps = 0;
    for (size_t i = 0; i < looped.size(); ++i) {
        EXPECT_TRUE(looped[i] >= 74 && looped[i] <= 100) << looped[i];
        if (i > 0 && looped[i] < looped[i - 1] - 10) ++wraps;
    }
    EXPECT_GE(wraps, 1);

    hlc_set_file_source_boomerang(id.c_str(), 1);
    int longestFall = 0, fall = 0;
    // Watched on while no backward run showed: a busy machine sees fewer frames a second.
    for (const double until = nowSeconds() + 20.0; longestFall < 5 / kTimeScale && nowSeconds() < until;) {
        const std::vector<int> boomerang = watch(id, 3.0);
        for (size_t i = 1; i < boomerang.size(); ++i) {
            EXPECT_TRUE(boomerang[i] >= 73 && boomerang[i] <= 100) << boomerang[i];
            if (boomerang[i] < boomerang[i - 1])
                longestFall = std::max(longestFall, ++fall);
            else if (boomerang[i] > boomerang[i - 1])
                fall = 0;
        }
    }
    EXPECT_GE(longestFall, 5 / kTimeScale) << "no backward run";  // fewer frames seen in a slower build
}

TEST_F(FileSourceEntries, PausingHoldsTheFrameAndMovingThePositionSeeksAndResumes) {
    HALCYRA_REQUIRE_REAL_TIME();  // seeks are checked against the clip's running clock
    std::string clip = makeNumberedClip(clips, 10, false);
    HALCYRA_REQUIRE_CLIP(clip);
    std::string id = addClip(clip);
    hlc_set_file_source_playing(id.c_str(), 0);
    // Frames already due may still arrive on a loaded machine; then the picture holds.
    EXPECT_TRUE(eventually([&] {
        std::vector<int> still = watch(id, 0.2);
        return still.front() == still.back();
    }));
    std::vector<int> paused = watch(id, 0.5);
    EXPECT_EQ(paused.front(), paused.back()) << testing::PrintToString(paused);
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).playing, 0);

    // Moving the position seeks there and plays on. The first frame shown after the move is the one
    // asked for, or, when the engine came late to show it, one the clip's clock has reached since the
    // move: never more frames past it than the time since the move holds (and half a frame, as a
    // frame is shown from half an interval before its time). The frames after it go on.
    const int pausedAt = paused.back();
    {
        StepSampler sampler(id);
        const double movedAt = nowSeconds();
        hlc_set_file_source_position(id.c_str(), 0.8f);  // frame 200
        std::vector<StepSampler::Sample> steps;
        size_t moved = 0;  // the first step that showed a frame of the move
        ASSERT_TRUE(eventually(
            [&] {
                steps = sampler.taken();
                moved = 0;
                while (moved < steps.size() && (steps[moved].number < 0 || steps[moved].number == pausedAt)) ++moved;
                return moved < steps.size() && steps.back().number >= steps[moved].number + 3;
            },
            std::chrono::seconds(30)))
            << "the clip did not move on from frame " << pausedAt;
        const double secondsSinceMove = steps[moved].time - movedAt;
        EXPECT_GE(steps[moved].number, 200);
        EXPECT_LE(steps[moved].number, 200 + secondsSinceMove * kNumberedRate + 0.5)
            << "shown " << secondsSinceMove << " s after the move";
        for (size_t i = moved + 1; i < steps.size(); ++i)
            ASSERT_GE(steps[i].number, steps[i - 1].number) << "the frames after the move go on";
        EXPECT_EQ(hlc_get_file_source_state(id.c_str()).playing, 1) << "and the state says so";
    }

    // At twice the speed the frames go by at 50 a second. Each engine step took its frame at a moment
    // between the end of the step before and its own end, and showed the frame of that moment (up to
    // half a frame early, less than a frame behind when the decoder keeps up): between two steps a
    // second or more apart, the frames moved on by 50 a second of the time between those moments.
    hlc_set_file_source_playing(id.c_str(), 1);
    hlc_set_file_source_speed(id.c_str(), 2.0f);
    EXPECT_FLOAT_EQ(hlc_get_file_source_state(id.c_str()).speed, 2.0f);
    hlc_set_file_source_position(id.c_str(), 0.2f);  // frame 50
    ASSERT_TRUE(eventually([&] {
        const int number = shown(id);
        return number >= 50 && number < 100;
    }));
    std::vector<StepSampler::Sample> steps;
    size_t last = 0;  // the first step a second or more after the second one
    {
        StepSampler sampler(id);
        ASSERT_TRUE(eventually(
            [&] {
                steps = sampler.taken();
                for (last = 2; last < steps.size() && steps[last].time < steps[1].time + 1.0; ++last) {
                }
                return last < steps.size();
            },
            std::chrono::seconds(30)));
    }
    const double perSecond = 2.0 * kNumberedRate;
    const int movedOn = steps[last].number - steps[1].number;
    const std::string span = testing::PrintToString(steps[last].time - steps[1].time) + " s of steps";
    EXPECT_LE(movedOn, perSecond * (steps[last].time - steps[0].time) + 1.5) << span;
    if (steps[last].framesReadyTooLate == steps[1].framesReadyTooLate) {
        EXPECT_GE(movedOn, perSecond * (steps[last - 1].time - steps[1].time) - 1.5) << span;
    }
}

TEST_F(FileSourceEntries, ASavedWorkspaceBringsTheSourceBack) {
    std::string clip = makeNumberedClip(clips, 10, false);
    HALCYRA_REQUIRE_CLIP(clip);
    std::string id = addClip(clip);
    hlc_set_file_source_volume(id.c_str(), 0.3f);
    hlc_set_file_source_mute(id.c_str(), 0);
    hlc_set_file_source_speed(id.c_str(), 1.5f);
    hlc_set_file_source_boomerang(id.c_str(), 1);
    hlc_set_file_source_range(id.c_str(), 0.5f, 0.7f);
    hlc_set_connectable_position(id.c_str(), 12.0f, 34.0f);
    const std::string path = (clips.path() / "set.json").string();
    hlc_save_workspace_to_path(path.c_str(), "set");

    std::ifstream saved(path);
    nlohmann::json source = nlohmann::json::parse(saved)["sources"][id];
    EXPECT_EQ(source["path"], clip);
    EXPECT_EQ(source["sourceName"], "numbered");
    EXPECT_EQ(source["videoSourceType"], 1);
    EXPECT_EQ(source["mute"], false);
    EXPECT_FLOAT_EQ(source["volume"].get<float>(), 0.3f);
    EXPECT_EQ(source["boomerang"], true);
    EXPECT_FLOAT_EQ(source["speed"].get<float>(), 1.5f);
    EXPECT_FLOAT_EQ(source["settings"]["param"]["start"]["value"].get<float>(), 0.5f);
    EXPECT_EQ(source["x"], 12.0f);

    hlc_clear_graph();
    EXPECT_TRUE(eventually([] { return playerThreadCount() == 0; }));  // closed on the clip worker
    ASSERT_TRUE(hlc_load_workspace(path.c_str()));
    HLCFileSourceState state = hlc_get_file_source_state(id.c_str());
    ASSERT_EQ(state.valid, 1);
    EXPECT_FLOAT_EQ(state.volume, 0.3f);
    EXPECT_FLOAT_EQ(state.speed, 1.5f);
    EXPECT_EQ(state.mute, 0);  // as saved, through the set-up that the clip's output size runs again
    ASSERT_TRUE(eventually([&] { return shown(id) >= 0; }));
    for (int number : watch(id, 1.0)) EXPECT_TRUE(number >= 124 && number <= 175) << number;
    EXPECT_GE(hlc_get_file_source_state(id.c_str()).position, 0.49f);

    // A file written before the speed was saved plays at normal speed.
    nlohmann::json older = nlohmann::json::parse(std::ifstream(path));
    older["sources"][id].erase("speed");
    older["sources"][id]["mute"] = true;
    std::ofstream(path) << older.dump();
    hlc_clear_graph();
    ASSERT_TRUE(hlc_load_workspace(path.c_str()));
    EXPECT_FLOAT_EQ(hlc_get_file_source_state(id.c_str()).speed, 1.0f);
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).mute, 1);
}

TEST_F(FileSourceEntries, ShutdownEndsTheClipsThreadsAndLeavesTheSavedWorkspace) {
    std::string clip = makeNumberedClip(clips, 3, false);
    HALCYRA_REQUIRE_CLIP(clip);
    std::string id = addClip(clip);
    EXPECT_GT(playerThreadCount(), 0);
    hlc_set_file_source_speed(id.c_str(), 2.0f);
    hlc_set_file_source_mute(id.c_str(), 0);
    hlc_save_default_config();
    auto readConfig = [&] {
        std::ifstream file(appData.path() / "config.json");
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string saved = readConfig();
    ASSERT_NE(saved.find(id), std::string::npos);

    hlc_engine_shutdown();
    EXPECT_FALSE(hlc_engine_is_running());
    EXPECT_EQ(playerThreadCount(), 0) << "a player thread outlived the shutdown";
    EXPECT_EQ(readConfig(), saved);
    int count = -1;
    HLCSourceNodeInfo* sources = hlc_get_video_sources(&count);
    hlc_free_video_sources(sources, count);
    EXPECT_EQ(count, 0);

    // A start after the shutdown loads the saved workspace again, as a new launch would.
    hlc_engine_start();
    EXPECT_TRUE(hlc_engine_is_running());
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).valid, 1);
    EXPECT_TRUE(eventually([&] { return shown(id) >= 0; }));
    EXPECT_FLOAT_EQ(hlc_get_file_source_state(id.c_str()).speed, 2.0f);
    EXPECT_EQ(hlc_get_file_source_state(id.c_str()).mute, 0);
}

TEST_F(FileSourceEntries, BadFilesLeaveEmptySourcesAndTheRestLoads) {
    std::string clip = makeNumberedClip(clips, 3, false);
    HALCYRA_REQUIRE_CLIP(clip);
    const std::string text = (clips.path() / "text.mp4").string();
    std::ofstream(text) << "not a video";
    std::string good = addClip(clip);
    std::vector<std::string> bad = {take(hlc_add_file_video_source("text.mp4", text.c_str())),
                                    take(hlc_add_file_video_source("gone.mp4", "/nonexistent/gone.mp4")),
                                    take(hlc_add_file_video_source(nullptr, nullptr))};
    const std::string path = (clips.path() / "bad.json").string();
    hlc_save_workspace_to_path(path.c_str(), "bad");
    hlc_clear_graph();
    ASSERT_TRUE(hlc_load_workspace(path.c_str()));
    int count = 0;
    HLCSourceNodeInfo* sources = hlc_get_video_sources(&count);  // count is filled by this call
    hlc_free_video_sources(sources, count);
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(eventually([&] { return shown(good) >= 0; }));
    for (const std::string& id : bad) {
        SCOPED_TRACE(id);
        EXPECT_EQ(hlc_get_file_source_state(id.c_str()).valid, 1);
        EXPECT_EQ(hlc_get_file_source_state(id.c_str()).duration, 0.0f);
        EXPECT_EQ(shown(id), -1);
    }
    EXPECT_GE(playerThreadCount(), 1);     // the good clip's decoder
    hlc_remove_connectable(good.c_str());  // the undo step keeps the source, not its threads
    EXPECT_TRUE(eventually([] { return playerThreadCount() == 0; }));  // closed on the clip worker
    EXPECT_TRUE(hlc_can_undo());
}

// A clip whose file goes away while it plays: removed from its folder (the open file stays readable,
// so the clip plays on), or cut to nothing or to half as when its drive goes or a copy is cut short,
// while it streams with its frame cache off or still to fill (one line, the last frame stays, and the
// cache claims no frame it does not have). The engine never stops; nothing spins.
TEST_F(FileSourceEntries, AClipWhoseFileGoesKeepsAFrameAndTheShowGoesOn) {
    struct Case {
        const char* name;
        void (*takeAway)(const std::filesystem::path&);
        bool playsOn;
        bool isCaching;  // the frame cache starts on the file once it is cut
    };
    auto cutToNothing = [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 0); };
    auto cutToHalf = [](const std::filesystem::path& path) {
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    };
    const Case cases[] = {
        {"removed", [](const std::filesystem::path& path) { std::filesystem::remove(path); }, true, false},
        {"cut to nothing", cutToNothing, false, false},
        {"cut to nothing while caching", cutToNothing, false, true},
        {"cut to half while caching", cutToHalf, false, true},
    };
    // The cache of a clip starts with the clip unless this is off; each case starts its own.
    hlc_set_setting_number("performance.frameCache", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        // The numbered clip with grain, some 2 MB: far more than the reader holds in memory. Its
        // index comes first, so that a half of the file still opens.
        const std::string clip = makeClip(folder, "grainy.mp4",
                                          "-f lavfi -i \"color=c=black:s=160x90:r=25:d=10,format=gray,"
                                          "geq=lum='255*gt(bitand(N\\,pow(2\\,floor(X*10/W)))\\,0)',"
                                          "noise=alls=24:allf=t\" -an -c:v libx264 -g 10 -crf 12 -pix_fmt yuv420p "
                                          "-movflags +faststart");
        HALCYRA_REQUIRE_CLIP(clip);
        const std::string id = addClip(clip);
        watch(id, 0.6);

        LogCapture log;
        c.takeAway(clip);
        if (c.isCaching) hlc_set_file_source_use_frame_cache(id.c_str(), 1);
        const double cpu = playerThreadCpuSeconds();
        const std::vector<int> numbers = watch(id, 8.0);
        const double cpuUsed = playerThreadCpuSeconds() - cpu;
        int changes = 0;
        for (size_t i = 1; i < numbers.size(); ++i) changes += numbers[i] != numbers[i - 1];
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
        ASSERT_FALSE(numbers.empty());
        EXPECT_GE(numbers.back(), 0) << "the node still shows a frame of the clip";
        EXPECT_LT(numbers.back(), 250);
        EXPECT_LT(cpuUsed, 4.0) << "the player's threads do not spin on the missing file";
        if (c.playsOn) {
            EXPECT_GE(changes, 100) << "the clip plays on and loops";
        } else {
            EXPECT_LT(changes, 150) << "the stream ended where the bytes did";
            const std::vector<int> later = watch(id, 0.5);
            EXPECT_EQ(later.back(), numbers.back()) << "the last frame stays";
        }
        if (c.isCaching) {
            const HLCFileSourceState state = hlc_get_file_source_state(id.c_str());
            EXPECT_EQ(state.cacheReady, 0) << "the cache of a cut file is never complete";
            EXPECT_EQ(state.cachedFrames, 0) << "and claims no frames";
        }
        EXPECT_TRUE(hlc_engine_is_running());
        hlc_remove_video_source(id.c_str());
    }
    hlc_set_setting_number("performance.frameCache", 1);
}

}  // namespace
