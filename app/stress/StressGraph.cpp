// Graph editing scenarios of the stress harness: random but reproducible chains, swaps, connections,
// undo and redo, copy and paste, parameter values and oscillators. Only "swapall" checks anything;
// the rest shows in the memory lines.
#include "app/editor/NodeEditorView.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"

// Edits the node graph at random by queuing small steps with schedule(), so each lambda runs later
// and has to look up the graph as it is then. Choices come from draw(), and because a run must be
// repeatable, the order and number of draws matter: adding, dropping or reordering one changes
// what follows. Node ids are passed along as strings, and an empty id means that adding or
// replacing failed. Scenarios that walk through a catalogue or keep one node under replacement
// carry that node from step to step in swapTarget.
void StressTest::churn(int cycles) {
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule(
            [this] {
                QString last = addRandomSource();
                const quint32 count = draw() % 3 + 1;
                // Builds a chain of one to three effects, each fed by the one before; a draw of 5
                // gives 5 % 3 + 1 = 3. Without a source nothing is added.
                for (quint32 i = 0; i < count && !last.isEmpty(); ++i) {
                    const QString id = editor()->addShader(randomEffectType(), false, last, nullptr);
                    // An effect that could not be added leaves last alone, so the next one
                    // attaches to the last node that exists.
                    if (!id.isEmpty()) last = id;
                }
                if (!last.isEmpty()) editor()->selectNode(last);
            },
            40);
        schedule([] {}, 120);
        schedule(
            [this] {
                const QStringList ids = nodeIds();
                // The lowest bit decides between removing nodes one by one and clearing the graph
                // in one call, so both ways of emptying it are exercised.
                if (draw() & 1u) {
                    for (const QString& id : ids) EngineBridge::instance().removeConnectable(id);
                } else {
                    EngineBridge::instance().clearGraph();
                }
            },
            15);
    }
}

void StressTest::swap(int cycles) {
    schedule([this] { editor()->addShader(firstEffectType(), false, addRandomSource(), nullptr); }, 15);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule(
            [this] {
                EngineBridge& bridge = EngineBridge::instance();
                const QList<GraphNode> nodes = bridge.graphNodes();
                // Also guards the modulo below, which would divide by zero on an empty graph.
                if (nodes.isEmpty()) return;
                const GraphNode node = nodes[int(draw() % quint32(nodes.size()))];
                // The replacement comes from the catalogue of the node's own kind, so a source
                // stays a source and an effect an effect. An effect listed in several categories
                // is picked more often, and the node's present type can come up again.
                const QList<CatalogItem> catalog = node.isShader ? bridge.shaderCatalog() : bridge.sourceCatalog();
                if (catalog.isEmpty()) return;
                const CatalogItem& entry = catalog[int(draw() % quint32(catalog.size()))];
                const QString id = bridge.replaceConnectable(node.id, entry.type, !node.isShader);
                if (!id.isEmpty()) editor()->selectNode(id);
            },
            80);
    }
}

void StressTest::swapAll() {
    // The number of steps follows the catalogues as they are now.
    const QList<CatalogItem> effects = EngineBridge::instance().shaderCatalog();
    const QList<CatalogItem> sources = EngineBridge::instance().sourceCatalog();
    schedule(
        [this] { swapTarget = editor()->addShader(firstEffectType(), false, addRandomSource(), nullptr); },
        15);
    // Replaces swapTarget and follows the id it gets back. On failure the old id stays, so the
    // next entry is still tried on the last good node. The name is logged before the call, which
    // shows which entry was under way.
    const auto replaceWith = [this](const CatalogItem& entry, bool asSource) {
        log(QString("[stress] swapall: %1 -> %2").arg(asSource ? "source" : "effect", entry.name));
        const QString id = EngineBridge::instance().replaceConnectable(swapTarget, entry.type, asSource);
        if (id.isEmpty())
            fail(QString("swapall: replacing with %1 failed").arg(entry.name));
        else
            swapTarget = id;
        editor()->selectNode(swapTarget);
    };
    // Each step copies its entry, because the loop's reference is gone by the time the step runs.
    for (const CatalogItem& entry : effects) schedule([replaceWith, entry] { replaceWith(entry, false); }, 120);
    // The second half needs a source as swapTarget, while the first half leaves an effect there,
    // so the graph is rebuilt in between.
    schedule(
        [this] {
            EngineBridge::instance().clearGraph();
            swapTarget = addRandomSource();
        },
        100);
    for (const CatalogItem& entry : sources) schedule([replaceWith, entry] { replaceWith(entry, true); }, 120);
}

void StressTest::connect(int cycles) {
    schedule(
        [this] {
            for (int i = 0; i < 3; ++i) addRandomSource();
            // The empty input id adds these effects unconnected, leaving the links to the steps
            // below.
            for (int i = 0; i < 4; ++i) editor()->addShader(randomEffectType(), false, QString(), nullptr);
        },
        15);
    // Three edits per cycle: 10 cycles make 30 steps.
    for (int step = 0; step < 3 * cycles; ++step) {
        schedule(
            [this] {
                EngineBridge& bridge = EngineBridge::instance();
                const QStringList ids = nodeIds();
                switch (draw() & 3u) {
                    case 0: {
                        // Named locals fix the order of the draws; inside the call's argument list
                        // C++ would leave it open. d % 3 gives 0 to 2 and c % 4 gives 0 to 3,
                        // whether or not the chosen nodes have that many, and start and end may be
                        // the same node.
                        const quint32 c = draw();
                        const quint32 d = draw();
                        const QString end = randomIdOf(ids);
                        const QString start = randomIdOf(ids);
                        bridge.makeConnection(start, end, int(d % 3), int(c % 4));
                        break;
                    }
                    case 1: {
                        const QString to = randomIdOf(ids);
                        const QString from = randomIdOf(ids);
                        bridge.createBlendBetween(from, to);
                        break;
                    }
                    case 2: {
                        const QList<GraphConnection> links = bridge.connections();
                        // The graph may have no links left, and then the modulo would divide by
                        // zero; such a step does nothing.
                        if (!links.isEmpty()) bridge.removeConnection(links[int(draw() % quint32(links.size()))].id);
                        break;
                    }
                    default: {
                        // Drawn before randomIdOf() is called, for the same fixed order; an odd
                        // value enables the node, an even one disables it.
                        const quint32 e = draw();
                        bridge.setConnectableEnabled(randomIdOf(ids), (e & 1u) != 0);
                        break;
                    }
                }
            },
            30);
    }
}

void StressTest::undo(int cycles) {
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule(
            [this] {
                const QString src = addRandomSource();
                const QString fx = editor()->addShader(randomEffectType(), false, src, nullptr);
                randomizeParameters(fx);
                // Half of the cycles take the source away from under its effect, so the undo step
                // also meets a removal.
                if (draw() & 1u) EngineBridge::instance().removeConnectable(src);
            },
            40);
        schedule(
            [this] {
                EngineBridge& bridge = EngineBridge::instance();
                // One to eight undos, whatever the number of edits just made. The graph isn't
                // cleared between cycles, so they can reach back into earlier ones.
                const quint32 undos = draw() % 8 + 1;
                for (quint32 i = 0; i < undos; ++i) bridge.undo();
                // The limit is drawn again at every check, so the number of draws varies too.
                // Limits of 5, 3 and 2 give two redos: 0 < 5 and 1 < 3 pass, 2 < 2 ends the loop.
                // Seven is the most possible.
                for (quint32 redone = 0; redone < draw() % 8; ++redone) bridge.redo();
            },
            60);
    }
}

void StressTest::copyPaste(int cycles) {
    schedule([this] { editor()->addShader(randomEffectType(), false, addRandomSource(), nullptr); }, 15);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule(
            [this] {
                EngineBridge& bridge = EngineBridge::instance();
                QStringList ids = nodeIds();
                // Pasting keeps adding nodes, so the graph is started again above 40. The ids are
                // then read anew, since the old list names nodes that were cleared.
                if (ids.size() > 40) {
                    bridge.clearGraph();
                    addRandomSource();
                    ids = nodeIds();
                }
                // Takes the first one to three ids; mid() stops at the end of the list, so a graph
                // of one node copies just that one.
                bridge.copyConnectables(ids.mid(0, int(draw() % 3 + 1)));
                bridge.pasteConnectables();
            },
            50);
    }
}

void StressTest::parameters(int cycles) {
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule(
            [this] {
                EngineBridge& bridge = EngineBridge::instance();
                const QString src = addRandomSource();
                const QString fx = editor()->addShader(randomEffectType(), false, src, nullptr);
                for (const QString& id : {src, fx}) {
                    randomizeParameters(id);
                    for (const ParameterInfo& parameter : bridge.parameters(id)) {
                        // A draw is used up only for parameters that have an oscillator, because
                        // the test stops early for the others. About one in three of them gets it
                        // switched on, at a frequency from 0 to 3.99.
                        if (!parameter.hasOscillator || draw() % 3 != 0) continue;
                        bridge.setOscillatorEnabled(parameter.paramId, true);
                        bridge.setOscillatorFrequency(parameter.paramId, float(draw() % 400) / 100.0f);
                    }
                }
                editor()->selectNode(fx);
            },
            60);
        // An empty step that leaves the selected effect and its oscillators some time to run
        // before the graph is cleared.
        schedule([] {}, 150);
        schedule([] { EngineBridge::instance().clearGraph(); }, 40);
    }
}
