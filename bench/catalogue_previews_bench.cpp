// What live catalogue previews cost the show at 1280 x 720: the running engine's frame rate over a
// Plasma source through HSB and Blur, with no previews and with the 24 a tile grid may want (half
// effects, half generator scenes, the first of the catalogue), and how often each preview changes;
// then with the first 11 effects of "Mix" (all but Feedback show a second scene) against the 11 of "Basic".
// On the software renderer the GPU's work runs on the same processor, so it is in the figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/EngineBench.h"
#include "bench/SmokeRun.h"
#include "engine/api/PreviewTable.h"
#include "engine/api/halcyra_engine.h"

namespace {

std::string take(char* text) {
    std::string value = text ? text : "";
    std::free(text);
    return value;
}

bool engineStarted = false;

bool engineRunning() {
    static const bool ok = [] {
        engineStarted = true;
        halcyra::bench::useFreshAppData();
        hlc_set_data_path(HALCYRA_DATA_DIR);
        if (!hlc_engine_init()) return false;
        hlc_set_resolution(halcyra::bench::smokeOr(3, 0));  // 1280 x 720; 240p in a smoke run
        const std::string plasma = take(hlc_add_shader_video_source(12));
        const std::string hsb = take(hlc_add_shader(1));
        const std::string blur = take(hlc_add_shader(101));
        std::free(hlc_make_connection(plasma.c_str(), hsb.c_str(), 1, 0, 0));
        std::free(hlc_make_connection(hsb.c_str(), blur.c_str(), 0, 0, 0));
        hlc_start_sharing_frames(blur.c_str());
        hlc_engine_start();
        return hlc_engine_is_running();
    }();
    return ok;
}

void showWithPreviews(benchmark::State& state) {
    if (!engineRunning()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    const int wanted = static_cast<int>(state.range(0));
    const int category = static_cast<int>(state.range(1));  // 0: half effects, half scenes; else effects only
    const int effectCount = category == 0 ? wanted / 2 : wanted;
    int count = 0;
    HLCCatalogEntry* effects = hlc_get_shader_types(category, &count);
    for (int i = 0; i < count && i < effectCount; ++i) std::free(hlc_create_preview(effects[i].type, false));
    hlc_free_shader_types(effects, count);
    HLCCatalogEntry* scenes = hlc_get_source_shader_types(&count);
    for (int i = 0; i < count && i < wanted - effectCount; ++i) std::free(hlc_create_preview(scenes[i].type, true));
    hlc_free_shader_types(scenes, count);
    std::this_thread::sleep_for(std::chrono::milliseconds(halcyra::bench::smokeOr(3000, 300)));  // programs compiled, the budget settled

    const uint64_t rendersBefore = previewRenders();
    const auto start = std::chrono::steady_clock::now();
    double fpsSum = 0.0;
    int samples = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(halcyra::bench::smokeOr(2000, 200)));
        fpsSum += hlc_engine_fps();
        samples++;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double fps = samples > 0 ? fpsSum / samples : 0.0;
    state.counters["fps"] = fps;
    state.counters["frameMs"] = fps > 0 ? 1000.0 / fps : 0.0;
    state.counters["previews"] = wanted;
    if (wanted > 0) state.counters["refreshHz"] = (previewRenders() - rendersBefore) / seconds / wanted;
    hlc_destroy_all_previews();
}

}  // namespace

// fps is the engine's measured frame rate (60 is its target); refreshHz is how often each preview's
// picture changes under the previews' budget (a quarter of the frame period of GPU time).
// Arguments: previews, category (0: the first effects and scenes; 1 Basic and 2 Mix: effects only).
BENCHMARK(showWithPreviews)
    ->Args({0, 0})
    ->Args({24, 0})
    ->Args({11, 1})
    ->Args({11, 2})
    ->Iterations(halcyra::bench::iterations(5))
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The engine thread ends, and the graph goes, before the process's statics do: left running it
    // crashed the program at exit.
    if (engineStarted) hlc_engine_shutdown();
    return 0;
}
