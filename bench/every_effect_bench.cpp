// Cost of one 1280 x 720 frame of every effect type at its defaults, as a ratio to Galaxy timed
// frame by frame in turn with it (counter "xGalaxy"), finished on the GPU (llvmpipe here: wall time with glFinish).
// Filters and mixers work on a Plasma frame.
//
// HALCYRA_DATA_DIR overrides the data folder (to time or picture another version of the programs);
// with HALCYRA_BENCH_FRAMES set to a folder, each effect's frame at 3 s is written there as raw
// RGBA ("<type>.rgba"), so two versions can be compared pixel by pixel (HALCYRA_BENCH_FRAME_TIME picks another
// time than 3 s for that frame). HALCYRA_BENCH_ROUNDS sets how
// many frames of each are timed (6 by default; more for a steadier figure on a busy machine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/SmokeRun.h"
#include "bench/GeneratorBenchSupport.h"
#include "engine/effects/generators/ShaderTypes.h"
#include "engine/graph/EffectFactory.h"
#include "engine/graph/Shader.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kGalaxy = 19;

bool readyWithData() {
    static bool ok = [] {
        if (!halcyra::bench::ready()) return false;
        if (const char* data = std::getenv("HALCYRA_DATA_DIR")) ofSetDataPathRoot(data);
        return true;
    }();
    return ok;
}

std::shared_ptr<ofFbo> plasmaFrame() {
    static std::shared_ptr<ofFbo> frame = [] {
        auto plasma = makeEffect(24, "plasma", nlohmann::json(0));
        auto out = halcyra::bench::blackFrame(kWidth, kHeight);
        TimeParameters::instance().time->setValue(2.0f);
        if (plasma) plasma->shade(halcyra::bench::blackFrame(kWidth, kHeight), out);
        return out;
    }();
    return frame;
}

struct Timing {
    double ms = -1.0;         // wall
    double cpuMs = -1.0;      // processor time of every thread of the process (the rasteriser's too)
    double galaxyMs = -1.0;
    double galaxyCpuMs = -1.0;
};

double cpuNowMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Adds the wall and processor milliseconds of one frame of `effect` at `seconds`, finished on the GPU.
void timeFrame(Shader& effect, const std::shared_ptr<ofFbo>& output, float seconds, double& wall, double& cpu) {
    TimeParameters::instance().time->setValue(seconds);
    glFinish();
    const double cpuStart = cpuNowMs();
    const auto start = std::chrono::steady_clock::now();
    effect.shade(plasmaFrame(), output);
    glFinish();
    wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cpu += cpuNowMs() - cpuStart;
}

// Mean wall and processor milliseconds per frame of `type` and of Galaxy over `frames` frames each, after two
// warm-up frames. Their frames are taken in turn, so both see the same load on a shared machine.
Timing timeAgainstGalaxy(ShaderType type, int frames, std::shared_ptr<Shader>& effect) {
    // Kept for the whole run and never destroyed: its GL objects must not outlive the context at exit.
    static auto* galaxy = new std::shared_ptr<Shader>(makeEffect(kGalaxy, "galaxy", nlohmann::json(0)));
    effect = makeEffect(type, "bench", nlohmann::json(0));
    if (!effect || !*galaxy) return {};
    auto output = halcyra::bench::blackFrame(kWidth, kHeight);
    auto galaxyOutput = halcyra::bench::blackFrame(kWidth, kHeight);
    float seconds = 3.0f;
    double unused = 0.0;
    for (int i = 0; i < halcyra::bench::smokeOr(2, 0); ++i) {
        timeFrame(*effect, output, seconds, unused, unused);
        timeFrame(**galaxy, galaxyOutput, seconds, unused, unused);
    }
    Timing timing{0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < frames; ++i) {
        seconds += 1.0f / 60.0f;
        timeFrame(*effect, output, seconds, timing.ms, timing.cpuMs);
        timeFrame(**galaxy, galaxyOutput, seconds, timing.galaxyMs, timing.galaxyCpuMs);
    }
    for (double* total : {&timing.ms, &timing.cpuMs, &timing.galaxyMs, &timing.galaxyCpuMs}) *total /= frames;
    return timing;
}

void writeFrame(ShaderType type, Shader& effect) {
    const char* folder = std::getenv("HALCYRA_BENCH_FRAMES");
    if (!folder) return;
    auto output = halcyra::bench::blackFrame(kWidth, kHeight);
    const char* at = std::getenv("HALCYRA_BENCH_FRAME_TIME");
    TimeParameters::instance().time->setValue(at ? std::strtof(at, nullptr) : 3.0f);
    auto fresh = makeEffect(type, "frame", nlohmann::json(0));
    if (!fresh) return;
    fresh->shade(plasmaFrame(), output);
    fresh->shade(plasmaFrame(), output);
    std::vector<uint8_t> rgba;
    if (!output->readToPixels(rgba)) return;
    std::ofstream(std::string(folder) + "/" + std::to_string(type) + ".rgba", std::ios::binary)
        .write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
    (void)effect;
}

void BM_EffectAgainstGalaxy(benchmark::State& state) {
    if (!readyWithData()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    const auto type = static_cast<ShaderType>(state.range(0));
    Timing timing;
    std::shared_ptr<Shader> effect;
    const char* rounds = std::getenv("HALCYRA_BENCH_ROUNDS");
    const int frames = rounds ? std::clamp(std::atoi(rounds), 1, 1000) : halcyra::bench::smokeOr(6, 1);
    for (auto _ : state) timing = timeAgainstGalaxy(type, frames, effect);
    if (timing.ms < 0 || !effect) {
        state.SkipWithError("not made");
        return;
    }
    writeFrame(type, *effect);
    state.SetLabel(shaderTypeName(type));
    state.counters["ms"] = timing.ms;
    state.counters["xGalaxy"] = timing.ms / timing.galaxyMs;
    // Steadier than wall time when other work shares the processors.
    state.counters["cpuXGalaxy"] = timing.cpuMs / timing.galaxyCpuMs;
}

void everyType(benchmark::internal::Benchmark* b) {
    for (ShaderType type = 1; type <= 189; ++type)
        if (effectClassAvailable(type)) b->Arg(type);
}
BENCHMARK(BM_EffectAgainstGalaxy)->Apply(everyType)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
