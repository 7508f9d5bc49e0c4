#pragma once
// The stress harness: with HALCYRA_STRESS set, the main window makes one StressTest after the engine
// has started. It queues named scenarios as timed steps that drive the real node editor and the
// engine bridge from the GUI thread, writes one "[stress] " line per observation through the
// window's log, and closes the window after "[stress] done". A run that wrote a "[stress] FAIL "
// line marks the application (property "stressFailed"), and the program then exits with 1.
//
// Environment: HALCYRA_STRESS ("all" or comma-separated names), HALCYRA_STRESS_SEED,
// HALCYRA_STRESS_ROUNDS, HALCYRA_STRESS_CYCLES, HALCYRA_APPDATA (required: the work folder lies in
// it, and the scenarios change the settings, strands and workspace of that folder), plus the
// variables of single scenarios (HALCYRA_GOLDEN, HALCYRA_GOLDEN_DIR).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <random>

class MainWindow;
class NodeEditorView;

class StressTest : public QObject {
public:
    struct Step {
        std::function<void()> action;
        int delayMs = 0;
    };

    // True when HALCYRA_STRESS is set and not empty.
    static bool requested();
    // Why stress mode must not start here ("" when it may): it needs HALCYRA_APPDATA.
    static QString refusal();
    static const QStringList& defaultScenarios();
    // HALCYRA_STRESS_SEED as an unsigned 32-bit value: decimal, "0x" hexadecimal or leading-0 octal;
    // unparsable counts as 0.
    static quint32 parseSeed(const QString& text);

    explicit StressTest(MainWindow* window);
    ~StressTest() override;

    // Queues the whole run and starts the timer.
    void start();

    // The "private ... MB, working set ... MB, handles ..., gdi ..., user ..." text, from /proc.
    static QString processStats();
    // The non-zero members of the engine's live object counts as "Class:count", space separated.
    static QString liveObjects(const QString& json);

private:
    void schedule(std::function<void()> action, int delayMs);
    void runNext();
    void enqueueScenario(const QString& name);
    void logMemory(const QString& label);
    // Writes one line; a "[stress] FAIL " line marks the run as failed.
    void log(const QString& text);
    void fail(const QString& text) { log("[stress] FAIL " + text); }
    NodeEditorView* editor() const;
    quint32 draw() { return rng(); }

    // Shared operations of the scenarios.
    QString addRandomSource();
    QStringList nodeIds() const;
    void randomizeParameters(const QString& nodeId);
    // A random effect type of the catalogue, read afresh; -1 when the catalogue is empty.
    int randomEffectType();
    int firstEffectType() const;
    QString randomIdOf(const QStringList& ids);

    // Graph scenarios (StressGraph.cpp).
    void churn(int cycles);
    void swap(int cycles);
    void connect(int cycles);
    void undo(int cycles);
    void copyPaste(int cycles);
    void parameters(int cycles);
    void swapAll();

    // Optional effects kept through a workspace (StressOptional.cpp).
    void optional(int cycles);

    // Input and bad-file scenarios (StressFiles.cpp).
    void inputs(int cycles);
    void badFiles(int cycles);
    void fonts();

    // Golden images (StressGolden.cpp).
    void golden();

    // Strands, workspace and save timing (StressStrands.cpp).
    // A random source and a random effect connected from it; the effect's id, or the source's without one.
    QString addSourceWithEffect();
    void strands(int cycles);
    void workspace(int cycles);
    void saveTiming();

    // Memory, engine stall and render-all (StressMemory.cpp).
    void memory(int cycles);
    void engineStall();
    void renderAll();

    MainWindow* window = nullptr;
    QString beatSourceId;
    std::deque<Step> steps;
    QTimer timer;
    std::mt19937 rng;
    QStringList scenarios;
    QString workDir;
    int strandCounter = 0;
    int savedNodeCount = 0;
    QString fontsSource;
    QString swapTarget;
};
