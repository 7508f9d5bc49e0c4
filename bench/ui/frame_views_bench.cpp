// Live frames on screen: one stage widget and two output windows, each showing its own node, while
// the engine publishes. Per view: frames presented per second, paints that showed the same frame
// again, frames the engine published that the view never showed, frames older than the one before
// (must be 0); and the GUI thread's CPU time per presented frame. Argument: the output size preset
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

        StageWidget* views[] = {&stage, first.stage(), second.stage()};
        uint64_t shown[3], repeated[3], skipped[3];
        for (int i = 0; i < 3; ++i) {
            shown[i] = views[i]->shownFrames();
            repeated[i] = views[i]->repeatedFrames();
            skipped[i] = views[i]->skippedFrames();
        }
        const double cpuBefore = halcyra::uibench::threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(halcyra::bench::smokeOr(10000, 500));
        const double seconds = clock.elapsed() / 1000.0;
        const double cpuMs = halcyra::uibench::threadCpuMs() - cpuBefore;

        const char* names[] = {"stage", "window1", "window2"};
        uint64_t presented = 0, older = 0;
        for (int i = 0; i < 3; ++i) {
            const uint64_t count = views[i]->shownFrames() - shown[i];
            presented += count;
            older += views[i]->olderFrames();
            state.counters[std::string(names[i]) + "_fps"] = double(count) / seconds;
            state.counters[std::string(names[i]) + "_repeats"] = double(views[i]->repeatedFrames() - repeated[i]);
            state.counters[std::string(names[i]) + "_skipped"] = double(views[i]->skippedFrames() - skipped[i]);
        }
        state.counters["engine_fps"] = bridge.engineFps();
        state.counters["older_frames"] = double(older);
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
