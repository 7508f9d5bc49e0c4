// The GUI thread's cost of the panels' timed refreshes while the engine is held at about 2 frames a
// second (each step stalls 500 ms): the inspector's 100 ms refresh of a node with 30 rows and more,
// and the audio panel's level and control refreshes. They read what the engine published after its
// last step, so each must stay under 5 ms however slow the engine is. Counters: rows (of the
// inspected node), worstMs (the slowest single refresh), engineFps (the engine's rate meanwhile).
// Then a session in the program's main window with the engine held the same way: the longest wait of
// the GUI thread for the engine in each kind of gesture, and how long the window took to answer a
// ping sent as the gesture began (see BM_MainWindowSessionEngineAt2Fps).
// Needs an X server (Xvfb), ffmpeg and the data folder.
#include <QApplication>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QMap>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "app/DSSlider.h"
#include "app/MainWindow.h"
#include "app/browser/TileGridView.h"
#include "app/editor/CatalogPopup.h"
#include "app/editor/NodeEditorView.h"
#include "app/editor/NodeItems.h"
#include "app/inspector/InspectorSections.h"
#include "app/inspector/InspectorPanel.h"
#include "app/inspector/ParameterRow.h"
#include "app/panels/AudioPanel.h"
#include "bench/SmokeRun.h"
#include "bench/ui/UiBenchSupport.h"
#include "engine/api/halcyra_engine.h"
#include "tests/app/EngineHold.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

namespace {

constexpr int kStallMs = 480;  // plus the step's own work: about 2 steps a second

// Holds every engine step 500 ms while it lives.
class EngineHold {
public:
    EngineHold() {
        // The smallest output keeps the software renderer's own part of a step short.
        EngineBridge::instance().setResolution(0);
        held.emplace(kStallMs, halcyra::bench::smokeOr(6, 1) * kStallMs);
    }

private:
    std::optional<halcyra::uitest::EngineHold> held;
};

// Runs `refresh` once per iteration, timing each; the slowest goes into counter worstMs.
template <class Refresh>
void timeRefreshes(benchmark::State& state, Refresh refresh) {
    double worstMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        refresh();
        worstMs = std::max(worstMs, clock.nsecsElapsed() / 1e6);
        state.PauseTiming();
        QCoreApplication::processEvents();  // as between two ticks of the panel's timer
        state.ResumeTiming();
    }
    state.counters["worstMs"] = worstMs;
    state.counters["engineFps"] = hlc_engine_fps();
}

void BM_InspectorRefreshEngineAt2Fps(benchmark::State& state) {
    InspectorPanel panel;
    halcyra::uibench::inspectWithoutPoll(panel, halcyra::uibench::manyParameterNode(), 300);
    EngineHold hold;
    timeRefreshes(state, [&] { panel.refresh(); });
    state.counters["rows"] = double(panel.rows().size());
}
BENCHMARK(BM_InspectorRefreshEngineAt2Fps)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(60));

void BM_AudioPanelRefreshEngineAt2Fps(benchmark::State& state) {
    AudioPanel panel;
    panel.resize(320, 700);
    panel.show();
    QTest::qWait(300);
    EngineHold hold;
    timeRefreshes(state, [&] {
        panel.refreshLevels();
        panel.refreshControls();
    });
}
BENCHMARK(BM_AudioPanelRefreshEngineAt2Fps)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(60));

// A session in the program's main window while the engine is held at about 2 frames a second:
// selecting nodes, dragging a parameter's slider, typing in a text source, opening a clip in the
// inspector, playing, pausing and seeking it, adding a wire and adding an effect, dropping an effect
// onto a wire, drawing a wire that would close a cycle, the auxiliary strand's button on a Feedback
// effect, Ctrl+Z after the drop and the strand ("undo"), twelve taps of T ("tap") and opening the
// audio panel after 10 s of it hidden ("audioPanel"). Each counter <kind>Ms is the longest time the
// GUI thread waited for the engine (in handed-over calls) in one gesture of a kind, with the events
// the gesture posted (the graph's refresh, the inspector's rebuild), in milliseconds; <kind>PingMs
// is the longest the window took to answer a ping posted as such a gesture began. "timersMs" is the
// wait for one turn of the event loop between gestures (the panels' polls). Registered last: the
// window stops the engine as it closes.
class GestureWaits {
public:
    // Runs `gesture` and the events it posted; its wait and the ping's answer count towards `kind`.
    template <class Gesture>
    void time(const std::string& kind, Gesture gesture) {
        const double before = hlc_debug_thread_waited_ms();
        auto answeredMs = std::make_shared<double>(-1.0);
        QElapsedTimer sinceSent;
        sinceSent.start();
        QMetaObject::invokeMethod(
            qApp, [answeredMs, sinceSent] { *answeredMs = sinceSent.nsecsElapsed() / 1e6; }, Qt::QueuedConnection);
        gesture();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();  // what the first round posted in turn
        note(kind, hlc_debug_thread_waited_ms() - before);
        note(kind + "Ping", *answeredMs);
    }
    // Lets the window's timers run for `ms`; the wait between two ticks of a 10 ms timer is one turn's.
    void idle(int ms) {
        double atTick = hlc_debug_thread_waited_ms();
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const double now = hlc_debug_thread_waited_ms();
            note("timers", now - atTick);
            atTick = now;
        });
        ticker.start();
        QTest::qWait(ms);
    }
    void report(benchmark::State& state) const {
        for (auto it = worst.begin(); it != worst.end(); ++it) state.counters[it.key() + "Ms"] = it.value();
    }

private:
    void note(const std::string& kind, double waitedMs) { worst[kind] = std::max(worst.value(kind), waitedMs); }

    QMap<std::string, double> worst;
};

template <class T>
T* part(QWidget* in, const char* name) {
    for (QWidget* child : in->findChildren<QWidget*>(name))
        if (auto* found = dynamic_cast<T*>(child); found && child->isVisible()) return found;
    return nullptr;
}

void BM_MainWindowSessionEngineAt2Fps(benchmark::State& state) {
    QTemporaryDir media;
    const QString clipPath = media.filePath("clip.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x180:r=25:d=6", "-c:v", "libx264",
                            "-pix_fmt", "yuv420p", clipPath});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return state.SkipWithError("ffmpeg made no clip");
    std::unique_ptr<MainWindow> window(halcyra::uitest::openMainWindow(QSize(1280, 800)));
    if (!window) return state.SkipWithError("the main window's engine did not start");
    EngineBridge& bridge = EngineBridge::instance();
    InspectorPanel* inspector = window->inspectorPanel();
    const QString rain = bridge.addShaderSource(103);
    const QString text = bridge.addInputSource(5, QString());
    const QString clip = bridge.addInputSource(1, clipPath);
    const QString effect = bridge.addShader(1, QString());  // Hue/Saturation/Brightness
    CatalogItem added;
    for (const CatalogItem& item : bridge.shaderCatalog())
        if (item.type == 1) added = item;
    // A wired pair of effects away from the other cards, in view, and a Feedback effect.
    const QString left = bridge.addShader(1, QString()), right = bridge.addShader(1, left);
    const QString feedback = bridge.addShader(7, QString());
    if (rain.isEmpty() || text.isEmpty() || clip.isEmpty() || effect.isEmpty() || added.name.isEmpty() ||
        right.isEmpty() || feedback.isEmpty())
        return state.SkipWithError("a node of the session could not be added");
    NodeEditorView* editor = window->nodeEditorView();
    bridge.setConnectablePosition(left, QPointF(0, -900));
    bridge.setConnectablePosition(right, QPointF(400, -900));
    QTest::qWait(1000);  // every view has shown the nodes once
    editor->resetTransform();
    editor->centerOn(300, -900);
    const auto pin = [&](const QString& id, PortKind kind) {
        NodeItem* card = editor->cards().value(id);
        return card ? editor->mapFromScene(card->port(kind, 0)->scenePos()) : QPoint();
    };
    const auto undo = [&] {
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    };
    QToolButton* audioButton = halcyra::uitest::toolButton(*window, halcyra::uitest::kAudioPanelButton);
    if (!audioButton || audioButton->isChecked()) return state.SkipWithError("the audio panel is not hidden");
    QElapsedTimer panelHidden;  // hidden since the window opened
    panelHidden.start();
    QSignalSpy tapped(&bridge, &EngineBridge::tapped);
    GestureWaits waits;
    {
        EngineHold hold;
        for (auto _ : state) {
            waits.time("select", [&] { emit inspector->nodeRequested(rain); });
            waits.idle(300);
            DSSlider* slider = nullptr;
            for (ParameterRow* row : inspector->rows())
                if (!slider && row->sliderControl() && row->sliderControl()->isEnabled()) slider = row->sliderControl();
            if (!slider) return state.SkipWithError("the inspector shows no slider");
            for (int step = 0; step <= 10; ++step)  // a drag: a value for each mouse move
                waits.time("slider", [&] { emit slider->valueChanged(slider->minimum() + step * (slider->maximum() - slider->minimum()) / 10); });
            waits.idle(300);

            waits.time("select", [&] { emit inspector->nodeRequested(text); });
            waits.idle(300);
            auto* typing = part<QPlainTextEdit>(inspector, "textEdit");
            if (!typing) return state.SkipWithError("the inspector shows no text box");
            if (!halcyra::uitest::activate(window.get())) return state.SkipWithError("the window cannot take the keyboard");
            typing->setFocus();
            typing->selectAll();  // the keys replace the text
            for (QChar key : QString("halcyra"))
                waits.time("type", [&] { QTest::keyClick(typing, key.toLatin1()); });
            if (bridge.textSourceState(text).text != "halcyra")
                return state.SkipWithError("the typing did not reach the text source");
            waits.idle(300);

            waits.time("clipInspector", [&] { emit inspector->nodeRequested(clip); });
            waits.idle(300);
            auto* play = part<QToolButton>(inspector, "playButton");
            auto* position = part<DSSlider>(inspector, "positionSlider");
            if (!play || !position) return state.SkipWithError("the inspector shows no transport");
            waits.time("play", [&] { play->click(); });
            waits.idle(300);
            for (float to : {0.3f, 0.6f}) waits.time("seek", [&] { emit position->valueChanged(to); });
            waits.idle(300);
            waits.time("play", [&] { play->click(); });
            waits.idle(300);

            waits.time("wire", [&] { bridge.makeConnection(clip, effect, 0, 0); });
            waits.idle(300);
            waits.time("select", [&] { emit inspector->nodeRequested(effect); });
            waits.idle(300);
            waits.time("addNode", [&] { window->addCatalogItem(added); });
            waits.idle(300);

            EdgeItem* wire = nullptr;
            for (EdgeItem* each : editor->wires())
                if (each->fromPort->nodeId() == left && each->toPort->nodeId() == right) wire = each;
            if (!wire) return state.SkipWithError("the editor shows no wire between the pair");
            const QPoint onWire = editor->mapFromScene(wire->mapToScene(wire->path().pointAtPercent(0.5)));
            waits.time("wireDrop", [&] {
                std::unique_ptr<QMimeData> mime(TileGridView::catalogMimeData("shader:1"));
                QDragEnterEvent enter(onWire, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(editor->viewport(), &enter);
                QDropEvent drop(QPointF(onWire), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(editor->viewport(), &drop);
            });
            waits.idle(300);
            waits.time("undo", undo);
            waits.idle(300);
            waits.time("refusedWire", [&] {
                QTest::mousePress(editor->viewport(), Qt::LeftButton, {}, pin(right, OutputPort));
                QTest::mouseMove(editor->viewport(), pin(left, InputPort));
                QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {}, pin(left, InputPort));
            });
            waits.idle(300);

            waits.time("select", [&] { emit inspector->nodeRequested(feedback); });
            waits.idle(300);
            AuxStrandSection* strand = inspector->auxiliaryStrand();
            if (!strand || !strand->addControl()) return state.SkipWithError("the Feedback page shows no strand");
            strand->addControl()->click();
            CatalogPopup* popup = strand->findChild<CatalogPopup*>();
            if (!popup || !QTest::qWaitFor([&] { return !popup->tileGrid()->tileRects().isEmpty(); }, 5000))
                return state.SkipWithError("the strand's catalogue shows no tiles");
            TileGridView* tiles = popup->tileGrid();
            const QPoint tile = tiles->tileRects().first().rect.center();
            waits.time("auxStrand", [&] { QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tile); });
            waits.idle(300);
            waits.time("undo", undo);
            waits.idle(300);

            editor->setFocus();  // where the window takes T as a tap
            for (int tap = 0; tap < 12; ++tap) {
                waits.time("tap", [&] { QTest::keyClick(editor, Qt::Key_T); });
                waits.idle(400);
            }
            if (panelHidden.elapsed() < 10000) waits.idle(int(10000 - panelHidden.elapsed()));
            waits.time("audioPanel", [&] { audioButton->click(); });
            waits.idle(300);
            audioButton->click();
            panelHidden.restart();
        }
    }
    if (!QTest::qWaitFor([&] { return tapped.count() == 12 * int(state.iterations()); }, 10000))
        return state.SkipWithError("the engine did not report every tap");
    waits.report(state);
    state.counters["engineFps"] = hlc_engine_fps();
}
BENCHMARK(BM_MainWindowSessionEngineAt2Fps)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(3));

}  // namespace

int main(int argc, char** argv) { return halcyra::uibench::runWithEngine(argc, argv); }
