// Live frames on screen: one stage widget and two output windows, each showing its own node, while
// the engine publishes. Per view: frames presented per second and frames the engine published that
// the view never showed; for the stage widget also paints that showed the same frame again and frames
// older than the one before (must be 0); and the GUI thread's CPU time per stage frame (the output
// windows present on their own thread). Argument: the output size preset
// (0 = 240p, 3 = 720p). Needs an X server (Xvfb) and the data folder.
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
#include "app/views/OutputSurface.h"
#include "app/views/PreviewWindow.h"
#include "app/views/StageWidget.h"
#include "bench/SmokeRun.h"
#include "bridge/EngineBridge.h"
#include "bench/ui/UiBenchSupport.h"

namespace {

QString filtered(EngineBridge& bridge, int type, const QString& upstream, float amount) {
    const QString id = bridge.addShader(type, upstream);
    for (const ParameterInfo& parameter : bridge.parameters(id))
        if (parameter.name == "Amount") bridge.setParameterValue(parameter.paramId, amount);
    return id;
}

void BM_StageAndTwoOutputWindows(benchmark::State& state) {
    EngineBridge& bridge = EngineBridge::instance();
    // A smoke run keeps the smallest size: it only walks the path.
    bridge.setResolution(int(halcyra::bench::smokeOr<int64_t>(state.range(0), 0)));
    QTest::qWait(500);
    const QString plasma = bridge.addShaderSource(12);
    const QString lighter = filtered(bridge, 172, plasma, 0.3f);
    const QString darker = filtered(bridge, 173, plasma, 0.3f);

    for (auto _ : state) {
        StageWidget stage(nullptr, StageMonitor);
        stage.resize(640, 360);
        stage.setSource(plasma);
        stage.show();
        PreviewWindow first(lighter, "Lighter", {});
        PreviewWindow second(darker, "Darker", {});
        first.resize(480, 270);
        second.resize(480, 270);
        first.show();
        second.show();
        QTest::qWait(halcyra::bench::smokeOr(1500, 300));  // first frames, shader compiles

        OutputSurface* windows[] = {first.stage(), second.stage()};
        const uint64_t stageShown = stage.shownFrames();
        const uint64_t stageRepeated = stage.repeatedFrames();
        const uint64_t stageSkipped = stage.skippedFrames();
        uint64_t shown[2], skipped[2];
        for (int i = 0; i < 2; ++i) {
            shown[i] = windows[i]->shownFrames();
            skipped[i] = windows[i]->skippedFrames();
        }
        const double cpuBefore = halcyra::uibench::threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(halcyra::bench::smokeOr(10000, 500));
        const double seconds = clock.elapsed() / 1000.0;
        const double cpuMs = halcyra::uibench::threadCpuMs() - cpuBefore;

        const uint64_t presented = stage.shownFrames() - stageShown;
        state.counters["stage_fps"] = double(presented) / seconds;
        state.counters["stage_repeats"] = double(stage.repeatedFrames() - stageRepeated);
        state.counters["stage_skipped"] = double(stage.skippedFrames() - stageSkipped);
        for (int i = 0; i < 2; ++i) {
            const std::string name = "window" + std::to_string(i + 1);
            state.counters[name + "_fps"] = double(windows[i]->shownFrames() - shown[i]) / seconds;
            state.counters[name + "_skipped"] = double(windows[i]->skippedFrames() - skipped[i]);
        }
        state.counters["engine_fps"] = bridge.engineFps();
        state.counters["older_frames"] = double(stage.olderFrames());
        state.counters["gui_cpu_ms_per_frame"] = presented ? cpuMs / double(presented) : 0.0;
        state.counters["gui_cpu_percent"] = cpuMs / (seconds * 10.0);
    }
    bridge.clearGraph();
}
BENCHMARK(BM_StageAndTwoOutputWindows)->Arg(0)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return halcyra::uibench::runWithEngine(argc, argv);
}
