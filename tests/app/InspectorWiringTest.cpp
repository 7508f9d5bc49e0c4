// The inspector inside the main window: it follows the node editor's selection, its requests select
// nodes and clear the selection, a picture of the window with one node inspected, a window that
// keeps answering while the engine runs at under 2 frames a second, gestures that never wait for a
// busy engine, and graph edits that wait for it one step at most.
#include <QGraphicsScene>
#include <QLabel>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "app/DSSlider.h"
#include "app/MainWindow.h"
#include "app/Theme.h"
#include "app/browser/BrowserPanel.h"
#include "app/browser/TileGridView.h"
#include "app/editor/CatalogPopup.h"
#include "app/editor/NodeEditorView.h"
#include "app/editor/NodeItems.h"
#include "app/inspector/InspectorPanel.h"
#include "app/inspector/InspectorSections.h"
#include "app/inspector/ParameterRow.h"
#include "app/panels/AudioPanel.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"
#include "tests/support/Lateness.h"

namespace {
// Nanoseconds the calling thread has spent runnable but waiting for a processor (the kernel's count).
qint64 runQueueWaitNs() { return qint64(halcyra::test::runQueueWaitSeconds() * 1e9); }

// Holds every engine step `stallMs` while it lives. One stall per step: the next is queued once the
// step that ran the last one has begun (a handed-over call returns after the stall queued before it).
// A window that waited for the engine would wait about a whole stall, so the stalls are made long
// beside what a busy machine adds to the window's own work.
class EngineHold {
public:
    explicit EngineHold(int stallMs)
        : worker([this, stallMs] {
              while (holding.load()) {
                  hlc_debug_stall_engine(stallMs);
                  hlc_is_audio_running();
              }
          }) {}
    ~EngineHold() {
        holding.store(false);
        worker.join();
    }

private:
    std::atomic<bool> holding{true};
    std::thread worker;
};
}  // namespace

class InspectorWiringTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        Theme::applyTheme(*qApp, "midnight");
    }

    void inspectorFollowsTheSelection() {
        MainWindow window(HALCYRA_DATA_DIR);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(EngineBridge::instance().isRunning(), 15000);
        InspectorPanel* inspector = window.inspectorPanel();
        QVERIFY(inspector && inspector->isHidden());

        EngineBridge& bridge = EngineBridge::instance();
        const QString plasma = bridge.addShaderSource(12);
        const QString bars = bridge.addShaderSource(65);
        NodeEditorView* editor = window.nodeEditorView();
        QTRY_COMPARE(editor->scene()->items().isEmpty(), false);

        // Everything selected: the panel lists the selected nodes.
        QPainterPath everything;
        everything.addRect(editor->scene()->itemsBoundingRect().adjusted(-10, -10, 10, 10));
        editor->scene()->setSelectionArea(everything);
        QTRY_VERIFY(inspector->isVisible());
        QCOMPARE(inspector->titleLabel()->text(), QString("2 nodes selected"));

        // A request from the panel makes that node the only selection and shows its page.
        emit inspector->nodeRequested(bars);
        QCOMPARE(editor->selectedIds(), QStringList{bars});
        QCOMPARE(inspector->shownNodeId(), bars);
        QVERIFY(!inspector->rows().isEmpty());
        // A change elsewhere in the graph refreshes the window; the page of the node still selected
        // stays as it is. (A rebuilt page deletes its rows block: the QPointer tells, where comparing
        // with the stale pointer would crash the test.)
        const QPointer<QWidget> rowsBlock = inspector->rowsContainer();
        auto keptPage = [&] { return rowsBlock && inspector->rowsContainer() == rowsBlock.data(); };
        const qsizetype itemsBefore = editor->scene()->items().size();
        const QString another = bridge.addShaderSource(12);
        QTRY_VERIFY(editor->scene()->items().size() > itemsBefore);
        QCOMPARE(editor->selectedIds(), QStringList{bars});
        QCOMPARE(inspector->shownNodeId(), bars);
        QVERIFY2(keptPage(), "the page was rebuilt");

        // Space pauses the node: the header's dot greys as its card's does, and comes back with it.
        auto dotColour = [inspector] {
            return inspector->findChild<QLabel*>("headerDot")->pixmap().toImage().pixelColor(8, 8);
        };
        QCOMPARE(dotColour(), Theme::success);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Space);
        QTRY_COMPARE(dotColour(), Theme::text3);
        QVERIFY2(keptPage(), "the page was rebuilt");
        halcyra::uitest::saveForReview(inspector->grab().toImage(), "inspector-paused-node");
        QTest::keyClick(editor, Qt::Key_Space);
        QTRY_COMPARE(dotColour(), Theme::success);
        QTest::qWait(300);
        halcyra::uitest::saveForReview(window.grab().toImage(), "main-window-inspector");

        emit inspector->deselectRequested();
        QVERIFY(editor->selectedIds().isEmpty());
        QTRY_VERIFY(inspector->isHidden());
        QVERIFY(inspector->emptyStateLabel()->isVisible() || inspector->shownNodeId().isEmpty());
        bridge.removeConnectable(plasma);
        bridge.removeConnectable(bars);
        bridge.removeConnectable(another);
    }

    // With every engine step held about 500 ms (2 frames a second), the window keeps answering: the
    // inspector's refreshes, a change of selection and the audio panel's meters read what the engine
    // published, so no turn of the event loop comes near the watchdog's 2000 ms hang report.
    void aSlowEngineNeverHoldsTheWindow() {
        MainWindow window(HALCYRA_DATA_DIR);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(EngineBridge::instance().isRunning(), 15000);
        EngineBridge& bridge = EngineBridge::instance();
        const QString rain = bridge.addShaderSource(103);
        const QString bars = bridge.addShaderSource(65);
        QToolButton* audioButton = halcyra::uitest::toolButton(window, halcyra::uitest::kAudioPanelButton);
        // However this function ends, the next one starts with an empty graph and the panel closed.
        const auto leaveAsFound = qScopeGuard([&] {
            if (audioButton && audioButton->isChecked()) audioButton->click();
            bridge.removeConnectable(rain);
            bridge.removeConnectable(bars);
        });
        NodeEditorView* editor = window.nodeEditorView();
        InspectorPanel* inspector = window.inspectorPanel();
        QTRY_COMPARE(editor->scene()->items().isEmpty(), false);
        emit inspector->nodeRequested(rain);
        QTRY_VERIFY(inspector->rows().size() >= 30);
        QVERIFY(audioButton);
        audioButton->click();
        AudioPanel* audio = nullptr;  // no meta-object of its own: findChild cannot tell it apart
        for (QWidget* child : window.findChildren<QWidget*>())
            if (auto* panel = dynamic_cast<AudioPanel*>(child)) audio = panel;
        QTRY_VERIFY(audio && audio->isVisible() && audio->levelRefreshTimer().isActive());
        QTest::qWait(500);  // every panel has read once

        constexpr int kStallMs = 4000 * HALCYRA_TIMEOUT_SCALE;
        std::optional<EngineHold> hold(std::in_place, kStallMs);
        // The longest gap between two ticks of a 10 ms timer is the longest the window was held,
        // less the time the GUI thread waited for a processor meanwhile: on a busy machine that is
        // the load, not the window waiting for the engine.
        QElapsedTimer sinceTick;
        qint64 longestMs = 0;
        int64_t engineHeldMs = 0;  // the longest engine step seen meanwhile: the hold did hold
        qint64 queuedNs = runQueueWaitNs();
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, [&] {
            const qint64 queuedNow = runQueueWaitNs();
            longestMs = std::max(longestMs, sinceTick.restart() - (queuedNow - queuedNs) / 1000000);
            queuedNs = queuedNow;
            engineHeldMs = std::max(engineHeldMs, hlc_engine_frame_elapsed_ms());
        });
        sinceTick.start();
        ticker.start();
        QTest::qWait(3000);
        emit inspector->nodeRequested(bars);  // a node the engine published before: no wait
        QCOMPARE(inspector->shownNodeId(), bars);
        QVERIFY(!inspector->rows().isEmpty());
        QTest::qWait(3000);
        ticker.stop();
        hold.reset();
        QVERIFY2(engineHeldMs > 2000, qPrintable(QString("the engine was held %1 ms").arg(engineHeldMs)));
        // Short of a stall: a sanitizer build runs the GUI thread's own work several times slower.
        QVERIFY2(longestMs < 3000 * HALCYRA_TIMEOUT_SCALE,
                 qPrintable(QString("the window was held %1 ms").arg(longestMs)));
        halcyra::uitest::saveForReview(window.grab().toImage(), "main-window-slow-engine");
    }

    // While the engine is inside one long step, a slider dragged in the inspector, a text typed in
    // the text panel and the audio panel opened for the first time return at once: their calls wait
    // in the engine's queue, the panels show the new values and the audio state the engine published
    // meanwhile, and the engine lands on the last values once it runs on.
    void gesturesNeverWaitForABusyEngine() {
        std::unique_ptr<MainWindow> window(halcyra::uitest::openMainWindow(QSize(1280, 800)));
        QVERIFY(window);
        EngineBridge& bridge = EngineBridge::instance();
        const QString effect = bridge.addShader(1, QString());  // Hue/Saturation/Brightness
        const QString text = bridge.addInputSource(5, QString());
        QTest::qWait(1000);  // the window has shown both nodes
        InspectorPanel* inspector = window->inspectorPanel();
        emit inspector->nodeRequested(text);
        QPlainTextEdit* box = nullptr;
        QTRY_VERIFY((box = inspector->findChild<QPlainTextEdit*>("textEdit")) && box->isVisible());
        QVERIFY(halcyra::uitest::activate(window.get()));
        QToolButton* audioButton = halcyra::uitest::toolButton(*window, halcyra::uitest::kAudioPanelButton);
        QVERIFY(audioButton);
        QVERIFY(!audioButton->isChecked());  // not shown in this window yet: nothing of it was read

        hlc_debug_stall_engine(5000);
        QTRY_VERIFY(hlc_engine_frame_elapsed_ms() > 0);  // the stall has begun
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "busy");
        QCOMPARE(bridge.publishedTextSourceState(text).text, QString("busy"));
        emit inspector->nodeRequested(effect);  // a node the engine published before: no wait
        ParameterRow* hue = nullptr;
        for (ParameterRow* row : inspector->rows())
            if (row->parameter().name == "Hue") hue = row;
        QVERIFY(hue && hue->sliderControl());
        for (float value : {0.2f, 0.5f, 0.8f}) emit hue->sliderControl()->valueChanged(value);
        inspector->refresh();
        QCOMPARE(hue->sliderControl()->value(), 0.8f);
        const double waitedBefore = hlc_debug_thread_waited_ms();
        audioButton->click();
        QCOMPARE(hlc_debug_thread_waited_ms(), waitedBefore);
        auto* audioStatus = window->findChild<QWidget*>("AudioPanel")->findChild<QLabel*>("statusLabel");
        QVERIFY(audioStatus && audioStatus->isVisible());
        QVERIFY2(audioStatus->text().contains("Listening") || audioStatus->text().contains("Inactive"),
                 qPrintable(audioStatus->text()));
        QVERIFY2(hlc_settled_call_count() < hlc_queued_call_count(), "a gesture waited for the engine");

        // Once the engine runs on, its own state agrees.
        QCOMPARE(bridge.textSourceState(text).text, QString("busy"));
        for (const ParameterInfo& parameter : bridge.parameters(effect))
            if (parameter.name == "Hue") QCOMPARE(parameter.value, 0.8f);
        QCOMPARE(hlc_settled_call_count(), hlc_queued_call_count());
        bridge.removeConnectable(effect);
        bridge.removeConnectable(text);
    }

    // With every engine step held about 500 ms, drawing a wire, adding an effect from the browser,
    // dropping one onto a wire, a wire refused for a cycle and the auxiliary strand's button each wait
    // for the engine about one step at most (the edit, a refusal's reason and the graph it leaves come
    // back in one engine call): the wire and the card show as the gesture returns, selecting the new
    // card waits not at all, and one Ctrl+Z takes each gesture back whole.
    void graphEditsWaitAtMostOneEngineStep() {
        std::unique_ptr<MainWindow> window(halcyra::uitest::openMainWindow(QSize(1280, 800)));
        QVERIFY(window);
        EngineBridge& bridge = EngineBridge::instance();
        const QString source = bridge.addShaderSource(12);  // Plasma
        const QString effect = bridge.addShader(1, QString());  // Hue/Saturation/Brightness
        NodeEditorView* editor = window->nodeEditorView();
        bridge.setConnectablePosition(source, QPointF(0, 0));
        bridge.setConnectablePosition(effect, QPointF(400, 0));
        QTRY_VERIFY(editor->cards().contains(source) && editor->cards().value(effect) &&
                    editor->cards().value(effect)->pos() == QPointF(400, 0));
        editor->resetTransform();
        editor->centerOn(400, 0);
        auto* browser = window->findChild<BrowserPanel*>();
        QVERIFY(browser);
        browser->setTab(1);
        QTRY_VERIFY(!browser->tileGrid()->tileRects().isEmpty());
        emit window->inspectorPanel()->nodeRequested(effect);  // the new effect goes after it
        QTest::qWait(500);

        // A gesture that waited for two steps would wait a whole stall more than one that waits for
        // one: the stall leaves room for a busy machine's slower compiles in a gesture's own call.
        constexpr int kStallMs = 2000 * HALCYRA_TIMEOUT_SCALE;
        std::optional<EngineHold> hold(std::in_place, kStallMs);
        // The engine's own step time, once its once-a-second rate shows the held steps.
        QTRY_VERIFY_WITH_TIMEOUT(hlc_engine_fps() > 0.0f && hlc_engine_fps() < 1000.0f / kStallMs * 1.25f,
                                 5 * kStallMs);
        const double stepMs = 1000.0 / hlc_engine_fps();
        // The GUI thread's wait for the engine in a gesture and the events it posted.
        auto waitedIn = [](auto gesture) {
            const double before = hlc_debug_thread_waited_ms();
            gesture();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            return hlc_debug_thread_waited_ms() - before;
        };
        auto undo = [&] {
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        };

        // A wire drawn from the effect's input to the source's output.
        PortItem* in = editor->cards().value(effect)->port(InputPort, 0);
        PortItem* out = editor->cards().value(source)->port(OutputPort, 0);
        const double wireMs = waitedIn([&] {
            QTest::mousePress(editor->viewport(), Qt::LeftButton, {}, editor->mapFromScene(in->scenePos()));
            QTest::mouseMove(editor->viewport(), editor->mapFromScene(out->scenePos()));
            QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {}, editor->mapFromScene(out->scenePos()));
        });
        QCOMPARE(editor->wires().size(), 1);
        QCOMPARE(editor->wires().begin().value()->fromPort, out);
        const double undoWireMs = waitedIn(undo);
        QVERIFY(editor->wires().isEmpty());

        // An effect picked in the browser: added after the selected one, wired to it, selected.
        const QSet<QString> before(editor->cards().keyBegin(), editor->cards().keyEnd());
        bool picked = false;
        const double addMs = waitedIn([&] { picked = halcyra::uitest::doubleClickTile(window.get(), "shader:1"); });
        QVERIFY(picked);
        QCOMPARE(editor->cards().size(), before.size() + 1);
        QString added;
        for (const QString& id : editor->cards().keys())
            if (!before.contains(id)) added = id;
        QCOMPARE(editor->wires().size(), 1);
        QCOMPARE(editor->wires().begin().value()->toPort->card()->id, added);
        QCOMPARE(editor->selectedIds(), QStringList{added});
        const double selectMs = waitedIn([&] { emit window->inspectorPanel()->nodeRequested(added); });
        QCOMPARE(window->inspectorPanel()->shownNodeId(), added);
        QVERIFY(!window->inspectorPanel()->rows().isEmpty());
        const double undoAddMs = waitedIn(undo);
        QCOMPARE(editor->cards().size(), before.size());
        QVERIFY(editor->wires().isEmpty());

        // An effect from the browser dropped onto a wire: it goes between the wire's two ends.
        const QString wired = bridge.makeConnection(source, effect, 0, 0);
        QTRY_COMPARE(editor->wires().size(), 1);
        EdgeItem* wire = editor->wires().value(wired);
        QVERIFY(wire);
        const QPoint onWire = editor->mapFromScene(wire->mapToScene(wire->path().pointAtPercent(0.5)));
        QVERIFY(editor->viewport()->rect().contains(onWire));
        const double dropMs = waitedIn([&] {
            std::unique_ptr<QMimeData> mime(TileGridView::catalogMimeData("shader:1"));
            QDragEnterEvent enter(onWire, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor->viewport(), &enter);
            QDropEvent drop(QPointF(onWire), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor->viewport(), &drop);
        });
        QCOMPARE(editor->cards().size(), before.size() + 1);
        QCOMPARE(editor->selectedIds().size(), 1);
        const QString between = editor->selectedIds().first();
        QVERIFY(!before.contains(between));
        QSet<QPair<QString, QString>> links;
        for (EdgeItem* each : editor->wires()) links.insert({each->fromPort->nodeId(), each->toPort->nodeId()});
        QCOMPARE(links, (QSet<QPair<QString, QString>>{{source, between}, {between, effect}}));
        const double undoDropMs = waitedIn(undo);
        QCOMPARE(editor->cards().size(), before.size());
        QCOMPARE(editor->wires().size(), 1);

        // A wire that would close a cycle is refused, and the notice says why.
        const QString next = bridge.addShader(1, effect);
        bridge.setConnectablePosition(next, QPointF(400, 260));
        QTRY_VERIFY(editor->cards().value(next) && editor->cards().value(next)->pos() == QPointF(400, 260));
        QSignalSpy refusals(editor, &NodeEditorView::refused);
        PortItem* effectIn = editor->cards().value(effect)->port(InputPort, 0);
        PortItem* nextOut = editor->cards().value(next)->port(OutputPort, 0);
        editor->centerOn(QLineF(nextOut->scenePos(), effectIn->scenePos()).center());
        for (const PortItem* port : {nextOut, effectIn})
            QVERIFY(editor->viewport()->rect().contains(editor->mapFromScene(port->scenePos())));
        const double refusedMs = waitedIn([&] {
            QTest::mousePress(editor->viewport(), Qt::LeftButton, {}, editor->mapFromScene(nextOut->scenePos()));
            QTest::mouseMove(editor->viewport(), editor->mapFromScene(effectIn->scenePos()));
            QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {}, editor->mapFromScene(effectIn->scenePos()));
        });
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().at(0).toString().contains("cycle"), qPrintable(refusals.first().at(0).toString()));
        QCOMPARE(editor->wires().size(), 2);

        // The auxiliary strand's button on a Feedback effect's page: the picked effect hangs off the
        // Feedback's auxiliary output.
        const QString feedback = bridge.addShader(7, QString());
        QTRY_VERIFY(editor->cards().contains(feedback));
        emit window->inspectorPanel()->nodeRequested(feedback);
        AuxStrandSection* strand = window->inspectorPanel()->auxiliaryStrand();
        QVERIFY(strand && strand->addControl());
        strand->addControl()->click();
        QPointer<CatalogPopup> popup = strand->findChild<CatalogPopup*>();
        QVERIFY(popup);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        TileGridView* tiles = popup->tileGrid();
        QTRY_VERIFY(!tiles->tileRects().isEmpty());
        QPoint mirrorTile;
        for (const TileGridView::TileRect& tile : tiles->tileRects())
            if (tiles->tileGroups()[tile.group].items[tile.item].key == "shader:5") mirrorTile = tile.rect.center();
        QVERIFY(!mirrorTile.isNull());
        const double strandMs = waitedIn([&] { QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, mirrorTile); });
        strand = window->inspectorPanel()->auxiliaryStrand();
        QVERIFY(strand);
        QCOMPARE(strand->strand().size(), 1);
        QCOMPARE(strand->strand().first().type, 5);
        const double undoStrandMs = waitedIn(undo);
        QVERIFY(window->inspectorPanel()->auxiliaryStrand());
        QVERIFY(window->inspectorPanel()->auxiliaryStrand()->strand().isEmpty());

        hold.reset();
        const QString figures = QString("step %1 ms; waited: wire %2, its undo %3, add %4, select %5, its undo %6, "
                                        "drop on a wire %7, its undo %8, refused wire %9, strand %10, its undo %11 ms")
                                    .arg(stepMs, 0, 'f', 0)
                                    .arg(wireMs, 0, 'f', 0)
                                    .arg(undoWireMs, 0, 'f', 0)
                                    .arg(addMs, 0, 'f', 0)
                                    .arg(selectMs, 0, 'f', 0)
                                    .arg(undoAddMs, 0, 'f', 0)
                                    .arg(dropMs, 0, 'f', 0)
                                    .arg(undoDropMs, 0, 'f', 0)
                                    .arg(refusedMs, 0, 'f', 0)
                                    .arg(strandMs, 0, 'f', 0)
                                    .arg(undoStrandMs, 0, 'f', 0);
        qInfo("%s", qPrintable(figures));
        for (double waited :
             {wireMs, undoWireMs, addMs, undoAddMs, dropMs, undoDropMs, refusedMs, strandMs, undoStrandMs})
            QVERIFY2(waited < 1.5 * stepMs, qPrintable(figures));
        QVERIFY2(selectMs == 0.0, qPrintable(figures));
        for (const QString& id : {feedback, next, effect, source}) bridge.removeConnectable(id);
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<InspectorWiringTest>(argc, argv);
}
#include "InspectorWiringTest.moc"
