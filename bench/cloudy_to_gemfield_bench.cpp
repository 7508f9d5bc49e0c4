// Frame cost of every generator Cloudy Shapes to Gemfield at 1280 x 720, finished on the GPU
// (llvmpipe under Xvfb here; 40 ms is the ceiling), with Galaxy as the reference row; and the CPU
// step of the Flocking simulation for 500, 1,000 and 2,000 boids on the same canvas.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "bench/SmokeRun.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/effects/generators/FlockingShader.h"
#include "engine/effects/generators/GeneratorFactory.h"
#include "engine/graph/EffectFactory.h"
#include "engine/graph/Shader.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "bench/GeneratorBenchSupport.h"
#include "tests/effects/generators/SyntheticAudio.h"

namespace {

using halcyra::bench::blackFrame;
using halcyra::bench::ready;

void runFrames(benchmark::State& state, const std::shared_ptr<Shader>& effect, const std::string& label) {
    state.SetLabel(label);
    auto input = blackFrame(1280, 720);
    auto output = blackFrame(1280, 720);
    float seconds = 1.0f;
    for (auto _ : state) {
        TimeParameters::instance().time->setValue(seconds += 1.0f / 60.0f);
        output->begin();
        ofClear(0, 0, 0, 0);
        output->end();
        effect->shade(input, output);
        glFinish();
    }
}

void BM_GeneratorFrame(benchmark::State& state) {
    if (!ready()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    const auto type = static_cast<ShaderType>(state.range(0));
    auto effect = makeEffect(type, "bench", nlohmann::json(0));
    if (!effect) {
        state.SkipWithError("no such type");
        return;
    }
    runFrames(state, effect, shaderTypeName(type));
}
BENCHMARK(BM_GeneratorFrame)
    ->ArgName("type")
    ->Args({106})
    ->Args({135})
    ->Args({112})
    ->Args({122})
    ->Args({132})
    ->Args({83})
    ->Args({103})
    ->Args({44})
    ->Args({167})
    ->Args({42})
    ->Args({119})
    ->Args({88})
    ->Args({30})
    ->Args({111})
    ->Args({175})
    ->Args({147})
    ->Args({180})
    ->Args({98})
    ->Args({136})
    ->Args({139})
    ->Args({110})
    ->Args({104})
    ->Args({163})
    ->Args({26})
    ->Args({109})
    ->Args({46})
    ->Args({25})
    ->Args({79})
    ->Args({178})
    ->Args({19})  // Galaxy, the reference of the older generators
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(halcyra::bench::minTime(0.5));

// The empty generator, which has no ShaderType, made as generator index 11.
void BM_EmptyGeneratorFrame(benchmark::State& state) {
    if (!ready()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    runFrames(state, makeGenerator(11), "Select Shader");
}
BENCHMARK(BM_EmptyGeneratorFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(halcyra::bench::minTime(0.5));

// One simulation step (grid, steering, move) of n boids on 1280 x 720 with the default rules and
// the flock settled for 30 steps first.
void BM_FlockingStep(benchmark::State& state) {
    if (!ready()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    auto effect = std::static_pointer_cast<FlockingShader>(makeEffect(163, "bench", nlohmann::json(0)));
    FlockRules rules = effect->rules();
    rules.count = static_cast<int>(state.range(0));
    for (int i = 0; i < 30; ++i) effect->step(rules, 1280.0f, 720.0f);
    for (auto _ : state) effect->step(rules, 1280.0f, 720.0f);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FlockingStep)->ArgName("boids")->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
