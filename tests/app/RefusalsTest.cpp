// What the person sees when the program refuses a gesture, on the real main window and engine: a
// Webcam tile without a camera, a wire that would close a cycle and a wire from a node into itself
// (bad files dropped on the canvas are InputSourcesTest's). Each refusal leaves the graph as it was
// and is told once in the log panel and once as a notice on the canvas; a scripted addition that was
// refused is reported as failed.
#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <functional>

#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "app/Toast.h"
#include "app/editor/NodeEditorView.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

using namespace halcyra::uitest;

class RefusalsTest : public QObject {
    Q_OBJECT

    MainWindow* window = nullptr;
    QTemporaryDir media;

    NodeEditorView* editor() const { return window->nodeEditorView(); }
    QString panelText() const { return window->logPanel()->textView()->document()->toPlainText(); }
    QStringList nodeIds() const {
        QStringList ids;
        for (const GraphNode& node : bridge().graphNodes()) ids << node.id;
        return ids;
    }

    // A wire drawn with the mouse from one pin to another.
    void dragWire(PortItem* from, PortItem* to) {
        QWidget* viewport = editor()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, editor()->mapFromScene(from->scenePos()));
        QTest::mouseMove(viewport, editor()->mapFromScene(to->scenePos()));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, editor()->mapFromScene(to->scenePos()));
    }
    PortItem* pin(const QString& id, PortKind kind) const { return editor()->cards().value(id)->port(kind, 0); }

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        QVERIFY((window = halcyra::uitest::openMainWindow(QSize(1400, 860))));
    }

    void cleanupTestCase() { delete window; }

    void eachRefusalIsToldOnceInTheLogAndOnTheCanvas() {
        const QString folder = media.filePath("clips");
        QVERIFY(QDir().mkpath(folder));

        // A chain to wire wrongly: Plasma -> Lighten -> Darken.
        const QString plasma = bridge().addShaderSource(kPlasmaSource);
        const QString lighten = bridge().addShader(kLighten, plasma);
        const QString darken = bridge().addShader(kDarken, lighten);
        bridge().setConnectablePosition(plasma, QPointF(0, 0));
        bridge().setConnectablePosition(lighten, QPointF(400, 0));
        bridge().setConnectablePosition(darken, QPointF(800, 0));
        QTRY_COMPARE(editor()->cards().size(), 3);
        editor()->resetTransform();
        editor()->centerOn(400, 0);

        struct Case {
            QString name, line, notice;
            std::function<void()> gesture;
        };
        QList<Case> cases{
            {"folder", "[graph] ERROR cannot drop clips: only image and video files become sources",
             "Cannot drop clips: only image and video files become sources", [&] { dropFiles(window, {folder}); }},
            {"cycle", "[graph] ERROR cannot connect Darken to Lighten: it would close a cycle, Lighten already feeds Darken",
             "Cannot connect Darken to Lighten: it would close a cycle, Lighten already feeds Darken",
             [&] { dragWire(pin(darken, OutputPort), pin(lighten, InputPort)); }},
            {"self-wire", "[graph] ERROR cannot connect Lighten to itself", "Cannot connect Lighten to itself",
             [&] { dragWire(pin(lighten, OutputPort), pin(lighten, InputPort)); }},
        };
        if (bridge().cameraCount() == 0)
            cases.prepend({"webcam", "[graph] ERROR no camera found: no webcam source added",
                           "No camera found: no webcam source added",
                           [&] { QVERIFY(halcyra::uitest::doubleClickTile(window, "input:0")); }});

        for (const Case& c : cases) {
            const QStringList before = nodeIds();
            const int connections = int(bridge().connections().size());
            const int lines = int(panelText().count(c.line));
            c.gesture();
            QTRY_VERIFY2(panelText().count(c.line) > lines, qPrintable(c.name + ": " + panelText().right(300)));
            const Toast* notice = window->toast();
            QVERIFY2(notice->isVisible(), qPrintable(c.name));
            QVERIFY2(notice->message().startsWith(c.notice), qPrintable(notice->message()));
            QTest::qWait(200);
            QCOMPARE(nodeIds(), before);
            QCOMPARE(int(bridge().connections().size()), connections);
            QCOMPARE(panelText().count(c.line), lines + 1);  // told once
            if (c.name == "cycle") {
                QTRY_COMPARE(notice->opacity(), 1.0);  // faded in
                halcyra::uitest::saveForReview(window->grab().toImage(), "refusal-notice-cycle");
            }
        }

        // The same refusal again while its notice shows adds no second line.
        const int folderLines = int(panelText().count(cases.first().line));
        cases.first().gesture();
        cases.first().gesture();
        QTest::qWait(200);
        QCOMPARE(panelText().count(cases.first().line), folderLines + 1);
    }

    // A scripted addition that the program refused is reported as failed, not as added.
    void scriptReportsARefusedAdditionAsFailed() {
        if (bridge().cameraCount() > 0) QSKIP("this machine has a camera: the Webcam addition succeeds");
        const QStringList before = nodeIds();
        window->runScriptItem("Webcam");
        QTRY_VERIFY(panelText().contains("[script] ERROR could not add Webcam"));
        QVERIFY(!panelText().contains("[script] added Webcam"));
        QCOMPARE(nodeIds(), before);
        window->runScriptItem("Text");
        QTRY_VERIFY(panelText().contains("[script] added Text"));
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<RefusalsTest>(argc, argv, "default");
}

#include "RefusalsTest.moc"
