// The main window in this process on the real engine: start, preferences catching up with the engine,
// the log sink, and a picture of the window for review.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include <chrono>
#include <cmath>

#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "app/editor/NodeEditorView.h"
#include "app/inspector/InspectorPanel.h"
#include "app/inspector/ParameterRow.h"
#include "app/shell/WelcomeOverlay.h"
#include "app/ParamSelection.h"
#include "app/Prefs.h"
#include "app/settings/SettingsDialog.h"
#include "app/Theme.h"
#include "app/Toast.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

class MainWindowTest : public QObject {
    Q_OBJECT

    // Shows the window, active, with its engine running and no welcome screen over the canvas.
    static bool showReady(MainWindow& window) {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitFor([] { return EngineBridge::instance().isRunning(); }, 15000)) return false;
        if (!QTest::qWaitFor([&window] { return window.welcomeOverlay() != nullptr; }, 5000)) return false;
        window.welcomeOverlay()->hide();
        return true;
    }

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        // An installation of an earlier release: its keys are migrated once the engine runs.
        QSettings settings;
        settings.setValue("ui/theme", "Midnight");
        settings.setValue("screenshots/format", "jpg");
        settings.setValue("workspaces/recent", QStringList{"/tmp/show.json"});
        Theme::applyTheme(*qApp, Prefs::string("appearance.theme"));
    }

    void startsTheEngineMigratesAndLogs() {
        MainWindow window(HALCYRA_DATA_DIR);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(EngineBridge::instance().isRunning(), 15000);
        QTextDocument* logText = window.logPanel()->textView()->document();
        QTRY_VERIFY(logText->toPlainText().contains("[graph] 0 nodes, 0 connections"));
        QVERIFY(logText->toPlainText().contains("[engine] running at 1280x720 — "));

        EngineBridge& bridge = EngineBridge::instance();
        QCOMPARE(bridge.settingString("appearance.theme"), QString("midnight"));
        QCOMPARE(bridge.settingString("screenshots.format"), QString("jpeg"));
        QCOMPARE(bridge.settingNumber("graph.clearOnDisconnect"), 0.0);  // older install without the key
        QSettings settings;
        QVERIFY(settings.value("prefs/migrated").toBool());
        for (const SettingInfo& info : Prefs::instance().schema())
            QCOMPARE(settings.contains("prefs/" + info.id), info.kind != 6);

        // While the engine runs it validates and announces; an unchanged value announces nothing.
        QSignalSpy changed(&Prefs::instance(), &Prefs::changed);
        Prefs::setNumber("display.nodeHints", 0);
        QTRY_COMPARE(changed.count(), 1);
        Prefs::setNumber("display.nodeHints", 0);
        QTest::qWait(200);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.value("prefs/display.nodeHints").toDouble(), 0.0);

        // A second start never migrates again.
        settings.setValue("ui/theme", "Forest");
        Prefs::instance().engineStarted();
        QCOMPARE(bridge.settingString("appearance.theme"), QString("midnight"));

        window.resize(1280, 800);
        QTest::qWait(300);
        halcyra::uitest::saveForReview(window.grab().toImage(), "main-window");
    }

    // The view shortcuts click the toolbar's buttons, so a toggle has one state; on the stage the
    // sidebar button is disabled and Ctrl+B does nothing. Preference items follow the preferences.
    void menusAndToolbarShareOneState() {
        MainWindow window(HALCYRA_DATA_DIR);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);  // other test windows on the shared display may hold it
        QTRY_VERIFY_WITH_TIMEOUT(EngineBridge::instance().isRunning(), 15000);
        auto button = [&window](const QString& toolTip) { return halcyra::uitest::toolButton(window, toolTip); };
        auto action = [&window](const QString& text) {
            for (QAction* candidate : window.menuBar()->findChildren<QAction*>())
                if (candidate->text() == text) return candidate;
            return static_cast<QAction*>(nullptr);
        };
        QToolButton* sidebar = button("Toggle Browser Sidebar (Ctrl+B)");
        QToolButton* audio = button(halcyra::uitest::kAudioPanelButton);
        QToolButton* stage = button("Stage Mode (Ctrl+Enter)");
        QVERIFY(sidebar && audio && stage && button("Undo (Ctrl+Z)") && button("Redo (Ctrl+Shift+Z)"));
        QWidget* browser = window.findChild<QWidget*>("browser");
        QWidget* audioPanel = window.findChild<QWidget*>("AudioPanel");
        QVERIFY(sidebar->isChecked() && browser->isVisible());

        QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!sidebar->isChecked());
        QVERIFY(!browser->isVisible());
        QCOMPARE(QSettings().value("ui/showSidebar").toBool(), false);
        sidebar->click();
        QVERIFY(browser->isVisible());
        QCOMPARE(QSettings().value("ui/showSidebar").toBool(), true);

        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(audio->isChecked() && audioPanel->isVisible());
        audio->click();
        QVERIFY(!audioPanel->isVisible());

        QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(stage->isChecked());
        QCOMPARE(window.centralStack()->currentIndex(), 1);
        QVERIFY(!browser->isVisible());
        QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier);  // inert on the stage
        QVERIFY(sidebar->isChecked());
        // An update found on the stage shows in the Help menu and the log, without a toast.
        window.showUpdateAvailable("9.9.0", QUrl("https://example.org/halcyra-9.9.0"), "Faster");
        QAction* download = action("Download Halcyra 9.9.0…");
        QVERIFY(download && download->isVisible());
        QVERIFY(!window.toast()->isVisible());
        QTRY_VERIFY(window.logPanel()->textView()->document()->toPlainText().contains(
            "[update] 9.9.0 available at https://example.org/halcyra-9.9.0"));
        stage->click();
        QCOMPARE(window.centralStack()->currentIndex(), 0);
        QVERIFY(browser->isVisible());

        QAction* hints = action("Show Node &Hints");
        QVERIFY(hints);
        Prefs::setNumber("display.nodeHints", 1);
        QTRY_VERIFY(hints->isChecked());
        Prefs::setNumber("display.nodeHints", 0);
        QTRY_VERIFY(!hints->isChecked());
        // The settings item opens the one settings window.
        QVERIFY(action("&Settings…") && action("&Settings…")->isEnabled());
        action("&Settings…")->trigger();
        QTRY_VERIFY(window.settingsWindow()->isVisible());
        window.settingsWindow()->hide();
        halcyra::uitest::saveForReview(window.grab().toImage(), "main-window-toolbar");
    }

    // Up and Down on the selected parameter step it by 1 % of its range (Shift 10 %, Alt 0.1 %) and
    // clamp; taps half a second apart show 120 BPM.
    void keysNudgeTheSelectedParameterAndTapsShowTheTempo() {
        MainWindow window(HALCYRA_DATA_DIR);
        window.show();
        window.activateWindow();
        // Other test windows on the shared display may hold the activation: take it inside Qt.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QTRY_VERIFY_WITH_TIMEOUT(EngineBridge::instance().isRunning(), 15000);
        EngineBridge& bridge = EngineBridge::instance();
        QString node, floatId;
        for (int generator = 0; generator < 40 && floatId.isEmpty(); ++generator) {
            node = bridge.addShaderSource(generator);
            for (const ParameterInfo& parameter : bridge.parameters(node))
                if (floatId.isEmpty() && parameter.type == 0 && !parameter.hidden && parameter.maximum > parameter.minimum)
                    floatId = parameter.paramId;
        }
        QVERIFY(!floatId.isEmpty());
        // The welcome screen keeps the window's keys while it is up.
        QTRY_VERIFY(window.welcomeOverlay());
        window.welcomeOverlay()->hide();
        // The keys step through what the inspector shows: a click on the node's card shows it there.
        QVERIFY(halcyra::uitest::clickCard(&window, node));
        ParamSelection::instance().select(floatId);
        auto current = [&] {
            for (const ParameterInfo& parameter : bridge.parameters(node))
                if (parameter.paramId == floatId) return parameter;
            return ParameterInfo{};
        };
        const ParameterInfo start = current();
        const double range = double(start.maximum) - start.minimum;
        bridge.setParameterValue(floatId, float(start.minimum + range * 0.5));
        // The first nudge builds on the inspector's record: wait for its refresh to show the value.
        auto shown = [&] {
            for (const ParameterInfo& parameter : window.inspectorPanel()->visibleParameters())
                if (parameter.paramId == floatId) return double(parameter.value);
            return -1.0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), double(float(start.minimum + range * 0.5)), 3000);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(double(current().value), double(float(start.minimum + range * 0.51)), 2000);
        QTest::keyClick(target, Qt::Key_Down, Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(double(current().value), double(float(start.minimum + range * 0.41)), 2000);
        QTest::keyClick(target, Qt::Key_Up, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(double(current().value), double(float(start.minimum + range * 0.411)), 2000);
        for (int i = 0; i < 8; ++i) QTest::keyClick(target, Qt::Key_Up, Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(double(current().value), double(start.maximum), 2000);  // clamped

        // A text field with the focus keeps its keys: nothing is nudged.
        auto* field = new QLineEdit(window.centralStack());
        field->show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClicks(field, "t1");
        QCOMPARE(field->text(), QString("t1"));
        QTest::qWait(200);
        QCOMPARE(double(current().value), double(start.maximum));
        delete field;

        // Shift shows the frame rates while held; auto-repeats change nothing.
        QLabel* rates = nullptr;
        QTest::keyPress(&window, Qt::Key_Shift);
        for (QLabel* label : window.centralStack()->findChildren<QLabel*>())
            if (label->text().startsWith("Engine ")) rates = label;
        QVERIFY(rates && rates->isVisible());
        QVERIFY(rates->text().contains("FPS\nUI "));
        QTest::keyRelease(&window, Qt::Key_Shift);
        QVERIFY(!rates->isVisible());

        // A digit on the selected float starts typing into its value field.
        ParamSelection::instance().select(floatId);
        target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key_5, Qt::NoModifier);
        ParameterRow* row = window.inspectorPanel()->rows().value(floatId);
        QVERIFY(row && row->valueEditor());
        // (The field takes the focus too, but parallel test windows on one display may hold it.)
        QTRY_VERIFY(row->valueEditor()->text().startsWith("5"));
        QTest::keyClick(row->valueEditor(), Qt::Key_Escape);
        window.setFocus();

        // Editing keys pressed outside the node editor reach it; Escape clears its selection.
        int editorKeys = 0;
        struct KeySpy : QObject {
            int* count;
            explicit KeySpy(int* count) : count(count) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::KeyPress) ++*count;
                return false;
            }
        } spy(&editorKeys);
        window.nodeEditorView()->installEventFilter(&spy);
        auto* button = new QPushButton("elsewhere", window.centralStack());
        button->show();
        QApplication::setActiveWindow(&window);
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editorKeys, 1);
        QTest::keyClick(button, Qt::Key_Q);  // not an editing key
        QCOMPARE(editorKeys, 1);
        window.nodeEditorView()->removeEventFilter(&spy);
        QVERIFY(halcyra::uitest::clickCard(&window, node));
        QVERIFY(!window.nodeEditorView()->scene()->selectedItems().isEmpty());
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        ParamSelection::instance().select(QString());
        QTest::keyClick(button, Qt::Key_Escape);
        QVERIFY(window.nodeEditorView()->scene()->selectedItems().isEmpty());
        delete button;

        bridge.tapBpm(10.0);
        bridge.tapBpm(10.5);
        bridge.tapBpm(11.0);
        bridge.tapBpm(11.5);
        QTRY_COMPARE(window.toast()->message(), QString("Tap tempo: 120.0 BPM"));
    }

    // The screenshot's node falls back from the selection to the last effect, then to the last node;
    // an empty graph captures nothing and says nothing; a pick that adds nothing says so in the log.
    void screenshotNodeFallbackAndFailedAdds() {
        MainWindow window(HALCYRA_DATA_DIR);
        QVERIFY(showReady(window));
        EngineBridge& bridge = EngineBridge::instance();
        bridge.clearGraph();  // the last test's nodes come back with the saved configuration
        QTRY_VERIFY(window.nodeEditorView()->cards().isEmpty());
        QVERIFY(window.nodeEditorView()->selectedIds().isEmpty());
        QCOMPARE(window.screenshotNodeId(), QString());
        window.captureScreenshot();
        QVERIFY(window.toast()->message().isEmpty());

        const QString source = bridge.addShaderSource(0);
        QCOMPARE(window.screenshotNodeId(), source);
        CatalogItem effect;
        effect.type = 1;  // HSB, attached after the end of the chain
        const QString added = window.addCatalogItem(effect);
        QVERIFY(!added.isEmpty());
        QCOMPARE(window.screenshotNodeId(), added);
        QVERIFY(halcyra::uitest::clickCard(&window, source));
        QCOMPARE(window.screenshotNodeId(), source);

        auto logText = [&] { return window.logPanel()->textView()->document()->toPlainText(); };
        CatalogItem missing;
        missing.type = 65;  // no effect has this number
        QVERIFY(window.addCatalogItem(missing).isEmpty());
        QTRY_VERIFY(logText().contains("[graph] ERROR could not add node"));
        QCOMPARE(bridge.graphNodes().size(), 2);
    }

    // A busy GUI thread handles key presses late and all at once. Each tap still counts at the time
    // of its own key event, stamped as the X server stamps it (monotonic milliseconds): eight T
    // presses at 100.7 BPM give 100.7 BPM, and at 120, 120.
    void tapsCountAtTheTimeOfTheirKeyEventsWhenHandledLate() {
        MainWindow window(HALCYRA_DATA_DIR);
        QVERIFY(showReady(window));
        EngineBridge& bridge = EngineBridge::instance();
        bridge.setBpmMode(1);  // manual: the taps set the tempo
        QSignalSpy tapped(&bridge, &EngineBridge::tapped);
        for (double bpm : {100.7, 120.0}) {
            tapped.clear();
            const double intervalMs = 60000.0 / bpm;
            const auto nowMs = static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now().time_since_epoch())
                                                       .count());
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
            for (int i = 0; i < 8; ++i) {
                // Pressed over the last four seconds; queued until the window gets to them.
                const auto stamp = static_cast<quint32>(nowMs - 50 - std::llround((7 - i) * intervalMs));
                for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    auto* key = new QKeyEvent(type, Qt::Key_T, Qt::NoModifier, "t");
                    key->setTimestamp(stamp);
                    QCoreApplication::postEvent(target, key);
                }
            }
            QTRY_COMPARE(tapped.count(), 8);
            const double estimate = tapped.last().at(0).toDouble();
            QVERIFY2(std::fabs(estimate - bpm) < 0.5, qPrintable(QString("%1 BPM for %2").arg(estimate).arg(bpm)));
        }
    }

    // Ctrl+Z right after the action bar's Clear All brings the graph back, as the bar's own undo does.
    void ctrlZRightAfterClearAllBringsTheGraphBack() {
        MainWindow window(HALCYRA_DATA_DIR);
        QVERIFY(showReady(window));
        EngineBridge& bridge = EngineBridge::instance();
        bridge.clearGraph();
        QTRY_VERIFY(bridge.graphNodes().isEmpty());
        const QString source = window.nodeEditorView()->addShader(12, true, QString(), nullptr);
        QVERIFY(!source.isEmpty());
        QTRY_VERIFY(window.inspectorPanel()->isVisible());
        // The person was reading the log last.
        window.logPanel()->show();
        window.logPanel()->textView()->setFocus();
        QTRY_VERIFY(window.logPanel()->textView()->hasFocus());
        QToolButton* clearAll = nullptr;
        for (QToolButton* button : window.findChildren<QToolButton*>())
            if (button->toolTip() == "Clear all nodes") clearAll = button;
        QVERIFY(clearAll);
        QTest::mouseClick(clearAll, Qt::LeftButton);
        QTRY_VERIFY(bridge.graphNodes().isEmpty());
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(bridge.graphNodes().size(), qsizetype(1));
        QCOMPARE(bridge.graphNodes().first().id, source);
    }

    void destroyingTheWindowStopsTheEngine() { QVERIFY(!EngineBridge::instance().isRunning()); }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    static QTemporaryDir appData;
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    QApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "MainWindowTest.moc"
