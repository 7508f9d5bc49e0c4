// CPU cost on the engine thread of publishing shared outputs: one GPU blit and a fence each.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "engine/sources/IOSurfaceTextureManager.h"
#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofFbo.h"

namespace {
void publishOutputs(benchmark::State& state) {
    ofGLFWWindowSettings settings;
    auto window = ofCreateWindow(settings);
    if (!window) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    const int outputs = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1)), height = width * 9 / 16;
    auto& manager = IOSurfaceTextureManager::instance();
    std::vector<ofFbo> frames(outputs);
    std::vector<std::string> ids;
    for (int i = 0; i < outputs; ++i) {
        frames[i].allocate(width, height, GL_RGBA);
        ids.push_back("bench:" + std::to_string(i));
        manager.registerEntry(ids.back());
    }
    for (auto _ : state) {
        for (int i = 0; i < outputs; ++i)
            manager.publishTexture(ids[i], frames[i].getId(), frames[i].getWidth(), frames[i].getHeight());
    }
    glFinish();
    for (const auto& id : ids) manager.unregisterEntry(id);
    manager.publishAll();
    manager.publishAll();
}
}  // namespace

// CPU time is what the engine thread spends. On a software rasterizer it includes the driver's
// share of the copies themselves; the 64-pixel case shows the bookkeeping alone.
BENCHMARK(publishOutputs)->Args({4, 1920})->Args({4, 64})->Unit(benchmark::kMicrosecond);
