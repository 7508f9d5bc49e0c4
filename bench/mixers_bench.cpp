// Cost of one 1280 x 720 frame of each mixer, transform and motion effect with two Plasma inputs,
// finished on the GPU (glFinish inside the timed loop), and of a Blend of eight layers. On llvmpipe
// the ceiling is 40 ms per frame.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/graph/EffectFactory.h"
#include "engine/graph/Shader.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

const std::vector<ShaderType> kMixerTypes = {80, 11, 151, 53, 77, 156, 74, 78, 6, 75, 58, 59, 92};
// The keyers and masks, Feedback, Switcher, Scrapbook, ColorSwap and Sliding Frame.
const std::vector<ShaderType> kKeyAndMemoryTypes = {40, 63, 41, 45, 181, 182, 7, 76, 162, 71, 52};

std::shared_ptr<ofFbo> blackFrame() {
    auto fbo = std::make_shared<ofFbo>();
    fbo->allocate(kWidth, kHeight, GL_RGBA);
    fbo->begin();
    ofClear(0, 0, 0, 255);
    fbo->end();
    return fbo;
}

bool openContext() {
    static std::shared_ptr<ofAppBaseWindow> window = [] {
        ofGLFWWindowSettings settings;
        settings.setGLVersion(3, 3);
        return ofCreateWindow(settings);
    }();
    if (window) ofSetDataPathRoot(HALCYRA_DATA_DIR);
    return window != nullptr;
}

// `layers` inputs at slots 1 .. layers besides the main one (slot 0), each a Plasma frame.
void BM_Mixer(benchmark::State& state, ShaderType type, int layers) {
    if (!openContext()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    auto plasma = makeEffect(24, "plasma", nlohmann::json(0));
    auto effect = makeEffect(type, "mixer", nlohmann::json(0));
    if (!plasma || !effect) {
        state.SkipWithError("effects missing");
        return;
    }
    auto black = blackFrame();
    std::vector<std::shared_ptr<Shader>> nodes;
    TimeParameters::instance().time->setValue(1.5f);
    for (int slot = 0; slot <= layers; ++slot) {
        auto node = makeEffect(92, "frame" + std::to_string(slot), nlohmann::json(0));
        node->canvas = blackFrame();
        TimeParameters::instance().time->setValue(1.5f + static_cast<float>(slot));
        plasma->shade(black, node->canvas);
        effect->inputs[slot] = std::make_shared<Connection>(node, effect, ConnectionType_Shader, 0, slot);
        nodes.push_back(node);
    }
    auto picture = nodes.front()->canvas;
    auto canvas = blackFrame();
    effect->shade(picture, canvas);
    glFinish();
    for (auto _ : state) {
        canvas->begin();
        ofClear(0, 0, 0, 0);
        canvas->end();
        effect->shade(picture, canvas);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    effect->inputs.clear();
}

const bool registered = [] {
    for (ShaderType type : kMixerTypes) {
        const std::string name = "BM_Mixer/" + std::to_string(type) + " " + shaderTypeName(type);
        benchmark::RegisterBenchmark(name.c_str(), BM_Mixer, type, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    for (ShaderType type : kKeyAndMemoryTypes) {
        const std::string name = "BM_Mixer/" + std::to_string(type) + " " + shaderTypeName(type);
        benchmark::RegisterBenchmark(name.c_str(), BM_Mixer, type, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_Mixer/80 Blend of eight layers", BM_Mixer, ShaderType(80), 8)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

}  // namespace
