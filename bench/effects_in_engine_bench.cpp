// What the heaviest effects cost inside the running engine, as a ratio to Galaxy: the same figure
// every_effect_bench gives ("cpuXGalaxy"), here taken from the engine's own frame steps, so the two
// can be compared. A Galaxy source feeds each effect node in turn; an effect's cost is the engine
// thread's processor time of frame steps with its node connected less that of the steps right after
// with it disconnected. Run it with LP_NUM_THREADS=0 (and every_effect_bench too, for the comparison)
// so that the software rasteriser works on the engine thread. Galaxy itself is measured the same way, as an effect
// node, so both sides of the ratio carry the engine's per-node work.
//
// HALCYRA_BENCH_TYPES: comma-separated ShaderType numbers (default: every_effect_bench's ten
// heaviest); HALCYRA_BENCH_ROUNDS: rounds of connected and disconnected steps per effect (default 3);
// HALCYRA_BENCH_FRAMES_PER_ROUND: frame steps per measurement (default 8).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/EngineBench.h"
#include "bench/SmokeRun.h"
#include "engine/api/halcyra_engine.h"

namespace {

constexpr int kGalaxyType = 19;
constexpr int kGalaxyGenerator = 21;

// Processor time of the engine thread alone: other threads (sound, saving) run on wall-clock time,
// which a busy machine stretches. With LP_NUM_THREADS=0 the rasteriser runs on this thread too.
double engineCpuNowMs() {
    // The kernel's clock id of another thread of this process, as pthread_getcpuclockid makes it.
    const auto tid = static_cast<clockid_t>(hlc_engine_native_thread_id());
    const clockid_t clock = (~tid << 3) | 6;
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

int envInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text ? std::max(1, std::atoi(text)) : fallback;
}

std::vector<int> measuredTypes() {
    // Iridescent, Vertex, Audio Phase Portrait, MarbleCaves, Bubbles, Blur, Audio Prism, Reflector,
    // Britpop, Audio Pendulum: every_effect_bench's heaviest at 1280 x 720.
    std::vector<int> types = {174, 57, 187, 176, 148, 101, 185, 81, 108, 189};
    if (const char* text = std::getenv("HALCYRA_BENCH_TYPES")) {
        types.clear();
        std::stringstream list(text);
        for (std::string item; std::getline(list, item, ',');)
            if (const int type = std::atoi(item.c_str()); type > 0) types.push_back(type);
    }
    if (halcyra::bench::isSmokeRun()) types.resize(std::min<size_t>(types.size(), 1));
    return types;
}

// Process milliseconds per frame step over `frames` steps.
double stepCostMs(int frames) {
    const double start = engineCpuNowMs();
    hlc_debug_render_frames(frames, 1);
    return (engineCpuNowMs() - start) / frames;
}

struct Node {
    std::string id;
    double addedMs = 0.0;  // summed over rounds: connected less disconnected
};

void BM_EffectsInEngine(benchmark::State& state) {
    if (!halcyra::bench::startEngine(state)) return;
    hlc_set_resolution(3);    // 1280 x 720 at 3 s, as every_effect_bench draws them
    hlc_debug_freeze_time(3.0);
    const int rounds = halcyra::bench::smokeOr(envInt("HALCYRA_BENCH_ROUNDS", 3), 1);
    const int frames = halcyra::bench::smokeOr(envInt("HALCYRA_BENCH_FRAMES_PER_ROUND", 8), 1);
    char* galaxy = hlc_add_shader_video_source(kGalaxyGenerator);
    std::map<int, Node> nodes;
    for (int type : measuredTypes()) nodes[type] = {};
    nodes[kGalaxyType] = {};
    bool made = galaxy != nullptr;
    for (auto& [type, node] : nodes) {
        char* id = hlc_add_shader(type);
        made = made && id;
        if (id) node.id = id;
        std::free(id);
    }
    if (!made) {
        state.SkipWithError("not made");
        hlc_engine_shutdown();
        return;
    }
    // Each node drawn a few times first: the software renderer compiles a program's machine code at
    // its first draws, which would otherwise fall into the first round.
    for (auto& [type, node] : nodes) {
        if (char* wire = hlc_make_connection(galaxy, node.id.c_str(), 1, 0, 0)) {
            stepCostMs(halcyra::bench::smokeOr(3, 1));
            hlc_remove_connection(wire);
            std::free(wire);
        }
    }
    stepCostMs(1);
    for (auto _ : state) {
        // Round after round over every node, so that a change in the machine's load falls on all.
        for (int round = 0; round < rounds; ++round) {
            for (auto& [type, node] : nodes) {
                char* wire = hlc_make_connection(galaxy, node.id.c_str(), 1, 0, 0);
                if (!wire) continue;
                stepCostMs(1);  // the first step after connecting sizes the node's frames
                const double connected = stepCostMs(frames);
                hlc_remove_connection(wire);
                std::free(wire);
                stepCostMs(1);
                node.addedMs += connected - stepCostMs(frames);
            }
        }
    }
    const double galaxyMs = nodes[kGalaxyType].addedMs / rounds;
    for (const auto& [type, node] : nodes) {
        if (type == kGalaxyType) continue;
        const double ms = node.addedMs / rounds;
        state.counters["ms_" + std::to_string(type)] = ms;
        state.counters["cpuXGalaxy_" + std::to_string(type)] = galaxyMs > 0.0 ? ms / galaxyMs : 0.0;
    }
    state.counters["galaxy_ms"] = galaxyMs;
    state.SetLabel(std::to_string(static_cast<int>(hlc_get_output_width())) + "x" +
                   std::to_string(static_cast<int>(hlc_get_output_height())));
    std::free(galaxy);
    hlc_engine_shutdown();
}
BENCHMARK(BM_EffectsInEngine)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
