// Adding and removing video clips while three generators play, through the flat interface as the
// program does it: each of four clips (one a 1080p clip of 70 MB or more, made here with ffmpeg) is
// added, played a moment and removed, three rounds. Figures, from the engine's own step times:
// - longest_step_ms: the longest frame step (its elapsed time at the step's end);
// - longest_busy_ms: the longest stretch the engine was busy, steps and the calls it runs between
//   them alike (its step clock, read every millisecond from another thread);
// - longest_gap_ms: the longest time between the ends of two frame steps (the target is 16.7 ms);
// - steps_over_25ms: frame steps longer than 25 ms.
// The same figures over as long a time with the generators alone at 1080p follow (baseline_...):
// what the machine gives without any clip.
// Opening and closing a clip happen off the engine thread, so none of these should grow with the
// clip. longest_probe_ms: the longest check of a clip (hlc_probe_video_file) before its addition,
// which the program makes on its GUI thread so that a file it cannot play adds nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/SmokeRun.h"
#include "engine/api/halcyra_engine.h"

namespace {

using halcyra::bench::smokeOr;

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string take(char* text) {
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

// Written on the engine thread at the end of every step.
std::atomic<int64_t> longestStepMs{0};
std::atomic<int> stepsOver25Ms{0};
std::atomic<double> longestGapMs{0.0};
std::atomic<double> lastStepEnd{0.0};
void stepEnded() {
    const int64_t step = hlc_engine_frame_elapsed_ms();
    if (step > longestStepMs.load()) longestStepMs = step;
    if (step > 25) ++stepsOver25Ms;
    const double now = nowMs();
    const double last = lastStepEnd.exchange(now);
    if (last > 0.0 && now - last > longestGapMs.load()) longestGapMs = now - last;
}

// The longest busy stretch seen, steps and tasks between steps alike, until `stop`.
void watchBusy(const std::atomic<bool>& stop, std::atomic<int64_t>& longest) {
    while (!stop.load()) {
        longest = std::max(longest.load(), hlc_engine_frame_elapsed_ms());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_AddAndRemoveClipsWhileGeneratorsPlay(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("halcyra-clip-open-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "appdata");
    setenv("HALCYRA_APPDATA", (folder / "appdata").c_str(), 1);
    hlc_set_data_path(HALCYRA_DATA_DIR);
    if (!hlc_engine_init()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    auto makeClip = [&](const std::string& name, const std::string& arguments) {
        const std::string path = (folder / name).string();
        const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + path + "'";
        return std::system(command.c_str()) == 0 ? path : std::string();
    };
    // Grain keeps the 1080p clip large: some 50 MB a second. A smoke run makes it small.
    const std::string largeSeconds = smokeOr<std::string>("2", "1");
    const std::vector<std::string> clips = {
        makeClip("large.mp4", "-f lavfi -i \"testsrc2=s=1920x1080:r=30:d=" + largeSeconds +
                                  ",noise=alls=30:allf=t\" -an -c:v libx264 -preset ultrafast -crf 8 -pix_fmt yuv420p"),
        makeClip("small.mp4", "-f lavfi -i testsrc2=s=640x360:r=30:d=5 -an -c:v libx264 -pix_fmt yuv420p"),
        makeClip("sound.mp4", "-f lavfi -i testsrc=s=1280x720:r=25:d=5 -f lavfi -i sine=d=5 -c:v libx264 "
                              "-pix_fmt yuv420p -c:a aac -shortest"),
        makeClip("raw.mkv", "-f lavfi -i mandelbrot=s=320x240:r=30 -t 4 -c:v mjpeg"),
    };
    if (std::any_of(clips.begin(), clips.end(), [](const std::string& clip) { return clip.empty(); })) {
        state.SkipWithError("ffmpeg could not make the clips");
        return;
    }
    const double largeMB = static_cast<double>(std::filesystem::file_size(clips[0])) / 1048576.0;
    if (largeMB < smokeOr(70.0, 0.0)) {
        state.SkipWithError("the 1080p clip came out under 70 MB");
        return;
    }
    hlc_engine_start();
    for (int generator : {12, 13, 14})
        if (take(hlc_add_shader_video_source(generator)).empty()) {
            state.SkipWithError("no generator source");
            hlc_engine_shutdown();
            return;
        }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the generators' first frames
    const int rounds = smokeOr(3, 1);
    const auto hold = std::chrono::milliseconds(smokeOr(300, 50));
    // Runs `work` and returns its figures: longest step, longest busy stretch, longest gap, steps
    // over 25 ms.
    auto measure = [](const auto& work) {
        longestStepMs = 0;
        stepsOver25Ms = 0;
        longestGapMs = 0.0;
        lastStepEnd = 0.0;
        std::atomic<int64_t> longestBusyMs{0};
        std::atomic<bool> stop{false};
        std::thread watcher(watchBusy, std::cref(stop), std::ref(longestBusyMs));
        hlc_register_step_ended_callback(&stepEnded);
        work();
        hlc_register_step_ended_callback(nullptr);
        stop = true;
        watcher.join();
        return std::vector<double>{static_cast<double>(longestStepMs.load()),
                                   static_cast<double>(longestBusyMs.load()), longestGapMs.load(),
                                   static_cast<double>(stepsOver25Ms.load())};
    };
    std::vector<double> baseline, clipped;
    double longestProbeMs = 0.0;
    for (auto _ : state) {
        const double start = nowMs();
        clipped = measure([&] {
            for (int round = 0; round < rounds; ++round)
                for (const std::string& clip : clips) {
                    const double probeStart = nowMs();
                    if (!hlc_probe_video_file(clip.c_str())) state.SkipWithError("a clip did not pass its check");
                    longestProbeMs = std::max(longestProbeMs, nowMs() - probeStart);
                    const std::string id = take(hlc_add_file_video_source("clip", clip.c_str()));
                    if (id.empty()) state.SkipWithError("a clip was not added");
                    std::this_thread::sleep_for(hold);
                    hlc_remove_connectable(id.c_str());
                    std::this_thread::sleep_for(hold);
                }
        });
        const auto took = std::chrono::duration<double, std::milli>(nowMs() - start);
        state.PauseTiming();
        hlc_set_resolution(4);  // 1080p, the largest size the clips gave the output
        std::this_thread::sleep_for(std::chrono::seconds(1));
        baseline = measure([&] { std::this_thread::sleep_for(took); });
        state.ResumeTiming();
    }
    const char* names[] = {"longest_step_ms", "longest_busy_ms", "longest_gap_ms", "steps_over_25ms"};
    for (size_t i = 0; i < 4; ++i) {
        state.counters[names[i]] = clipped[i];
        state.counters[std::string("baseline_") + names[i]] = baseline[i];
    }
    state.counters["large_clip_MB"] = largeMB;
    state.counters["longest_probe_ms"] = longestProbeMs;
    hlc_engine_shutdown();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AddAndRemoveClipsWhileGeneratorsPlay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
