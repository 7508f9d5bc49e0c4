// The inspector inside the main window: it follows the node editor's selection, its requests select
// nodes and clear the selection, and a picture of the window with one node inspected.
#include <QApplication>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/Theme.h"
#include "app/editor/NodeEditorView.h"
#include "app/inspector/InspectorPanel.h"
#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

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

        // Everything selected: the list face.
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
        // A graph refresh keeps the page (the fast path).
        QWidget* rowsBlock = inspector->rowsContainer();
        window.refreshGraph();
        QCOMPARE(inspector->rowsContainer(), rowsBlock);
        QTest::qWait(300);
        halcyra::uitest::saveForReview(window.grab().toImage(), "main-window-inspector");

        emit inspector->deselectRequested();
        QVERIFY(editor->selectedIds().isEmpty());
        QTRY_VERIFY(inspector->isHidden());
        QVERIFY(inspector->emptyStateLabel()->isVisible() || inspector->shownNodeId().isEmpty());
        bridge.removeConnectable(plasma);
        bridge.removeConnectable(bars);
    }
};

int main(int argc, char** argv) {
    halcyra::uitest::useSharedCoreProfile();
    static QTemporaryDir appData;
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    QApplication app(argc, argv);
    InspectorWiringTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "InspectorWiringTest.moc"
