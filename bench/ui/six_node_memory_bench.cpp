// Where the resident memory of a six-node show goes: the main window on the running engine with six
// generator nodes on the canvas (each card shows its live frame) and the browser's live previews.
// Counters (MB of resident memory, from /proc/self/smaps): rssWindow (window up, engine running),
// rssSixNodes (six nodes shown for a few seconds), and the six-node total split into heap (the C
// allocator: Mesa's llvmpipe textures and the engine's own buffers), anonymous maps (thread stacks,
// large allocations, llvmpipe's compiled shaders) and file-backed maps (code and data of the
// libraries: Qt, LLVM, FFmpeg, the engine). Needs an X server (Xvfb) and the data folder.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGraphicsScene>
#include <QtTest/QTest>

#include "app/MainWindow.h"
#include "app/editor/NodeEditorView.h"
#include "bench/SmokeRun.h"
#include "bench/ui/UiBenchSupport.h"

namespace {

struct Resident {
    double totalMB = 0, heapMB = 0, anonymousMB = 0, filesMB = 0;
};

// Sums the Rss lines of /proc/self/smaps by the kind of mapping they belong to.
Resident resident() {
    QFile smaps("/proc/self/smaps");
    Resident sum;
    if (!smaps.open(QIODevice::ReadOnly)) return sum;
    QString kind = "anonymous";
    for (const QByteArray& raw : smaps.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        if (!line.isEmpty() && line.at(0).isLetterOrNumber() && line.contains('-') && !line.contains(':' + QString(" "))) {
            const QStringList fields = line.simplified().split(' ');
            const QString name = fields.size() >= 6 ? fields.mid(5).join(' ') : QString();
            kind = name == "[heap]" ? "heap" : name.startsWith('/') ? "files" : "anonymous";
        } else if (line.startsWith("Rss:")) {
            const double mb = line.simplified().split(' ').value(1).toDouble() / 1024.0;
            sum.totalMB += mb;
            (kind == "heap" ? sum.heapMB : kind == "files" ? sum.filesMB : sum.anonymousMB) += mb;
        }
    }
    return sum;
}

void BM_SixNodeShowResident(benchmark::State& state) {
    for (auto _ : state) {
        MainWindow window(HALCYRA_DATA_DIR);
        window.resize(1440, 900);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("the window never showed");
        QTest::qWait(halcyra::bench::smokeOr(3000, 300));
        const Resident before = resident();
        EngineBridge& bridge = EngineBridge::instance();
        QStringList ids;
        for (int type : {12, 65, 103, 24, 6, 2}) ids << bridge.addShaderSource(type);
        QTest::qWait(halcyra::bench::smokeOr(6000, 600));
        const Resident after = resident();
        state.counters["rssWindow"] = before.totalMB;
        state.counters["rssSixNodes"] = after.totalMB;
        state.counters["heap"] = after.heapMB;
        state.counters["anonymous"] = after.anonymousMB;
        state.counters["files"] = after.filesMB;
        for (const QString& id : ids) bridge.removeConnectable(id);
    }
}
BENCHMARK(BM_SixNodeShowResident)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return halcyra::uibench::runWithEngine(argc, argv); }
