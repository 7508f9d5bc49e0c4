/*
 * Runs the stress scenarios as one queue of delayed steps on the UI thread. The constructor reads
 * the environment, start() queues every scenario and a closing step, and runNext() takes one step
 * at a time, re-arming a single-shot timer for the next. Scenario methods do no work themselves:
 * they queue steps, so the window keeps handling events between them. Between scenarios the graph
 * is cleared and memory is logged, so growth can be followed from the baseline. The shared
 * operations at the end make their choices through draw().
 */
#include "app/stress/StressTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>

#include "app/MainWindow.h"
#include "app/editor/NodeEditorView.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

namespace {

// Gives 0 for a variable that is unset or not a number, so callers treat 0 as "not given".
int environmentInt(const char* name) { return qEnvironmentVariableIntValue(name); }

// One "Key:   value kB" figure of /proc/self/status, in bytes; 0 when it is missing.
qint64 statusBytes(const QString& status, const QString& key) {
    for (const QString& line : status.split('\n')) {
        if (!line.startsWith(key + ":")) continue;
        // With the key VmRSS, "VmRSS:   2048 kB" becomes "2048 kB" and then 2048 * 1024 = 2097152
        // bytes.
        const QStringList parts = line.mid(key.size() + 1).simplified().split(' ');
        return parts.isEmpty() ? 0 : parts.first().toLongLong() * 1024;
    }
    return 0;
}

}  // namespace

// A variable that is set but empty doesn't count as a request.
bool StressTest::requested() { return !qEnvironmentVariableIsEmpty("HALCYRA_STRESS"); }

// An empty result means the run may go ahead; otherwise it is the message to show.
QString StressTest::refusal() {
    if (!qEnvironmentVariableIsEmpty("HALCYRA_APPDATA")) return {};
    return "[stress] FAIL HALCYRA_APPDATA isn't set: stress mode rewrites the settings, strands and workspace "
           "of its app-data folder and refuses to run on the real one";
}

// What "all" stands for. It is shorter than the table in enqueueScenario(): "golden", "settings"
// or "memory", for example, run only when named.
const QStringList& StressTest::defaultScenarios() {
    static const QStringList names{"churn",  "swap",      "connect",  "undo",     "strands",
                                   "workspace", "previews", "stage",   "resolution", "inputs",
                                   "copypaste", "optional", "parameters", "audio", "badfiles"};
    return names;
}

quint32 StressTest::parseSeed(const QString& text) {
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok, 0);  // base 0: "0x" hex, leading-0 octal
    // Only the low 32 bits are kept, so 0x100000005 gives 5. Unreadable text gives 0, which the
    // constructor replaces.
    return ok ? quint32(value) : 0;
}

// The variable can only shorten a run: with full at 30, 5 gives 5, while 90, 0 or an unset
// variable gives 30.
int StressTest::listeningSeconds(int full) {
    const int seconds = environmentInt("HALCYRA_STRESS_SECONDS");
    return seconds >= 1 ? std::min(seconds, full) : full;
}

StressTest::StressTest(MainWindow* window) : QObject(window), window(window) {
    // Single shot, so a slow step delays the next one instead of overlapping with it.
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, this, [this] { runNext(); });

    const quint32 seed = parseSeed(qEnvironmentVariable("HALCYRA_STRESS_SEED"));
    // Unset, unreadable and zero seeds all become 1, so a run without a seed is repeatable too.
    rng.seed(seed == 0 ? 1u : seed);

    const QString list = qEnvironmentVariable("HALCYRA_STRESS");
    // "all" counts only as the whole value; within a list it is taken for a scenario name.
    scenarios = list == "all" ? defaultScenarios() : list.split(',', Qt::SkipEmptyParts);
    const int rounds = environmentInt("HALCYRA_STRESS_ROUNDS");
    // A copy, because the list grows in the loop: two names and three rounds give six entries.
    // Zero or one round leaves the list as it is.
    const QStringList once = scenarios;
    for (int round = 1; round < rounds; ++round) scenarios += once;

    // Falls back to the temporary folder when no app-data folder is given.
    const QString base = qEnvironmentVariableIsEmpty("HALCYRA_APPDATA") ? QDir::tempPath()
                                                                         : qEnvironmentVariable("HALCYRA_APPDATA");
    workDir = QDir(base).filePath("stress");
    QDir().mkpath(workDir);
}

StressTest::~StressTest() = default;

void StressTest::start() {
    log(QString("[stress] seed %1, scenarios: %2").arg(draw()).arg(scenarios.join(',')));
    // Taken before any scenario runs, as the figure the later ones are compared with.
    logMemory("baseline");
    // Trimmed, so "undo, audio" works with the space.
    for (const QString& name : scenarios) enqueueScenario(name.trimmed());
    // Queued after all scenarios, so the window closes only when their steps are through.
    schedule(
        [this] {
            log("[stress] done");
            window->close();
        },
        15);
    // The first step waits these 500 ms in place of its own delay; from then on each step's own
    // delay applies.
    timer.start(500);
}

// Adds to the end of the queue. A step that calls this while running puts its work behind
// everything already queued, including the closing step.
void StressTest::schedule(std::function<void()> action, int delayMs) {
    steps.push_back(Step{std::move(action), delayMs});
}

void StressTest::runNext() {
    if (steps.empty()) return;
    // Moved out and removed before it runs, so the action may queue more steps without touching
    // the one being executed.
    const std::function<void()> action = std::move(steps.front().action);
    steps.pop_front();
    action();
    // Started only after the action returns, so the delay counts from its end, and a step that
    // processes events can't set off the next one.
    if (!steps.empty()) timer.start(steps.front().delayMs);
}

void StressTest::enqueueScenario(const QString& name) {
    schedule([this, name] { log("[stress] >>> " + name); }, 15);
    const int c = environmentInt("HALCYRA_STRESS_CYCLES");
    // Values below 2 are ignored: 1 gives the default of 20, just like an unset variable.
    const int cycles = c >= 2 ? c : 20;

    // The entries capture locals by reference, which holds because the chosen one is called before
    // this method returns. Steps queued by a scenario run later and must capture by value.
    const QList<std::pair<QString, std::function<void()>>> table{
        {"churn", [&] { churn(cycles); }},
        {"swap", [&] { swap(cycles); }},
        {"connect", [&] { connect(cycles); }},
        {"undo", [&] { undo(cycles); }},
        {"inputs", [&] { inputs(cycles); }},
        {"copypaste", [&] { copyPaste(cycles); }},
        {"optional", [&] { optional(cycles); }},
        {"parameters", [&] { parameters(cycles); }},
        {"badfiles", [&] { badFiles(cycles); }},
        {"fonts", [&] { fonts(); }},
        {"swapall", [&] { swapAll(); }},
        {"golden", [&] { golden(); }},
        // Settings, video formats and workflows (StressSettings.cpp, StressWorkflows.cpp).
        {"settings", [&] { settings(); }},
        {"settingsui", [&] { settingsUi(); }},
        {"workflows", [&] { workflows(); }},
        {"videoformats", [&] { videoFormats(); }},
        // Views and the canvas (StressView.cpp, StressCanvas.cpp).
        {"previews", [&] { previews(cycles); }},
        {"stage", [&] { stage(cycles); }},
        {"resolution", [&] { resolution(cycles); }},
        {"outputwindows", [&] { outputWindows(); }},
        {"canvasimage", [&] { canvasImage(); }},
        {"blenddrag", [&] { blendDrag(); }},
        {"outputwindowslaunch", [&] { outputWindowsLaunch(); }},
        // Audio, tempo, beat timing and the frame cache (StressAudio.cpp, StressBeat.cpp).
        {"audio", [&] { audio(cycles); }},
        {"bpm", [&] { bpm(); }},
        {"audiosettings", [&] { audioSettings(); }},
        {"audiolaunch", [&] { audioLaunch(); }},
        {"cachesettings", [&] { cacheSettings(); }},
        {"beattiming", [&] { beatTiming(); }},
        // Strands, workspace, save timing, memory, stall and render-all (StressStrands.cpp, StressMemory.cpp).
        {"strands", [&] { strands(cycles); }},
        {"workspace", [&] { workspace(cycles); }},
        {"savetiming", [&] { saveTiming(cycles); }},
        {"memory", [&] { memory(cycles); }},
        {"show", [&] { show(cycles); }},
        {"enginestall", [&] { engineStall(); }},
        {"renderall", [&] { renderAll(); }},
    };
    bool found = false;
    for (const auto& [scenario, queue] : table) {
        if (scenario != name) continue;
        queue();
        found = true;
        break;
    }
    // An unknown name is only logged, not failed, and still goes through the closing steps below.
    if (!found)
        schedule([this, name] { log("[stress] unknown scenario " + name); }, 15);

    // An empty step that gives the scenario's last work a second to settle. Then the graph is
    // cleared, and the memory is read 1.5 seconds later, when the clean-up has had time to finish.
    schedule([] {}, 1000);
    schedule([] { EngineBridge::instance().clearGraph(); }, 15);
    schedule([this, name] { logMemory("after " + name); }, 1500);
}

void StressTest::logMemory(const QString& label) {
    char* dump = hlc_dump_registry_sizes();
    const QString registries = dump ? QString::fromUtf8(dump) : QString();
    // The dumps are C strings owned by the caller, to be released with free(), which accepts null.
    std::free(dump);
    char* counts = hlc_dump_object_counts();
    const QString live = liveObjects(counts ? QString::fromUtf8(counts) : QString());
    std::free(counts);
    log(QString("[stress] %1 | %2 | registries %3 | live %4").arg(label, processStats(), registries, live));
}

void StressTest::log(const QString& text) {
    // The exact prefix, with its trailing space, marks the whole run as failed through a property
    // of the application. Nothing here clears it again.
    if (text.startsWith("[stress] FAIL ")) qApp->setProperty("stressFailed", true);
    window->log(text);
}

NodeEditorView* StressTest::editor() const { return window->nodeEditorView(); }

QString StressTest::processStats() {
    // Linux has no GDI or USER objects: those two figures are always 0. Private bytes are the
    // process's anonymous resident memory plus what of it is swapped out; handles are open descriptors.
    QFile file("/proc/self/status");
    // Without a readable status file the text is empty and all the memory figures become 0.
    const QString status = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    const qint64 privateBytes = statusBytes(status, "RssAnon") + statusBytes(status, "VmSwap");
    const qint64 workingSet = statusBytes(status, "VmRSS");
    // QDir::System is needed because descriptors of sockets and pipes are links that lead to no
    // real path. The count includes the status file, still open here; being there each time, it
    // doesn't disturb comparisons.
    const int handles = int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    return QString("private %1 MB, working set %2 MB, handles %3, gdi %4, user %5")
        .arg(privateBytes >> 20)
        .arg(workingSet >> 20)
        .arg(handles)
        .arg(0)
        .arg(0);
}

// Turns {"live":{"a":2,"b":0}} into "a:2". Text that isn't a JSON object gives an empty string.
QString StressTest::liveObjects(const QString& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject()) return {};
    const QJsonObject live = document.object().value("live").toObject();
    QStringList parts;
    for (auto it = live.begin(); it != live.end(); ++it) {
        // An entry that isn't an integer reads as 0 and is left out like a zero count.
        const qint64 count = it.value().toInteger();
        if (count != 0) parts << QString("%1:%2").arg(it.key()).arg(count);
    }
    return parts.join(' ');
}

// ---- Shared operations ----------------------------------------------------------------------------

QString StressTest::addRandomSource() {
    const QList<CatalogItem> catalog = EngineBridge::instance().sourceCatalog();
    // Avoids a modulo by zero; the empty id tells the caller that nothing was added.
    if (catalog.isEmpty()) return {};
    const CatalogItem& item = catalog[int(draw() % quint32(catalog.size()))];
    return editor()->addShader(item.type, true, QString(), nullptr);
}

std::pair<QString, QString> StressTest::addSourceWithEffect() {
    // The two draws stand in separate statements, which fixes their order; as arguments of one
    // call they could be evaluated either way round, and a seed would not repeat.
    const QString source = addRandomSource();
    const int effectType = randomEffectType();
    return {source, editor()->addShader(effectType, false, source, nullptr)};
}

QStringList StressTest::nodeIds() const {
    QStringList ids;
    for (const GraphNode& node : EngineBridge::instance().graphNodes()) ids << node.id;
    return ids;
}

int StressTest::randomEffectType() {
    const QList<CatalogItem> catalog = EngineBridge::instance().shaderCatalog();
    if (catalog.isEmpty()) return -1;  // an empty catalogue adds nothing rather than dividing by zero
    return catalog[int(draw() % quint32(catalog.size()))].type;
}

// Makes no draw, so it leaves the random sequence alone; -1 when the catalogue is empty.
int StressTest::firstEffectType() const {
    const QList<CatalogItem> catalog = EngineBridge::instance().shaderCatalog();
    return catalog.isEmpty() ? -1 : catalog.first().type;
}

QString StressTest::randomIdOf(const QStringList& ids) {
    // Returns before drawing, so an empty list doesn't advance the random sequence.
    if (ids.isEmpty()) return {};
    return ids[int(draw() % quint32(ids.size()))];
}

void StressTest::randomizeParameters(const QString& nodeId) {
    EngineBridge& bridge = EngineBridge::instance();
    for (const ParameterInfo& parameter : bridge.parameters(nodeId)) {
        const quint32 pick = draw() & 3u;
        // The minimum, maximum and middle come up a quarter of the time each; the last quarter
        // draws again for a fraction from 0 to 0.999.
        const float f = pick == 0 ? 0.0f : pick == 1 ? 1.0f : pick == 2 ? 0.5f : float(draw() % 1000) / 1000.0f;
        // For a range of -2 to 6, the fraction 0.5 gives 2.
        const float value = parameter.minimum + (parameter.maximum - parameter.minimum) * f;
        // Types not listed, such as 4, are left unchanged.
        switch (parameter.type) {
            case 0:
                bridge.setParameterValue(parameter.paramId, value);
                break;
            case 1:
                // With options the value is an index from 0 to one below their number; without
                // them it is the ranged value, rounded.
                if (!parameter.options.isEmpty())
                    bridge.setParameterInt(parameter.paramId, int(draw() % quint32(parameter.options.size())));
                else
                    bridge.setParameterInt(parameter.paramId, qRound(value));
                break;
            case 2:
                bridge.setParameterBool(parameter.paramId, (draw() & 1u) != 0);
                break;
            case 3:
                // Only the low 24 bits are used, and fromRgb() ignores alpha, so the colour is
                // opaque.
                bridge.setParameterColor(parameter.paramId, QColor::fromRgb(draw() & 0xFFFFFFu));
                break;
            case 5:
                bridge.setParameterString(parameter.paramId, QString("stress %1").arg(draw() % 1000));
                break;
            default:
                break;
        }
    }
}
