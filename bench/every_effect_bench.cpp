// Cost of one 1280 x 720 frame of every effect type at its defaults, as a ratio to Galaxy measured
// in the same run (counter "xGalaxy"), finished on the GPU (llvmpipe here: wall time with glFinish).
// Filters and mixers work on a Plasma frame.
//
// HALCYRA_DATA_DIR overrides the data folder (to time or picture another version of the programs);
// with HALCYRA_BENCH_FRAMES set to a folder, each effect's frame at 3 s is written there as raw
// RGBA ("<type>.rgba"), so two versions can be compared pixel by pixel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

// Mean wall milliseconds of `frames` frames of `type`, after two warm-up frames.
double msPerFrame(ShaderType type, int frames, std::shared_ptr<Shader>& effect) {
    effect = makeEffect(type, "bench", nlohmann::json(0));
    if (!effect) return -1.0;
    auto input = plasmaFrame();
    auto output = halcyra::bench::blackFrame(kWidth, kHeight);
    float seconds = 3.0f;
    for (int i = 0; i < 2; ++i) {
        TimeParameters::instance().time->setValue(seconds);
        effect->shade(input, output);
    }
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        TimeParameters::instance().time->setValue(seconds += 1.0f / 60.0f);
        effect->shade(input, output);
        glFinish();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

double galaxyMs() {
    static double ms = [] {
        std::shared_ptr<Shader> galaxy;
        return msPerFrame(kGalaxy, 12, galaxy);
    }();
    return ms;
}

void writeFrame(ShaderType type, Shader& effect) {
    const char* folder = std::getenv("HALCYRA_BENCH_FRAMES");
    if (!folder) return;
    auto output = halcyra::bench::blackFrame(kWidth, kHeight);
    TimeParameters::instance().time->setValue(3.0f);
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
    const double reference = galaxyMs();
    double ms = 0;
    std::shared_ptr<Shader> effect;
    for (auto _ : state) ms = msPerFrame(type, 4, effect);
    if (ms < 0 || !effect) {
        state.SkipWithError("not made");
        return;
    }
    writeFrame(type, *effect);
    state.SetLabel(shaderTypeName(type));
    state.counters["ms"] = ms;
    state.counters["xGalaxy"] = ms / reference;
}

void everyType(benchmark::internal::Benchmark* b) {
    for (ShaderType type = 1; type <= 189; ++type)
        if (effectClassAvailable(type)) b->Arg(type);
}
BENCHMARK(BM_EffectAgainstGalaxy)->Apply(everyType)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
