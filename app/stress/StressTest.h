#pragma once
// The stress harness: with HALCYRA_STRESS set, the main window makes one StressTest after the engine
// has started. It queues named scenarios as timed steps that drive the real node editor and the
// engine bridge from the GUI thread, writes one "[stress] " line per observation through the
// window's log, and closes the window after "[stress] done". A run that wrote a "[stress] FAIL "
// line marks the application (property "stressFailed"), and the program then exits with 1.
//
// Environment: HALCYRA_STRESS ("all" or comma-separated names), HALCYRA_STRESS_SEED,
// HALCYRA_STRESS_ROUNDS, HALCYRA_STRESS_CYCLES, HALCYRA_STRESS_SECONDS (shortens the scenarios that
// listen for a fixed time), HALCYRA_APPDATA (required: the work folder lies in it, and the scenarios
// change the settings, strands and workspace of that folder), plus the variables of single
// scenarios (HALCYRA_GOLDEN, HALCYRA_GOLDEN_DIR, HALCYRA_TEST_VIDEOS).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <random>
#include <utility>

class MainWindow;

// A number as the stress lines write it: up to six significant digits.
inline QString stressNumber(double value) { return QString::number(value, 'g', 6); }
class NodeEditorView;
class QImage;
class SettingsDialog;

// The beat measurement against the 128 BPM calibration click whose first beat sounds at 0.5 s
// (StressBeat.cpp). A probe counts when its position (the video's or the sample track's) is past
// the first beat and the tempo within 1% of 128; its error is the beat phase minus the true one,
// in radians. The lateness is the circular mean of the errors in milliseconds (positive: the beat
// clock trails the sound), the spread their circular standard deviation.
struct BeatSample {
    bool counted = false;
    double error = 0.0;
};
struct BeatLateness {
    double lateMs = 0.0;
    double spreadMs = 0.0;
};
struct BeatProbe;
BeatSample beatError(const BeatProbe& probe, bool probeVideo);
BeatLateness beatLateness(double sumSin, double sumCos, int hits);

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
    // `full` seconds, or fewer when HALCYRA_STRESS_SECONDS is 1 or more: how long "bpm" logs a track
    // and "beattiming" measures a clock. CI's short runs set it; a shorter time still catches a tracker
    // that never finds the tempo.
    static int listeningSeconds(int full);

    explicit StressTest(MainWindow* window);
    ~StressTest() override;

    // Queues the whole run and starts the timer.
    void start();

    // The "private ... MB, working set ... MB, handles ..., gdi ..., user ..." text, from /proc.
    static QString processStats();
    // The non-zero members of the engine's live object counts as "Class:count", space separated.
    static QString liveObjects(const QString& json);

    // Settings, video-format and workflow scenarios (StressSettings.cpp, StressWorkflows.cpp): their
    // pure parts. The home folder and the non-empty USER, LOGNAME and USERNAME values, which the
    // diagnostics report must not contain.
    static QStringList userIdentifiers();
    // Pixels whose alpha is below `alpha`.
    static int countAlphaBelow(const QImage& image, int alpha);
    // "[stress] workflows: <text> ok", "[stress] FAIL workflows: <text>", or a KNOWN line for a known text.
    static QString workflowLine(bool ok, const QString& text, const QStringList& known);
    // A clip's line: it passes with a source, more than 3 s of duration, a picture and motion.
    static QString videoFormatLine(const QString& file, bool hasSource, double duration, bool draws, bool moves);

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
    // A random source and a random effect connected from it: {source id, effect id}.
    std::pair<QString, QString> addSourceWithEffect();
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

    // Settings, video-format and workflow scenarios (StressSettings.cpp, StressWorkflows.cpp).
    void settings();
    void settingsUi();
    SettingsDialog* settingsDialog() const;
    void videoFormats();
    void workflows();
    void workflowCheck(bool ok, const QString& text);
    int typeByName(const QString& name, bool isSource);

    // View scenarios (StressView.cpp): output windows, stage mode, resolution, and output windows
    // across two launches.
    void previews(int cycles);
    void stage(int cycles);
    void resolution(int cycles);
    void outputWindows();
    void outputWindowsLaunch();
    void closeAllPreviews();

    // Canvas scenarios (StressCanvas.cpp): screen grabs of the node editor and the output-onto-output
    // blend gesture as synthetic mouse input.
    void canvasImage();
    void blendDrag();
    // Saves the main window as it is on screen (with its frame) to workDir/fileName.
    void grabWindowImage(const QString& fileName);
    // One line per node with its frame's pixels at three points; a black Blend is a failure.
    void logFramePixels();

    // Audio input, tempo and audio settings (StressAudio.cpp), beat timing and the frame cache
    // (StressBeat.cpp).
    void audio(int cycles);
    void bpm();
    void audioSettings();
    void audioLaunch();
    void beatTiming();
    void cacheSettings();
    void measureBeat(const QString& name, bool probeVideo);
    // Every input whose display name contains `name` (any case) is selected in turn; the last stays.
    void selectInputsNamed(const QString& name);
    // The first such input, or the empty id when there is none.
    void selectFirstInputNamed(const QString& name);
    // Starts or stops the current input unless it already runs or stands.
    void setInputRunning(bool running);
    // Every sample track whose name contains `name` (case-sensitive) is selected in turn.
    void selectSampleTracksNamed(const QString& name);
    // The first node that is a video-file source, or "".
    QString firstFileSourceId() const;

    // Strands, workspace and save timing (StressStrands.cpp).
    void strands(int cycles);
    void workspace(int cycles);
    void saveTiming(int cycles);

    // Memory, engine stall and render-all (StressMemory.cpp).
    void memory(int cycles);
    // A scripted show for long memory runs: per cycle the pairs of HALCYRA_SHOW play with the sample
    // track sounding for HALCYRA_SHOW_SECONDS (default 10), then the graph is cleared; a memory line
    // after playing and one after clearing. HALCYRA_SHOW is "Source>Effect;Source>Effect" by
    // catalogue names (a source "file:<path>" is that clip); unset, each cycle draws five random pairs.
    void show(int cycles);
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
