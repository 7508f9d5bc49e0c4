// Cost of the text sources at 1280 x 720: one engine frame of a still text (drawn once, then kept),
// of a moving one (its stroked layer placed at a new whole pixel) and of a recoloured one (the same
// layer placed with new colours), outline off and on, in wall time finished with glFinish and in
// processor time of the whole process ("cpuMs": the software rasteriser's threads included); one
// frame of a scrolling text mid-pass and entering the frame (it moves every frame; at the edge the
// outline is searched again where its reads stop); and one font reload at 72 and at 400 points (what
// the settling time of a dragged size slider avoids doing every frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

#include "engine/core/LayoutStateService.h"
#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofUtils.h"
#include "engine/library/FontLibrary.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/AnimatedTextSources.h"

namespace {

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double cpuMsPerIteration(const benchmark::State& state, double cpuStart) {
    return (processCpuMs() - cpuStart) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

std::shared_ptr<ofAppBaseWindow> openGl() {
    ofGLFWWindowSettings settings;
    settings.setGLVersion(3, 3);
    auto window = ofCreateWindow(settings);
    ofSetDataPathRoot(HALCYRA_DATA_DIR);
    FontLibrary::instance().loadEditorFonts();
    LayoutStateService::getService()->setResolution(1280, 720);
    return window;
}

void BM_TextFrame(benchmark::State& state) {
    auto window = openGl();
    if (!window) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    auto source = std::make_shared<TextSource>("bench", "Text", std::make_shared<DisplayText>());
    source->displayText->text = "Halcyra live text 123";
    source->displayText->stroke->setBoolValue(state.range(0) != 0);
    source->setup();
    const int64_t change = state.range(1);  // 0 still, 1 moving, 2 recoloured
    int frame = 0;
    glFinish();
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        const float step = static_cast<float>(++frame % 100);
        if (change == 1) source->displayText->x->value = 0.1f + 0.001f * step;
        if (change == 2) source->displayText->color->setColor(1.0f, 1.0f - 0.005f * step, 1.0f, 1.0f);
        source->saveFrame();
        glFinish();
    }
    state.counters["cpuMs"] = cpuMsPerIteration(state, cpuStart);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextFrame)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"stroke", "change"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ScrollingTextFrame(benchmark::State& state) {
    auto window = openGl();
    if (!window) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    auto source = std::make_shared<ScrollingTextSource>("bench", "Scroll", std::make_shared<DisplayText>());
    source->displayText->text = "Halcyra live text 123";
    source->displayText->stroke->setBoolValue(state.range(0) != 0);
    source->setup();
    source->saveFrame();
    // Mid-pass (the whole text in the frame) or entering it across the left edge, moving on at
    // 100 pixels a second as in frames of 1/60 s, whatever the time a frame takes here.
    const float width = source->font.getStringBoundingBox("Halcyra live text 123", 0, 0).width;
    const float start = state.range(1) == 0 ? 640.0f + 0.5f * width : 0.5f * width;
    int frame = 0;
    glFinish();
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        source->scrollOffset = start + static_cast<float>(++frame % 120) * (100.0f / 60.0f);
        source->lastTime = ofGetElapsedTimef();
        source->saveFrame();
        glFinish();
    }
    state.counters["cpuMs"] = cpuMsPerIteration(state, cpuStart);
}
BENCHMARK(BM_ScrollingTextFrame)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"stroke", "entering"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FontReload(benchmark::State& state) {
    auto window = openGl();
    if (!window) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    const std::string path = FontLibrary::instance().editorFontPath("Roboto");
    ofTrueTypeFont font;
    for (auto _ : state) {
        font.load(path, static_cast<int>(state.range(0)));
        font.getStringBoundingBox("Halcyra live text 123", 0, 0);  // rasterises the glyphs shown
    }
}
BENCHMARK(BM_FontReload)->Arg(72)->Arg(400)->ArgName("points")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
