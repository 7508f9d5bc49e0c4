#pragma once
// The fixture of the video-file source's tests through the flat interface (FileSourceTest.cpp, and
// the clips read from pipes and the clip worker's cases in ClipPipeTest.cpp): an engine running,
// a folder for clips, the number a source's frame shows, and a sampler of it at every engine step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/halcyra_engine.h"
#include "engine/sources/FileSource.h"
#include "engine/sources/IOSurfaceVideoPlayerImpl.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/api/EngineFixture.h"
#include "tests/sources/VideoClipSupport.h"

namespace halcyra::test {

class FileSourceEntries : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        hlc_engine_start();
    }

public:
    // The number the source's frame shows; -1 without a frame.
    static int shown(const std::string& id) {
        int width = 0, height = 0;
        hlc_debug_frame_rgba(id.c_str(), &width, &height, nullptr, 0);
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        if (rgba.empty() ||
            !hlc_debug_frame_rgba(id.c_str(), &width, &height, rgba.data(), static_cast<int>(rgba.size())))
            return -1;
        if (rgba[static_cast<size_t>(height / 2) * width * 4 + 3] == 0) return -1;  // transparent: nothing drawn yet
        return shownNumber(rgba, width, height);
    }

protected:
    // The numbers shown over `seconds`, one a frame step.
    static std::vector<int> watch(const std::string& id, double seconds) {
        std::vector<int> numbers;
        const double end = nowSeconds() + seconds;
        while (nowSeconds() < end) numbers.push_back(shown(id));
        return numbers;
    }
    std::string addClip(const std::string& path) {
        std::string id = take(hlc_add_file_video_source("numbered.mp4", path.c_str()));
        EXPECT_TRUE(eventually([&] { return shown(id) >= 0; })) << "no frame";
        return id;
    }
    // Adds the clip at `path` (the pipe `pipe`, or a URL of it) while a writer feeds `source`'s bytes
    // into the pipe, and waits for its first frame; the writer has left when it returns.
    std::string addFedPipeClip(const std::string& source, const std::string& pipe, const std::string& path) {
        FifoFeed feed(source, pipe);
        EXPECT_TRUE(feed.isMade());
        std::string id = take(hlc_add_file_video_source("pipe", path.c_str()));
        EXPECT_TRUE(eventually([&] { return shown(id) >= 0; })) << "no frame";
        return id;
    }

    TempDir clips;
};

// The number a source shows at the end of every engine step, and the clip's clock at that step,
// read on the engine thread itself, so that the time between steps tells a late engine step from a
// frame the player passed over. A hold keeps the engine thread that long at the end of every step:
// an engine slowed down as by a heavy graph on a busy machine.
class StepSampler {
public:
    struct Sample {
        double time;
        int number;
        double clockSeconds;         // the clip's clock (its position times its length)
        int64_t framesReadyTooLate;  // the player's count so far
        double updateClockSeconds;   // the clip's clock when the step's update chose its frame
        double newestFrameSeconds;   // clip time of the newest frame the decoder had handed over
        double newestAtUpdateSeconds;  // the same when the step's update chose its frame
        uint64_t seekGeneration;       // the player's count of seeks so far
        bool hasShownSeeksFrame;       // whether an update showed a frame since the last seek
    };
    // An empty id samples -1 at every step until `watch` names the source.
    explicit StepSampler(const std::string& id, int holdMs = 0) {
        std::lock_guard lock(mutex);
        watchedId = id;
        hold = std::chrono::milliseconds(holdMs);
        samples.clear();
        hlc_register_step_ended_callback(&StepSampler::sample);
    }
    ~StepSampler() { hlc_register_step_ended_callback(nullptr); }
    void watch(const std::string& id) {
        std::lock_guard lock(mutex);
        watchedId = id;
    }
    std::vector<Sample> taken() {
        std::lock_guard lock(mutex);
        return samples;
    }
    // The number the last step showed; -1 before the first.
    int last() {
        std::lock_guard lock(mutex);
        return samples.empty() ? -1 : samples.back().number;
    }

private:
    static void sample() {
        std::chrono::milliseconds holdFor{0};
        {
            std::lock_guard lock(mutex);
            const HLCFileSourceState state = hlc_get_file_source_state(watchedId.c_str());
            // On the engine thread, which owns the source and its player.
            auto source =
                std::dynamic_pointer_cast<FileSource>(VideoSourceService::getService()->videoSourceForId(watchedId));
            Sample sample{nowSeconds(),
                          FileSourceEntries::shown(watchedId),
                          static_cast<double>(state.position) * state.duration,
                          0,
                          -1.0,
                          -1.0,
                          -1.0,
                          0,
                          false};
            if (source) readPlayer(source->player.internals(), sample);
            samples.push_back(sample);
            holdFor = hold;
        }
        std::this_thread::sleep_for(holdFor);
    }
    // The player's side of a sample: on a busy machine its update may lie well before the sample.
    static void readPlayer(halcyra::IOSurfaceVideoPlayer::Impl& player, Sample& sample) {
        std::lock_guard lock(player.mutex);
        sample.framesReadyTooLate = player.framesReadyTooLate.load();
        sample.updateClockSeconds = player.clockAt(player.lastUpdateAt);
        sample.newestFrameSeconds = player.queue.empty() ? player.lastShownTime : player.queue.back().time;
        // The frame the update took was handed over before it; frames queued since came too late for it.
        sample.newestAtUpdateSeconds = player.lastShownTime;
        for (const auto& frame : player.queue)
            if (frame.queuedAt <= player.lastUpdateAt) sample.newestAtUpdateSeconds = frame.time;
        sample.seekGeneration = player.seekGeneration;
        sample.hasShownSeeksFrame = player.hasShownFrame;
    }
    static inline std::mutex mutex;
    static inline std::string watchedId;
    static inline std::chrono::milliseconds hold{0};
    static inline std::vector<Sample> samples;
};

}  // namespace halcyra::test
