// The inspector's cost on the GUI thread for one node with many parameters: the 100 ms refresh that
// updates every row in place (it must stay well under a frame so a dragged slider never stutters) and
// the first build of the rows. Counter "parameters": the node's parameter count. Real time includes
// the waits for the engine thread; CPU time is the GUI thread's own work. Needs an X server (Xvfb)
// and the data folder.
#include <QtGui/qopenglcontext_platform.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "app/Theme.h"
#include "app/inspector/InspectorPanel.h"
#include "bench/SmokeRun.h"
#include "bench/ui/UiBenchSupport.h"
#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

namespace {

using halcyra::uibench::manyParameterNode;

void BM_InspectorRefresh(benchmark::State& state) {
    InspectorPanel panel;
    halcyra::uibench::inspectWithoutPoll(panel, manyParameterNode(), 200);
    const int builds = panel.rowBuilds();
    for (auto _ : state) panel.refresh();
    if (panel.rowBuilds() != builds) state.SkipWithError("a refresh rebuilt the rows");
    state.counters["parameters"] = double(EngineBridge::instance().parameters(manyParameterNode()).size());
    state.counters["rows"] = double(panel.rows().size());
}
BENCHMARK(BM_InspectorRefresh)->Unit(benchmark::kMillisecond)->MinTime(halcyra::bench::minTime(2.0));

void BM_InspectorFirstBuild(benchmark::State& state) {
    InspectorPanel panel;
    const QList<ParameterInfo> parameters = EngineBridge::instance().parameters(manyParameterNode());
    halcyra::uibench::inspectWithoutPoll(panel, manyParameterNode(), 0);
    for (auto _ : state) panel.buildParameterRows(parameters);  // includes the refresh that ends it
    state.counters["parameters"] = double(parameters.size());
}
BENCHMARK(BM_InspectorFirstBuild)->Unit(benchmark::kMillisecond)->MinTime(halcyra::bench::minTime(2.0));

}  // namespace

int main(int argc, char** argv) {
    halcyra::uitest::useSharedCoreProfile();
    static QTemporaryDir appData;
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    Theme::applyTheme(app, "midnight");
    auto* glx = QOpenGLContext::globalShareContext()->nativeInterface<QNativeInterface::QGLXContext>();
    if (!glx || !EngineBridge::instance().start(reinterpret_cast<uint64_t>(glx->nativeContext()), HALCYRA_DATA_DIR))
        return 1;
    // The smallest output keeps the software renderer's frames short: every parameter read waits for
    // the engine thread's task queue, so the wall time of a refresh includes up to a frame per read.
    EngineBridge::instance().setResolution(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    EngineBridge::instance().stop();
    return 0;
}
