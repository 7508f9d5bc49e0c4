// The inspector's buttons for what an effect keeps between frames, pressed in the program's own main
// window on nodes added from the browser: Paint's "Clear" starts a new painting from the input (the
// engine's frames read back), and a Switcher's play/pause stops and resumes its switching.
#include <QPushButton>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/editor/NodeEditorView.h"
#include "app/inspector/InspectorPanel.h"
#include "app/stress/GoldenImages.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

namespace {

EngineBridge& bridge() {
    return EngineBridge::instance();
}

QString parameterId(const QString& nodeId, const QString& name) {
    for (const ParameterInfo& parameter : bridge().parameters(nodeId))
        if (parameter.name == name) return parameter.paramId;
    return {};
}

int outputIndex(const QString& switcherId) {
    for (const ParameterInfo& parameter : bridge().parameters(switcherId))
        if (parameter.name == "Output") return parameter.intValue;
    return -1;
}

QPushButton* actionButton(InspectorPanel* inspector, const QString& text) {
    for (QPushButton* button : inspector->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

}  // namespace

class EffectActionsTest : public QObject {
    Q_OBJECT

    MainWindow* window = nullptr;

    NodeEditorView* editor() const { return window->nodeEditorView(); }
    InspectorPanel* inspector() const { return window->inspectorPanel(); }

    // Double-clicks a browser tile and returns the id of the one node it added, once its card shows.
    QString addFromBrowser(const QString& key) {
        QStringList before;
        for (const GraphNode& node : bridge().graphNodes()) before << node.id;
        if (!halcyra::uitest::doubleClickTile(window, key)) return {};
        QString added;
        const bool settled = QTest::qWaitFor([&] {
            for (const GraphNode& node : bridge().graphNodes())
                if (!before.contains(node.id)) added = node.id;
            return !added.isEmpty() && editor()->cards().contains(added);
        }, 5000);
        return settled ? added : QString();
    }

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        QVERIFY((window = halcyra::uitest::openMainWindow(QSize(1400, 860))));
    }

    void cleanupTestCase() {
        hlc_debug_freeze_time(-1);
        hlc_debug_suspend_rendering(false);
        delete window;
    }

    void init() {
        bridge().clearGraph();
        QTRY_VERIFY(editor()->cards().isEmpty());
    }

    // A Paint effect after a plasma: the painting lags behind a changed picture until "Clear",
    // after which the next frame is the input itself.
    void paintClearStartsANewPainting() {
        const QString plasma = addFromBrowser("source:12");
        QVERIFY(!plasma.isEmpty());
        const QString paint = addFromBrowser("shader:55");
        QVERIFY(!paint.isEmpty());
        QCOMPARE(bridge().connections().size(), 1);  // the effect follows the selected source
        QVERIFY(halcyra::uitest::clickCard(window, paint));
        QPushButton* clear = actionButton(inspector(), "Clear");
        QVERIFY(clear);

        // The painting settles on the plasma at 1 s, then the plasma jumps to 4 s for one frame,
        // once left alone and once after "Clear"; each time the frame is compared with its input.
        const auto oneFrameAfterAJump = [&](bool pressClear) {
            hlc_debug_freeze_time(1.0);
            hlc_debug_render_frames(40, 1);
            const QImage settled = grabNodeImage(paint);
            hlc_debug_freeze_time(4.0);
            if (pressClear) QTest::mouseClick(clear, Qt::LeftButton);
            hlc_debug_render_frames(1, 1);
            const QImage input = grabNodeImage(plasma);
            return std::make_pair(compareImages(settled, input).mean, compareImages(grabNodeImage(paint), input).mean);
        };
        const auto [change, lagging] = oneFrameAfterAJump(false);
        QVERIFY2(change > 15, qPrintable(QString("the plasma changed by %1 levels").arg(change)));
        QVERIFY2(lagging > 5, qPrintable(QString("the painting is %1 levels from its input").arg(lagging)));
        const double cleared = oneFrameAfterAJump(true).second;
        qInfo("plasma change %.1f, painting behind by %.1f, after Clear by %.2f levels", change, lagging, cleared);
        QVERIFY2(cleared < 1, qPrintable(QString("the cleared painting is %1 levels from its input").arg(cleared)));
        halcyra::uitest::saveForReview(window->grab().toImage(), "inspector-paint-clear");
        hlc_debug_freeze_time(-1);
        hlc_debug_suspend_rendering(false);
    }

    // A Switcher between two generators cutting every 0.3 s: "Pause" holds the input shown, "Play"
    // switches again; the button names what a press will do.
    void switcherPlayPauseHoldsTheInput() {
        const QString first = addFromBrowser("source:12");
        QVERIFY(!first.isEmpty());
        const QString switcher = addFromBrowser("shader:76");
        QVERIFY(!switcher.isEmpty());
        const QString second = addFromBrowser("source:65");
        QVERIFY(!second.isEmpty());
        QVERIFY(!bridge().makeConnection(second, switcher, 0, 1).isEmpty());
        bridge().setParameterValue(parameterId(switcher, "Length"), 0.3f);
        bridge().setParameterValue(parameterId(switcher, "Transition Duration"), 0.0f);
        QVERIFY(halcyra::uitest::clickCard(window, switcher));
        QTRY_VERIFY(inspector()->switcherPlayButton() && inspector()->switcherPlayButton()->isVisible());
        QPushButton* button = inspector()->switcherPlayButton();
        QCOMPARE(button->text(), QString("Pause"));

        // Playing: the shown input changes by itself.
        const int start = outputIndex(switcher);
        // Read once per try: QTRY would read the moving index again after a hit and can miss it.
        QVERIFY(QTest::qWaitFor([&] { return outputIndex(switcher) != start; }, 10000));

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), QString("Play"));
        QVERIFY(!bridge().isSwitcherPlaying(switcher));
        const int held = outputIndex(switcher);
        for (int i = 0; i < 8; ++i) {  // eight times its length
            QTest::qWait(300);
            QCOMPARE(outputIndex(switcher), held);
        }
        QTest::qWait(300);
        QCOMPARE(button->text(), QString("Play"));  // the panel's poll keeps what the engine says
        halcyra::uitest::saveForReview(window->grab().toImage(), "inspector-switcher-paused");

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), QString("Pause"));
        QVERIFY(bridge().isSwitcherPlaying(switcher));
        QVERIFY(QTest::qWaitFor([&] { return outputIndex(switcher) != held; }, 10000));
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<EffectActionsTest>(argc, argv, "default");
}
#include "EffectActionsTest.moc"
