// What live catalogue previews cost a frame step at 1280 x 720: the render spans of one step
// (sources, graph, previews, publishing) over a show of a Plasma source through HSB and Blur, with
// no previews and with the 24 a tile grid may want. The GPU's share is in the figure (glFinish): on
// the software renderer it runs on the same processor.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/halcyra_engine.h"
#include "engine/core/IOSurfaceTextureManager.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/sources/VideoSourceService.h"

namespace {

std::string take(char* text) {
    std::string value = text ? text : "";
    std::free(text);
    return value;
}

bool engineReady() {
    static const bool ok = [] {
        hlc_set_data_path(HALCYRA_DATA_DIR);
        if (!hlc_engine_init()) return false;
        hlc_set_resolution(3);  // 1280 x 720
        const std::string plasma = take(hlc_add_shader_video_source(12));
        const std::string hsb = take(hlc_add_shader(1));
        const std::string blur = take(hlc_add_shader(101));
        std::free(hlc_make_connection(plasma.c_str(), hsb.c_str(), 1, 0, 0));
        std::free(hlc_make_connection(hsb.c_str(), blur.c_str(), 0, 0, 0));
        hlc_start_sharing_frames(blur.c_str());
        return true;
    }();
    return ok;
}

void frameStep() {
    VideoSourceService::getService()->update();
    ShaderChainerService::getService()->processFrame();
    tickPreviews();
    IOSurfaceTextureManager::instance().publishAll();
    glFinish();
}

void frameStepWithPreviews(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    // The first effects and generator scenes of the catalogue, as a screenful of tiles asks for them.
    const int wanted = static_cast<int>(state.range(0));
    int count = 0;
    HLCCatalogEntry* effects = hlc_get_shader_types(0, &count);
    for (int i = 0; i < count && i < wanted / 2; ++i) std::free(hlc_create_preview(effects[i].type, false));
    hlc_free_shader_types(effects, count);
    HLCCatalogEntry* scenes = hlc_get_source_shader_types(&count);
    for (int i = 0; i < count && i < wanted - wanted / 2; ++i) std::free(hlc_create_preview(scenes[i].type, true));
    hlc_free_shader_types(scenes, count);
    for (int i = 0; i < 5; ++i) frameStep();  // programs loaded, frame buffers warm
    for (auto _ : state) frameStep();
    state.counters["previews"] = wanted;
    hlc_destroy_all_previews();
}

}  // namespace

// Milliseconds per frame step; 16.7 ms holds 60 frames per second. Every preview is rendered once
// per step, so their refresh rate is the engine's frame rate.
BENCHMARK(frameStepWithPreviews)->Arg(0)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
