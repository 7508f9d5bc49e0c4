// Stage mode's cost: eight channel strips (four sources, each into a filter) with their 100 ms previews
// and the monitor, over the running engine. Two phases of 10 s each: the graph with no view showing it,
// then the stage view shown. Reported per phase: the engine's frame rate and mean frame period, the GUI
// thread's CPU time per second; with the stage shown also the strips' preview frames per second each
// and the monitor's. Argument: the output size preset (0 = 240p, 3 = 720p). Needs an X server (Xvfb)
// and the data folder.
#include <QtGui/qopenglcontext_platform.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "app/Prefs.h"
#include "app/Theme.h"
#include "app/stage/ChannelStrip.h"
#include "app/stage/StageView.h"
#include "app/views/StageWidget.h"
#include "bench/SmokeRun.h"
#include "bridge/EngineBridge.h"
#include "bench/ui/UiBenchSupport.h"

namespace {

const int kPhaseMs = halcyra::bench::smokeOr(10000, 1000);

struct Phase {
    double engineFps = 0;
    double guiCpuMsPerSecond = 0;
};

// Engine rate sampled once a second (it is measured over whole seconds) and the GUI thread's CPU time.
Phase measure(EngineBridge& bridge) {
    const double cpuBefore = halcyra::uibench::threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    double fpsSum = 0;
    int samples = 0;
    while (clock.elapsed() < kPhaseMs) {
        QTest::qWait(1000);
        fpsSum += bridge.engineFps();
        ++samples;
    }
    const double seconds = clock.elapsed() / 1000.0;
    return {fpsSum / samples, (halcyra::uibench::threadCpuMs() - cpuBefore) / seconds};
}

void BM_EightStripsOnStage(benchmark::State& state) {
    EngineBridge& bridge = EngineBridge::instance();
    // A smoke run keeps the smallest size: it only walks the path.
    bridge.setResolution(int(halcyra::bench::smokeOr<int64_t>(state.range(0), 0)));
    QTest::qWait(500);
    const int filters[] = {172, 173, 172, 173};
    for (int filter : filters) bridge.addShader(filter, bridge.addShaderSource(12));

    for (auto _ : state) {
        QTest::qWait(halcyra::bench::smokeOr(1500, 300));  // first frames, shader compiles
        const Phase without = measure(bridge);

        StageView stage(nullptr);
        stage.resize(1400, 900);
        stage.show();
        QTest::qWait(halcyra::bench::smokeOr(1500, 300));
        QList<StageWidget*> previews;
        for (ChannelStrip* strip : stage.stripMap()) previews.append(strip->preview());
        uint64_t stripFramesBefore = 0;
        for (StageWidget* preview : previews) stripFramesBefore += preview->shownFrames();
        const uint64_t monitorBefore = stage.monitor()->shownFrames();
        const Phase with = measure(bridge);
        uint64_t stripFrames = 0;
        for (StageWidget* preview : previews) stripFrames += preview->shownFrames();
        const double seconds = kPhaseMs / 1000.0;

        QElapsedTimer refreshClock;
        refreshClock.start();
        for (int i = 0; i < 10; ++i) stage.refresh();
        state.counters["refresh_ms"] = refreshClock.elapsed() / 10.0;
        state.counters["strips"] = double(previews.size());
        state.counters["engine_fps_without"] = without.engineFps;
        state.counters["engine_fps_stage"] = with.engineFps;
        state.counters["engine_ms_without"] = without.engineFps > 0 ? 1000.0 / without.engineFps : 0.0;
        state.counters["engine_ms_stage"] = with.engineFps > 0 ? 1000.0 / with.engineFps : 0.0;
        state.counters["gui_cpu_ms_per_s_without"] = without.guiCpuMsPerSecond;
        state.counters["gui_cpu_ms_per_s_stage"] = with.guiCpuMsPerSecond;
        state.counters["strip_fps_each"] =
            previews.isEmpty() ? 0.0 : double(stripFrames - stripFramesBefore) / seconds / previews.size();
        state.counters["monitor_fps"] = double(stage.monitor()->shownFrames() - monitorBefore) / seconds;
    }
    bridge.clearGraph();
}
BENCHMARK(BM_EightStripsOnStage)->Arg(0)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return halcyra::uibench::runWithEngine(argc, argv);
}
