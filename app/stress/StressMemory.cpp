// Whole-program scenarios of the stress harness: what a graph of many nodes costs and whether the
// memory comes back once the undo history lets go of it; a blocked engine thread that the watchdog
// must report with the engine's stack; and every effect type behind a Plasma generator, listing the
// effects whose frame stays empty.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <memory>

#include "app/editor/NodeEditorView.h"
#include "app/stress/StallReport.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

// Puts the whole program into a known state, gives it time to settle and then reads the result
// from outside: memory lines, the engine's log or pixels of a node's frame. The work is queued
// with schedule(), so the order of the calls is the order of the run, and a measuring step relies
// on the one queued before it. Values that several steps need are copied into the lambdas or held
// in a shared state object. Some scenarios only log what they found, while others also report a
// failure.
void StressTest::memory(int cycles) {
    schedule(
        [this, cycles] {
            // Here cycles is the number of pairs alive at once, not a number of repetitions.
            for (int pair = 0; pair < cycles; ++pair) addSourceWithEffect();
        },
        100);
    schedule([this, cycles] { logMemory(QString("memory: %1 pairs live").arg(cycles)); }, 2000);
    schedule([] { EngineBridge::instance().clearGraph(); }, 15);
    schedule([this] { logMemory("memory: cleared, held by undo"); }, 2000);
    // More commands than the undo history keeps, so the one holding the large graph is dropped.
    for (int round = 0; round < 12; ++round) {
        // The rounds make 12 additions and 12 clears. If the undo history is made longer, their
        // number must grow with it, or the large graph is still held at the last measurement.
        schedule([this] { addRandomSource(); }, 50);
        schedule([] { EngineBridge::instance().clearGraph(); }, 50);
    }
    schedule([this] { logMemory("memory: undo history flushed"); }, 2000);
}

void StressTest::show(int cycles) {
    // Pairs are written as source>effect and separated by semicolons, such as
    // "Plasma>HSB;file:/clips/a.mp4>Mix".
    const QStringList pairs = qEnvironmentVariable("HALCYRA_SHOW").split(';', Qt::SkipEmptyParts);
    // Zero when the variable is unset or not a number; the playing step then falls back to 10
    // seconds.
    const int seconds = qEnvironmentVariableIntValue("HALCYRA_SHOW_SECONDS");
    // Finds a catalogue type by name, ignoring case and surrounding spaces, so " hsb " finds HSB.
    // It returns -1 when there is no match.
    const auto typeNamed = [](const QString& name, bool isSource) {
        for (const CatalogItem& item :
             isSource ? EngineBridge::instance().sourceCatalog() : EngineBridge::instance().shaderCatalog())
            if (item.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return item.type;
        return -1;
    };
    // The input and its track are chosen before the input is started, and it then runs through all
    // the cycles.
    schedule(
        [this] {
            selectInputsNamed("Sample");
            EngineBridge::instance().selectSampleTrack(0);
            setInputRunning(true);
        },
        // The browser makes its tiles' previews in the first seconds; the first cycle is measured with them.
        20000);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        schedule(
            [this, pairs, typeNamed] {
                if (pairs.isEmpty()) {
                    for (int pair = 0; pair < 5; ++pair) addSourceWithEffect();
                    return;
                }
                for (const QString& pair : pairs) {
                    const QString sourceName = pair.section('>', 0, 0).trimmed();
                    const bool isFile = sourceName.startsWith("file:");
                    // A file has no catalogue type; the 0 merely gets it past the check for
                    // negative types and isn't used afterwards.
                    const int source = isFile ? 0 : typeNamed(sourceName, true);
                    const int effect = typeNamed(pair.section('>', 1, 1), false);
                    // A pair without ">" ends up here too, as its effect name is empty. The
                    // remaining pairs are still added.
                    if (source < 0 || effect < 0) {
                        fail("show: no source and effect called " + pair);
                        continue;
                    }
                    // mid(5) cuts off the five characters of "file:" and leaves the path.
                    const QString sourceId = isFile ? editor()->addFileSource(sourceName.mid(5), nullptr)
                                                    : editor()->addShader(source, true, QString(), nullptr);
                    editor()->addShader(effect, false, sourceId, nullptr);
                }
            },
            100);
        schedule(
            [this, cycle] {
                // Read when the line is logged, so it tells whether the sound was still running at
                // the end of the playing time.
                const bool sounding = EngineBridge::instance().audioState().sourceRunning;
                logMemory(QString("show: cycle %1 playing, sound %2").arg(cycle).arg(sounding ? "on" : "off"));
            },
                 (seconds > 0 ? seconds : 10) * 1000);
        schedule([] { EngineBridge::instance().clearGraph(); }, 15);
        schedule([this, cycle] { logMemory(QString("show: cycle %1 cleared").arg(cycle)); }, 2000);
    }
    // Stops the input started in the first step, which clearing the graph does not do here.
    schedule([this] { setInputRunning(false); }, 15);
}

void StressTest::engineStall() {
    schedule([] { hlc_debug_stall_engine(1200); }, 15);
    schedule(
        [this] {
            QFile file(QDir(qApp->property("appDataDir").toString()).filePath("logs/engine.log"));
            // A log that can't be opened counts as empty text, so it isn't reported separately.
            const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            const StallReport report = lastStallReport(text);
            log(QString("[stress] enginestall: report %1, engine stack %2")
                    .arg(int(report.found))
                    .arg(int(report.namesEngineStack)));
            // A report alone isn't enough: it must also name the engine's stack. Both values are
            // logged first, so the log shows which one was absent.
            if (!report.found || !report.namesEngineStack)
                fail("enginestall: no ENGINE STALL report naming the engine thread's stall");
        },
        3000);
}

void StressTest::renderAll() {
    struct State {
        QString plasmaSource;
        QString currentEffect;
        QStringList blackEffects;
    };
    // The steps run after this function has returned; their copies of the pointer keep the state
    // alive until the last one is gone.
    const auto state = std::make_shared<State>();
    // Each effect once: the catalogue lists an effect in every category it belongs to.
    QList<CatalogItem> effects;
    QSet<int> types;
    // Keeps the first listing of each type, so the totals in the final line count effects and not
    // listings.
    for (const CatalogItem& entry : EngineBridge::instance().shaderCatalog())
        if (!types.contains(entry.type)) {
            types.insert(entry.type);
            effects << entry;
        }
    schedule(
        [this, state] {
            EngineBridge::instance().clearGraph();
            for (const CatalogItem& entry : EngineBridge::instance().sourceCatalog())
                if (entry.name == "Plasma") state->plasmaSource = editor()->addShader(entry.type, true, QString(), nullptr);
        },
        300);
    for (const CatalogItem& entry : effects) {
        schedule(
            [this, state, entry] {
                // The previous effect is removed only now, after its pixels were read, so Plasma
                // feeds one effect at a time. The first effect has none to remove.
                if (!state->currentEffect.isEmpty()) EngineBridge::instance().removeConnectable(state->currentEffect);
                state->currentEffect = editor()->addShader(entry.type, false, state->plasmaSource, nullptr);
            },
            50);
        schedule(
            [state, entry] {
                // Keeps the UTF-8 bytes alive for all the pixel reads below; constData() only
                // points into them.
                const QByteArray id = state->currentEffect.toUtf8();
                bool empty = true;
                // Samples a grid of 5 x 3 = 15 points. One value other than 0 is enough to count
                // as drawn, and the && then skips the remaining reads. A picture that misses all
                // the points is listed as empty.
                for (const float x : {0.2f, 0.4f, 0.5f, 0.6f, 0.8f})
                    for (const float y : {0.3f, 0.5f, 0.7f})
                        empty = empty && hlc_debug_frame_pixel(id.constData(), x, y) == 0;
                if (empty) state->blackEffects << entry.name;
            },
            400);
    }
    // Empty effects are only listed in the log here and don't fail the run.
    schedule(
        [this, state, count = effects.size()] {
            log(QString("[stress] renderall: %1 of %2 effects rendered nothing: %3")
                    .arg(state->blackEffects.size())
                    .arg(count)
                    .arg(state->blackEffects.join(", ")));
        },
        15);
}
