// The node editor on a large synthetic graph (the engine is not started: cards draw no live frames):
// the first build from a snapshot of 300 nodes and 400 connections, a rebuild with one node moved,
// a rebuild with nothing changed, and one paint of the whole canvas at 1920 x 1080 with all cards.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSurfaceFormat>
#include <QWindow>
#include <QTemporaryDir>

#include <memory>

#include "app/Theme.h"
#include "app/editor/NodeEditorView.h"
#include "bench/SmokeRun.h"

namespace {

struct Snapshot {
    QList<GraphNode> nodes;
    QList<GraphConnection> links;
};

// 100 sources, each feeding a chain of two effects; 100 more connections cross from chain to chain
// into second inputs.
Snapshot bigGraph() {
    Snapshot s;
    for (int i = 0; i < 300; ++i) {
        GraphNode node;
        node.id = QString("node-%1").arg(i);
        node.name = i < 100 ? QString("Plasma %1").arg(i) : QString("Effect %1").arg(i);
        node.isShader = i >= 100;
        node.type = i < 100 ? 4 : 172;
        node.inputCount = i >= 200 ? 2 : i >= 100 ? 1 : 0;
        node.pos = QPointF((i / 100) * 320, (i % 100) * 180);
        s.nodes.append(node);
    }
    auto link = [&](int from, int to, int slot) {
        GraphConnection c;
        c.id = QString("link-%1").arg(s.links.size());
        c.from = s.nodes[from].id;
        c.to = s.nodes[to].id;
        c.inputSlot = slot;
        s.links.append(c);
    };
    for (int i = 0; i < 100; ++i) {
        link(i, 100 + i, 0);
        link(100 + i, 200 + i, 0);
    }
    for (int i = 0; i < 100; ++i) link((i + 1) % 100, 200 + i, 1);
    for (int i = 0; i < 100; ++i) link(200 + i, 200 + (i + 7) % 100, 1);  // some share an input slot
    return s;
}

// Shows the view and waits until its window is on screen (a repaint before that draws nothing).
void showAndWait(NodeEditorView& view) {
    view.show();
    QElapsedTimer clock;
    clock.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
}

std::unique_ptr<NodeEditorView> newView() {
    auto view = std::make_unique<NodeEditorView>();
    view->resize(1920, 1080);
    return view;
}

void BM_FirstBuild(benchmark::State& state) {
    const Snapshot s = bigGraph();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = newView();
        state.ResumeTiming();
        view->applySnapshot(s.nodes, s.links);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

void BM_RebuildOneMoved(benchmark::State& state) {
    Snapshot s = bigGraph();
    auto view = newView();
    view->applySnapshot(s.nodes, s.links);
    int step = 0;
    for (auto _ : state) {
        s.nodes[150].pos = QPointF(400, (++step % 2) * 40);
        view->applySnapshot(s.nodes, s.links);
    }
}

void BM_RebuildUnchanged(benchmark::State& state) {
    const Snapshot s = bigGraph();
    auto view = newView();
    view->applySnapshot(s.nodes, s.links);
    for (auto _ : state) view->applySnapshot(s.nodes, s.links);
}

void BM_Paint1080p(benchmark::State& state) {
    const Snapshot s = bigGraph();
    auto view = newView();
    showAndWait(*view);
    view->applySnapshot(s.nodes, s.links);
    view->zoomToFit();
    QApplication::processEvents();
    for (auto _ : state) view->viewport()->repaint();
    state.counters["cards"] = double(view->cards().size());
}

// The same canvas with no cards: what the background and the dot grid cost alone.
void BM_PaintEmpty1080p(benchmark::State& state) {
    auto view = newView();
    showAndWait(*view);
    view->setTransform(QTransform::fromScale(0.2, 0.2));
    QApplication::processEvents();
    for (auto _ : state) view->viewport()->repaint();
}

}  // namespace

BENCHMARK(BM_PaintEmpty1080p)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(20));
BENCHMARK(BM_FirstBuild)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(5));
BENCHMARK(BM_RebuildOneMoved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint1080p)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(20));

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    static QTemporaryDir appData;
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    QApplication app(argc, argv);
    Theme::applyTheme(app, "default");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
