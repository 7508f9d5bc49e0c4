// Video clips on the running engine, added through the flat interface as the program adds them:
// - how fast the frame cache of a 1080p clip fills, beside the ffmpeg command decoding the same clip
//   in the same run, as a ratio, with the engine's steps and the playing clip's new frames in the
//   worst second of the fill beside it (the cache must not take them away);
// - the new frames a 60 fps clip streamed from its file (cache off) shows in each second of steady
//   time from its addition on, read from the source's frame at the end of every engine step, with
//   the engine's own steps a second beside them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/SmokeRun.h"
#include "engine/api/halcyra_engine.h"

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string take(char* text) {
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

// One temporary folder (the engine's app data and the clips) and one running engine.
struct Engine {
    std::filesystem::path folder;
    bool isRunning = false;
    Engine() {
        folder = std::filesystem::temp_directory_path() / ("halcyra-clip-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "appdata");
        setenv("HALCYRA_APPDATA", (folder / "appdata").c_str(), 1);
        hlc_set_data_path(HALCYRA_DATA_DIR);
        if (!hlc_engine_init()) return;
        hlc_engine_start();
        isRunning = true;
    }
    ~Engine() {
        if (isRunning) hlc_engine_shutdown();
        std::filesystem::remove_all(folder);
    }
    // `ffmpeg <arguments> <folder/name>`; "" when ffmpeg failed.
    std::string makeClip(const std::string& name, const std::string& arguments) const {
        const std::string path = (folder / name).string();
        const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + path + "'";
        return std::system(command.c_str()) == 0 ? path : std::string();
    }
};

Engine& engine() {
    static Engine e;
    return e;
}

// Frames a second of the ffmpeg command decoding `clip` to nothing with its automatic thread count.
double ffmpegDecodeRate(const std::string& clip, int frames) {
    const double start = now();
    const std::string command = "ffmpeg -nostdin -v error -threads 0 -i '" + clip + "' -f null - 2>/dev/null";
    if (std::system(command.c_str()) != 0) return 0.0;
    return frames / (now() - start);
}

// The number the numbered strip of a frame shows: ten columns, column 0 the lowest bit, white 1.
struct FrameCounter {
    static inline std::mutex mutex;
    static inline std::string id;
    static inline std::vector<std::pair<double, int>> samples;  // steady seconds, number
    static void sample() {
        int number = 0;
        for (int bit = 0; bit < 10; ++bit)
            if ((hlc_debug_frame_pixel(id.c_str(), (bit + 0.5f) / 10.0f, 0.5f) >> 8 & 0xff) > 128) number |= 1 << bit;
        std::lock_guard lock(mutex);
        samples.push_back({now(), number});
    }
};

// A moving test picture with the frame's number in binary across its middle; "" when ffmpeg failed.
std::string makeNumberedClip(const Engine& e, const std::string& name, int width, int rate, int seconds) {
    const int height = width * 9 / 16;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string timing = ":r=" + std::to_string(rate) + ":d=" + std::to_string(seconds);
    return e.makeClip(name, "-f lavfi -i testsrc2=s=" + size + timing + " -f lavfi -i \"color=c=black:s=160x90" +
                                timing +
                                ",format=gray,geq=lum='255*gt(bitand(N\\,pow(2\\,floor(X*10/W)))\\,0)'\" "
                                "-filter_complex \"[1]scale=" +
                                std::to_string(width) + ":" + std::to_string(height / 8) +
                                ":flags=neighbor,format=yuv420p[n];[0][n]overlay=0:" +
                                std::to_string(height / 2 - height / 16) + "\" -an -c:v libx264 -preset veryfast -g " +
                                std::to_string(rate) + " -pix_fmt yuv420p");
}

// Engine steps and new frames in each whole second of `samples`.
struct Seconds {
    std::map<int, int> fresh, steps;
    int count = 0;
};
Seconds perSecond(const std::vector<std::pair<double, int>>& samples) {
    Seconds result;
    if (samples.size() < 2) return result;
    // A step back to an earlier number (a loop) counts as new.
    for (size_t i = 1; i < samples.size(); ++i) {
        const int second = static_cast<int>(samples[i].first - samples.front().first);
        ++result.steps[second];
        if (samples[i].second != samples[i - 1].second) ++result.fresh[second];
    }
    result.count = static_cast<int>(samples.back().first - samples.front().first);
    return result;
}

// Starts sampling the frame of source `id` at the end of every engine step.
void startCounting(const std::string& id) {
    {
        std::lock_guard lock(FrameCounter::mutex);
        FrameCounter::id = id;
        FrameCounter::samples.clear();
    }
    hlc_register_step_ended_callback(&FrameCounter::sample);
}
std::vector<std::pair<double, int>> stopCounting() {
    hlc_register_step_ended_callback(nullptr);
    std::lock_guard lock(FrameCounter::mutex);
    return FrameCounter::samples;
}

void BM_CacheFillThroughAdd1080p(benchmark::State& state) {
    Engine& e = engine();
    if (!e.isRunning) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    const int kRate = 30, kSeconds = halcyra::bench::smokeOr(8, 2), kFrames = kRate * kSeconds;
    const std::string clip = makeNumberedClip(e, "fill.mp4", 1920, kRate, kSeconds);
    if (clip.empty()) {
        state.SkipWithError("ffmpeg made no clip");
        return;
    }
    hlc_set_setting_number("performance.frameCache", 1);
    double fill = 0, command = 0;
    int worstSteps = 1 << 30, worstFresh = 1 << 30;
    for (auto _ : state) {
        command = ffmpegDecodeRate(clip, kFrames);
        const double start = now();
        const std::string id = take(hlc_add_file_video_source("fill.mp4", clip.c_str()));
        startCounting(id);
        while (now() - start < 300.0 && hlc_get_file_source_state(id.c_str()).cacheReady == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<std::pair<double, int>> samples = stopCounting();
        const HLCFileSourceState cache = hlc_get_file_source_state(id.c_str());
        fill = cache.cacheReady ? cache.cachedFrames / (now() - start) : 0.0;
        hlc_remove_connectable(id.c_str());
        // The command again after the cache: the machine's load may have changed meanwhile.
        command = (command + ffmpegDecodeRate(clip, kFrames)) / 2.0;
        // What the engine and the playing clip kept up while the cache filled; the first second
        // holds the clip's opening.
        Seconds seconds = perSecond(samples);
        for (int second = 1; second < seconds.count; ++second) {
            std::printf("fill second %d: %d new frames in %d engine steps\n", second, seconds.fresh[second],
                        seconds.steps[second]);
            worstSteps = std::min(worstSteps, seconds.steps[second]);
            worstFresh = std::min(worstFresh, seconds.fresh[second]);
        }
    }
    state.counters["cache_fps"] = fill;
    state.counters["ffmpeg_fps"] = command;
    state.counters["ratio"] = command > 0 ? fill / command : 0;
    if (worstSteps < (1 << 30)) {
        state.counters["fill_worst_second_steps"] = worstSteps;
        state.counters["fill_worst_second_frames"] = worstFresh;
    }
}
BENCHMARK(BM_CacheFillThroughAdd1080p)->Iterations(halcyra::bench::iterations(2))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Streamed60fpsNewFramesPerSecond(benchmark::State& state) {
    Engine& e = engine();
    if (!e.isRunning) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const int clipSeconds = halcyra::bench::smokeOr(12, 3), watchedSeconds = clipSeconds - 2;
    const std::string clip = makeNumberedClip(e, "sixty-" + std::to_string(width) + ".mp4", width, 60, clipSeconds);
    if (clip.empty()) {
        state.SkipWithError("ffmpeg made no clip");
        return;
    }
    int worst = 0, worstSteps = 0;
    double mean = 0;
    for (auto _ : state) {
        // Off before the add: a cache switched off afterwards would still be filled in the background.
        hlc_set_setting_number("performance.frameCache", 0);
        const std::string id = take(hlc_add_file_video_source("sixty.mp4", clip.c_str()));
        hlc_set_setting_number("performance.frameCache", 1);
        // From the addition on: the first seconds, while the clip's decoder starts, count too.
        startCounting(id);
        std::this_thread::sleep_for(std::chrono::seconds(watchedSeconds));  // inside one run of the clip
        const std::vector<std::pair<double, int>> samples = stopCounting();
        hlc_remove_connectable(id.c_str());
        if (samples.size() < 2) {
            state.SkipWithError("no engine steps");
            return;
        }
        Seconds seconds = perSecond(samples);
        worst = 1 << 30;
        int total = 0;
        for (int second = 0; second < seconds.count; ++second) {
            std::printf("second %d: %d new frames in %d engine steps\n", second, seconds.fresh[second],
                        seconds.steps[second]);
            worst = std::min(worst, seconds.fresh[second]);
            worstSteps = second == 0 || seconds.fresh[second] <= worst ? seconds.steps[second] : worstSteps;
            total += seconds.fresh[second];
        }
        mean = seconds.count > 0 ? static_cast<double>(total) / seconds.count : 0.0;
    }
    state.counters["worst_second_frames"] = worst;
    state.counters["steps_in_worst_second"] = worstSteps;
    state.counters["mean_frames_per_s"] = mean;
}
BENCHMARK(BM_Streamed60fpsNewFramesPerSecond)
    ->Arg(1280)
    ->Arg(1920)
    ->ArgName("width")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
