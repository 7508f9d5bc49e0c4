// Output windows beside the program's main window: the main window at 1920 x 1080 shows the node
// editor, the browser and the audio panel with their live views, while output windows show nodes of
// a clip's show. Per output window: the share of the frames the engine made of its node that the
// window presented ("<window>_shown", goal 0.9 or more; a presented frame counts once, a frame the
// engine published between two presented ones counts as missed), and the frames it presented a
// second. Beside them the main window's repaints a second ("main_repaints_per_s") and the longest
// time it went without one ("main_largest_gap_ms"). Cases: one clip in one window, the clip and an
// effect after it in two windows, and an eight-node show (the clip through seven effects) with the
// last in one window; each with the engine at its own pace (argument 0) and held about 120 ms a step
// (argument 120: some 7 frames a second, as a heavy show on a busy machine makes). Run it quiet and
// beside a load (stress-ng --cpu 24) to see both figures. Needs an X server (Xvfb), ffmpeg and the
// data folder.
#include <QtGui/qopenglcontext_platform.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <memory>
#include <optional>

#include "app/MainWindow.h"
#include "app/Prefs.h"
#include "app/editor/NodeEditorView.h"
#include "app/views/OutputSurface.h"
#include "app/views/PreviewWindow.h"
#include "bench/SmokeRun.h"
#include "bridge/EngineBridge.h"
#include "tests/app/EngineHold.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

namespace {

using namespace halcyra::uitest;

// The main window's repaints, seen as the node editor's: its live cards have it repainted with every
// compose of the window.
class RepaintClock : public QObject {
public:
    void start() {
        count = 0;
        largestGapMs = 0;
        sinceLast.start();
    }
    int count = 0;
    qint64 largestGapMs = 0;
    QElapsedTimer sinceLast;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && sinceLast.isValid()) {
            ++count;
            largestGapMs = qMax(largestGapMs, sinceLast.restart());
        }
        return QObject::eventFilter(watched, event);
    }
};

// The one main window of the run (it stops the engine as it closes) and the clip it plays.
struct Session {
    QTemporaryDir media;
    QString clipPath;
    std::unique_ptr<MainWindow> window;
};

Session& session() {
    static Session shared;
    return shared;
}

// Opens the main window with its audio panel; false (with the reason in `state`) when it cannot.
bool openSession(benchmark::State& state) {
    Session& s = session();
    if (s.window) return true;
    s.clipPath = s.media.filePath("clip.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=640x360:r=30:d=10", "-c:v",
                            "libx264", "-pix_fmt", "yuv420p", s.clipPath});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        state.SkipWithError("ffmpeg made no clip");
        return false;
    }
    s.window.reset(openMainWindow(QSize(1920, 1080)));
    if (!s.window) {
        state.SkipWithError("the main window's engine did not start");
        return false;
    }
    QToolButton* audio = toolButton(*s.window, kAudioPanelButton);
    if (!audio) {
        state.SkipWithError("the main window has no audio panel button");
        return false;
    }
    audio->click();
    return true;
}

// Builds the clip and `effects` effects after it (Hue/Saturation/Brightness), opens an output window
// on each node of `shown` (indices into clip + effects), measures, and removes the show.
void measureWindows(benchmark::State& state, int effects, const std::vector<int>& shown) {
    if (!openSession(state)) return;
    MainWindow* window = session().window.get();
    EngineBridge& engine = bridge();
    QStringList nodes{engine.addInputSource(1, session().clipPath)};
    for (int i = 0; i < effects; ++i) nodes << engine.addShader(1, nodes.last());
    NodeEditorView* editor = window->nodeEditorView();
    if (!QTest::qWaitFor([&] { return editor->cards().contains(nodes.last()); }, 10000))
        return state.SkipWithError("the editor shows no card of the show");
    std::vector<OutputSurface*> stages;
    for (int index : shown) {
        editor->openPreview(nodes[index]);
        PreviewWindow* output = editor->previewWindow(nodes[index]);
        if (!output) return state.SkipWithError("no output window opened");
        output->resize(960, 540);
        output->move(100 + 40 * int(stages.size()), 100 + 40 * int(stages.size()));
        stages.push_back(output->stage());
    }
    window->activateWindow();  // the main window in front, as while the performer works in it
    for (OutputSurface* stage : stages)
        if (!QTest::qWaitFor([stage] { return stage->shownFrames() > 0; }, 20000))
            return state.SkipWithError("an output window showed no frame");
    QTest::qWait(halcyra::bench::smokeOr(2000, 200));  // first compiles, decoder warm
    std::optional<EngineHold> hold;
    if (state.range(0) > 0) hold.emplace(int(state.range(0)), halcyra::bench::smokeOr(2000, 200));
    RepaintClock repaints;
    editor->viewport()->installEventFilter(&repaints);

    for (auto _ : state) {
        std::vector<uint64_t> shownBefore, skippedBefore;
        for (OutputSurface* stage : stages) {
            shownBefore.push_back(stage->shownFrames());
            skippedBefore.push_back(stage->skippedFrames());
        }
        QElapsedTimer clock;
        clock.start();
        repaints.start();
        QTest::qWait(halcyra::bench::smokeOr(10000, 500));
        const double seconds = clock.elapsed() / 1000.0;
        for (size_t i = 0; i < stages.size(); ++i) {
            const double presented = double(stages[i]->shownFrames() - shownBefore[i]);
            const double missed = double(stages[i]->skippedFrames() - skippedBefore[i]);
            const std::string name = "window" + std::to_string(i + 1);
            state.counters[name + "_shown"] = presented + missed > 0 ? presented / (presented + missed) : 0.0;
            state.counters[name + "_fps"] = presented / seconds;
        }
        state.counters["engine_fps"] = engine.engineFps();
        state.counters["main_repaints_per_s"] = repaints.count / seconds;
        state.counters["main_largest_gap_ms"] = double(qMax(repaints.largestGapMs, repaints.sinceLast.elapsed()));
    }
    editor->viewport()->removeEventFilter(&repaints);
    hold.reset();
    for (const QString& node : nodes) editor->closePreview(node);
    engine.clearGraph();
    QTest::qWait(300);
}

void BM_OneClipOneOutputWindow(benchmark::State& state) {
    measureWindows(state, 0, {0});
}
BENCHMARK(BM_OneClipOneOutputWindow)->Arg(0)->Arg(120)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ClipInTwoOutputWindows(benchmark::State& state) {
    measureWindows(state, 1, {0, 1});
}
BENCHMARK(BM_ClipInTwoOutputWindows)->Arg(0)->Arg(120)->Iterations(1)->Unit(benchmark::kSecond);

void BM_EightNodeShowOneOutputWindow(benchmark::State& state) {
    measureWindows(state, 7, {7});
}
BENCHMARK(BM_EightNodeShowOneOutputWindow)->Arg(0)->Arg(120)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // One GL share group, 3.3 core, as the program sets up; the window starts the engine itself.
    halcyra::uitest::useSharedCoreProfile();
    QTemporaryDir appData;
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    qputenv("HALCYRA_NO_PUBLISH", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    halcyra::uitest::useTemporarySettings();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    session().window.reset();
    return 0;
}
