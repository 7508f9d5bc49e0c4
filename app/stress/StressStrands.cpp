// Persistence scenarios of the stress harness: user strands saved, loaded, renamed and deleted at
// random; a workspace saved, cleared and loaded back with its node count checked and its load timed;
// and the time an immediate save of the configuration takes with thirty nodes in the graph.
// Only strands named "stress-..." are ever touched, so the user's own strands are safe.
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>

#include "app/editor/NodeEditorView.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

namespace {

const QString kStrandPrefix = "stress-";

// The harness's own strands, in catalogue order.
QList<StrandInfo> stressStrands() {
    QList<StrandInfo> own;
    for (const StrandInfo& strand : EngineBridge::instance().strands())
        if (strand.name.startsWith(kStrandPrefix)) own << strand;
    return own;
}

}  // namespace

void StressTest::strands(int cycles) {
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule(
            [this] {
                const auto [source, effect] = addSourceWithEffect();
                const QString node = effect.isEmpty() ? source : effect;
                ++strandCounter;
                const QString name = QString("stress-%1").arg(strandCounter);
                EngineBridge& bridge = EngineBridge::instance();
                bridge.saveStrand(node, QDir(bridge.strandsFolder()).filePath(name + ".json"), name, QString());
            },
            60);
        schedule(
            [this] {
                for (const StrandInfo& strand : stressStrands())
                    if (draw() & 1u) editor()->loadStrand(strand.id, nullptr);
            },
            150);
        schedule(
            [this] {
                EngineBridge& bridge = EngineBridge::instance();
                for (const StrandInfo& strand : stressStrands()) {
                    if (draw() % 3 == 0)
                        bridge.renameStrand(strand.id, strand.name + "-r");
                    else if (draw() & 1u)
                        bridge.deleteStrand(strand.id);
                }
                if (draw() & 1u) bridge.clearGraph();
            },
            60);
    }
    schedule(
        [] {
            for (const StrandInfo& strand : stressStrands()) EngineBridge::instance().deleteStrand(strand.id);
        },
        15);
}

void StressTest::workspace(int cycles) {
    const QString path = QDir(workDir).filePath("ws.json");
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule(
            [this, path] {
                addSourceWithEffect();
                addSourceWithEffect();
                savedNodeCount = int(EngineBridge::instance().graphNodes().size());
                EngineBridge::instance().saveWorkspace(path, "stress");
            },
            60);
        schedule([] { EngineBridge::instance().clearGraph(); }, 60);
        schedule(
            [this, path] {
                QElapsedTimer clock;
                clock.start();
                if (!EngineBridge::instance().loadWorkspace(path)) fail("loadWorkspace returned false");
                const int loaded = int(EngineBridge::instance().graphNodes().size());
                log(QString("[stress] workspace: loaded %1 nodes in %2 ms").arg(loaded).arg(clock.elapsed()));
                if (loaded != savedNodeCount)
                    fail(QString("workspace saved %1 nodes, loaded %2").arg(savedNodeCount).arg(loaded));
            },
            150);
    }
}

void StressTest::saveTiming(int cycles) {
    schedule([] { EngineBridge::instance().clearGraph(); }, 15);
    // Thirty nodes; fewer in a short run (HALCYRA_STRESS_CYCLES below 15), since on the software
    // renderer every pair added to a live graph that size takes longer than the last.
    for (int pair = 0; pair < std::min(cycles, 15); ++pair) schedule([this] { addSourceWithEffect(); }, 100);
    for (int save = 0; save < 3; ++save) {
        schedule(
            [this] {
                QElapsedTimer clock;
                clock.start();
                hlc_save_default_config();
                const int nodes = int(EngineBridge::instance().graphNodes().size());
                log(QString("[stress] savetiming: %1 nodes, save %2 ms").arg(nodes).arg(clock.elapsed()));
            },
            1000);
    }
}
