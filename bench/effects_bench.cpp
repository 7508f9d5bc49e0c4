// Cost of one 1280 x 720 frame of a generator and a filter: Galaxy rendered into a canvas, then HSB
// over it, finished on the GPU. On llvmpipe the ceiling is 40 ms per frame.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/graph/EffectFactory.h"
#include "engine/graph/Shader.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"

namespace {

// Cleared to opaque black because freshly allocated texture storage may hold undefined pixels. A
// GL context must already be current.
std::shared_ptr<ofFbo> blackFrame(int width, int height) {
    auto fbo = std::make_shared<ofFbo>();
    fbo->allocate(width, height, GL_RGBA);
    fbo->begin();
    ofClear(0, 0, 0, 255);
    fbo->end();
    return fbo;
}

void BM_GalaxyThroughHsb(benchmark::State& state) {
    ofGLFWWindowSettings settings;
    settings.setGLVersion(3, 3);
    // Comes before the effects and frames, since their GL objects need this window's context.
    auto window = ofCreateWindow(settings);
    if (!window) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    ofSetDataPathRoot(HALCYRA_DATA_DIR);
    auto galaxy = makeEffect(19, "galaxy", nlohmann::json(0));
    auto hsb = makeEffect(1, "hsb", nlohmann::json::parse(R"({"param": {"Hue": 0.25}, "osc": {}})"));
    // The null tests come first, so short-circuiting keeps a missing effect from being
    // dereferenced.
    if (!galaxy || !hsb || !galaxy->program->isLoaded() || !hsb->program->isLoaded()) {
        state.SkipWithError("programs did not load");
        return;
    }
    const int width = 1280;
    const int height = 720;
    auto input = blackFrame(width, height);
    auto generated = blackFrame(width, height);
    auto filtered = blackFrame(width, height);
    float seconds = 0.0f;
    for (auto _ : state) {
        // Time moves on before drawing: the first frame is at 1/60 s, the 60th at about 1 s, and
        // both effects see the same value.
        TimeParameters::instance().time->setValue(seconds += 1.0f / 60.0f);
        galaxy->shade(input, generated);
        hsb->shade(generated, filtered);
        // GL calls may return before drawing ends; without this wait an iteration could time mere
        // submission.
        glFinish();
    }
    // kIsRate divides the iterations by elapsed time, here wall time through UseRealTime: 40 ms a
    // frame reads as 25.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GalaxyThroughHsb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
