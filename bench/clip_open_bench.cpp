// Adding and removing video clips while three generators play, through the flat interface as the
// program does it: the longest engine step and the longest gap between two engine steps while four
// clips (one a 1080p clip of 70 MB or more, made here with ffmpeg) are added and removed three times
// each. Opening and closing a clip happen on the clip worker, so neither figure should grow with
// the clip.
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

#include "engine/api/halcyra_engine.h"

namespace {

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string take(char* text) {
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

// Engine thread: the longest step (by the engine's own heartbeat) and the longest gap between the
// ends of two steps.
std::atomic<int64_t> longestStepMs{0};
std::atomic<double> longestGapMs{0.0};
std::atomic<double> lastStepEnd{0.0};
void stepEnded() {
    const int64_t step = hlc_engine_frame_elapsed_ms();
    if (step > longestStepMs.load()) longestStepMs = step;
    const double now = nowMs();
    const double last = lastStepEnd.exchange(now);
    if (last > 0.0 && now - last > longestGapMs.load()) longestGapMs = now - last;
}

void resetFigures() {
    longestStepMs = 0;
    longestGapMs = 0.0;
    lastStepEnd = 0.0;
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
    // Grain keeps the 1080p clip large: some 10 MB a second.
    const std::vector<std::string> clips = {
        makeClip("large.mp4", "-f lavfi -i \"testsrc2=s=1920x1080:r=30:d=8,noise=alls=30:allf=t\" -an -c:v libx264 "
                              "-preset ultrafast -crf 8 -pix_fmt yuv420p"),
        makeClip("small.mp4", "-f lavfi -i testsrc2=s=640x360:r=30:d=5 -an -c:v libx264 -pix_fmt yuv420p"),
        makeClip("sound.mp4", "-f lavfi -i testsrc=s=1280x720:r=25:d=5 -f lavfi -i sine=d=5 -c:v libx264 "
                              "-pix_fmt yuv420p -c:a aac -shortest"),
        makeClip("raw.mkv", "-f lavfi -i mandelbrot=s=320x240:r=30 -t 4 -c:v mjpeg"),
    };
    for (const std::string& clip : clips)
        if (clip.empty()) {
            state.SkipWithError("ffmpeg could not make the clips");
            return;
        }
    const double largeMB = static_cast<double>(std::filesystem::file_size(clips[0])) / 1048576.0;
    if (largeMB < 70.0) {
        state.SkipWithError("the 1080p clip came out under 70 MB");
        return;
    }
    hlc_engine_start();
    for (int generator : {12, 13, 14}) take(hlc_add_shader_video_source(generator));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    hlc_register_step_ended_callback(&stepEnded);
    for (auto _ : state) {
        resetFigures();
        for (int round = 0; round < 3; ++round)
            for (const std::string& clip : clips) {
                const std::string id = take(hlc_add_file_video_source("clip.mp4", clip.c_str()));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                hlc_remove_connectable(id.c_str());
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
    }
    hlc_register_step_ended_callback(nullptr);
    state.counters["longest_step_ms"] = static_cast<double>(longestStepMs.load());
    state.counters["longest_gap_ms"] = longestGapMs.load();
    state.counters["large_clip_MB"] = largeMB;
    hlc_engine_shutdown();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AddAndRemoveClipsWhileGeneratorsPlay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
