// The main window on a brand-new app-data folder and the real engine: the first launch keeps every
// default, the output windows come back only when asked to, and the menus and the toolbar show what
// is true (the Audio menu, the selection's delete button, stage mode, the frame-rate overlay, Open
// Recent, Zoom to Fit, the About box).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "app/Prefs.h"
#include "app/Theme.h"
#include "app/WorkspaceFiles.h"
#include "app/editor/NodeEditorView.h"
#include "app/editor/NodeItems.h"
#include "app/shell/WelcomeOverlay.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

namespace {

constexpr int kStartMs = 15000 * HALCYRA_TIMEOUT_SCALE;

QMenu* menuTitled(MainWindow& window, const QString& title) {
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>())
        if (menu->title() == title) return menu;
    return nullptr;
}

QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

// Opens a menu as a click on its title does (its about-to-show handlers run) and closes it again.
QList<QAction*> openMenu(QMenu* menu) {
    menu->popup(QPoint(20, 20));
    QList<QAction*> actions = menu->actions();
    menu->hide();
    return actions;
}

// Shows the window, takes the activation inside Qt (other test windows may hold it) and waits for
// the engine; the welcome screen, which keeps the window's keys, is put away.
bool startWindow(MainWindow& window) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitFor([] { return EngineBridge::instance().isRunning(); }, kStartMs)) return false;
    if (window.welcomeOverlay()) window.welcomeOverlay()->hide();
    return true;
}

}  // namespace

class ShellStateTest : public QObject {
    Q_OBJECT
private slots:
    // As the program starts: settings, then the theme from the preferences, then the window.
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        Theme::applyTheme(*qApp, Prefs::string("appearance.theme"));
    }

    // Nothing of an earlier installation is there: every setting keeps its default, also the ones
    // the migration would change for an older installation ("Clear on Disconnect").
    void firstLaunchKeepsEveryDefault() {
        QVERIFY(QSettings().allKeys().isEmpty());
        MainWindow window(HALCYRA_DATA_DIR);
        QVERIFY(startWindow(window));
        QSettings settings;
        QVERIFY(settings.contains("browser/tab"));  // the browser stored its tab before the engine ran
        QVERIFY(settings.value("prefs/migrated").toBool());
        int checked = 0;
        for (const SettingInfo& info : Prefs::instance().schema()) {
            if (info.kind == 6) continue;  // actions hold no value
            const bool isText = info.kind == 3 || info.kind == 4 || info.kind == 5;
            const QVariant expected = isText ? QVariant(info.defaultString) : QVariant(info.defaultNumber);
            QVERIFY2(Prefs::instance().value(info) == expected, qPrintable(info.id));
            QVERIFY2(settings.value("prefs/" + info.id).toString() == expected.toString(), qPrintable(info.id));
            ++checked;
        }
        QVERIFY(checked > 10);
        QAction* clear = actionNamed(menuTitled(window, "&View"), "Clear on Disconnect");
        QVERIFY(clear);
        QCOMPARE(clear->isChecked(), Prefs::number("graph.clearOnDisconnect") != 0);
        QVERIFY(clear->isChecked());
    }

    // "Reopen Output Windows" on brings the output windows of the last run back; off leaves them
    // closed. A window whose engine failed to start keeps the stored list for the next run.
    void outputWindowsReopenOnlyWhenAsked() {
        const QString key = "outputWindows/open";
        QString node;
        {
            MainWindow window(HALCYRA_DATA_DIR);
            QVERIFY(startWindow(window));
            QCOMPARE(Prefs::number("output.reopenWindows"), 1.0);
            node = EngineBridge::instance().addShaderSource(0);
            QVERIFY(!node.isEmpty());
            const std::optional<QPoint> card = halcyra::uitest::cardTitleAt(&window, node);
            QVERIFY(card);
            // A double click on the card opens its output window.
            QTest::mouseDClick(window.nodeEditorView()->viewport(), Qt::LeftButton, {}, *card);
            QTRY_COMPARE(window.nodeEditorView()->openPreviewIds(), QStringList{node});
            window.close();
            QCOMPARE(QSettings().value(key).toList().size(), 1);
        }
        {
            MainWindow window(HALCYRA_DATA_DIR);
            QVERIFY(startWindow(window));
            QTRY_COMPARE(window.nodeEditorView()->openPreviewIds(), QStringList{node});
            Prefs::setNumber("output.reopenWindows", 0);
            QTRY_COMPARE(Prefs::number("output.reopenWindows"), 0.0);
            window.close();  // with its output window open: the list is stored all the same
        }
        const QVariantList stored = QSettings().value(key).toList();
        QCOMPARE(stored.size(), 1);
        {
            MainWindow window{QString()};  // no data folder: the engine does not start
            window.show();
            QTRY_VERIFY(window.logPanel()->textView()->document()->toPlainText().contains(
                "[engine] ERROR engine failed to initialise"));
            window.close();
        }
        QCOMPARE(QSettings().value(key).toList(), stored);
        {
            MainWindow window(HALCYRA_DATA_DIR);
            QVERIFY(startWindow(window));
            QTRY_VERIFY(window.logPanel()->textView()->document()->toPlainText().contains("[graph] "));
            QTest::qWait(500);
            QVERIFY(window.nodeEditorView()->cards().contains(node));
            QVERIFY(window.nodeEditorView()->openPreviewIds().isEmpty());
            Prefs::setNumber("output.reopenWindows", 1);
            EngineBridge::instance().clearGraph();
        }
    }

    // The Audio menu checks "Audio Enabled" exactly while the audio panel reads "Listening", and the
    // source it checks is the current one, found by its id.
    void audioMenuShowsTheListeningInput() {
        MainWindow window(HALCYRA_DATA_DIR);
        QVERIFY(startWindow(window));
        EngineBridge& bridge = EngineBridge::instance();
        QMenu* audio = menuTitled(window, "&Audio");
        QVERIFY(audio);
        QToolButton* audioButton = halcyra::uitest::toolButton(window, halcyra::uitest::kAudioPanelButton);
        QVERIFY(audioButton);
        audioButton->click();
        QLabel* status = nullptr;
        QTRY_VERIFY([&] {
            for (QLabel* label : window.findChild<QWidget*>("AudioPanel")->findChildren<QLabel*>())
                if (label->text().contains("Listening") || label->text().contains("Inactive")) status = label;
            return status != nullptr;
        }());
        const QList<AudioSourceInfo> sources = bridge.audioSources();
        QVERIFY(sources.size() >= 2);
        auto nameOf = [&](const QString& id) {
            for (const AudioSourceInfo& source : sources)
                if (source.id == id) return source.name;
            return QString();
        };
        // The menu's state, read as a person opening it would.
        auto menuState = [&](bool& enabled, QString& checkedSource) {
            checkedSource.clear();
            int checkedCount = 0;
            for (QAction* action : openMenu(audio)) {
                if (action->text() == "Audio &Enabled") enabled = action->isChecked();
                else if (action->isCheckable() && action->isChecked()) checkedSource = action->text(), ++checkedCount;
            }
            return checkedCount;
        };
        for (int pass = 0; pass < 2; ++pass) {
            const bool running = bridge.isAudioRunning();
            QTRY_VERIFY(status->text().contains(running ? "Listening" : "Inactive"));
            bool enabled = !running;
            QString source;
            QCOMPARE(menuState(enabled, source), 1);
            QCOMPARE(enabled, running);
            QVERIFY(!bridge.currentAudioSourceId().isEmpty());
            QCOMPARE(source, nameOf(bridge.currentAudioSourceId()));
            // "Audio Enabled" starts or stops the input; the panel follows.
            openMenu(audio);
            actionNamed(audio, "Audio &Enabled")->trigger();
            QTRY_COMPARE(bridge.isAudioRunning(), !running);
            QTRY_VERIFY(status->text().contains(!running ? "Listening" : "Inactive"));
            QCOMPARE(menuState(enabled, source), 1);
            QCOMPARE(enabled, !running);
            if (bridge.isAudioRunning()) actionNamed(audio, "Audio &Enabled")->trigger();
            QTRY_VERIFY(!bridge.isAudioRunning());

            // Another source picked in the menu is the one it checks next time.
            const QString other = sources[0].id == bridge.currentAudioSourceId() ? sources[1].id : sources[0].id;
            openMenu(audio);
            actionNamed(audio, nameOf(other))->trigger();
            QTRY_COMPARE(bridge.currentAudioSourceId(), other);
            QCOMPARE(menuState(enabled, source), 1);
            QCOMPARE(source, nameOf(other));
        }
        if (bridge.isAudioRunning()) bridge.toggleAudioSource();
    }

    // The delete button and its group come with a selection and delete it; stage mode drops the
    // selection and the inspector, which stays closed on the way back.
    void selectionToolsAndStageMode() {
        MainWindow window(HALCYRA_DATA_DIR);
        QVERIFY(startWindow(window));
        EngineBridge& bridge = EngineBridge::instance();
        bridge.clearGraph();
        const QString first = bridge.addShaderSource(0);
        const QString second = bridge.addShaderSource(1);
        QTRY_VERIFY(window.nodeEditorView()->cards().contains(second));
        QToolButton* remove = halcyra::uitest::toolButton(window, "Delete selected (Delete)");
        QToolButton* stage = halcyra::uitest::toolButton(window, "Stage Mode (Ctrl+Enter)");
        QWidget* inspector = window.findChild<QWidget*>("InspectorPanel");
        QVERIFY(remove && stage && inspector);
        QVERIFY(!remove->isVisible());

        // A card selected in the scene, as a click on it does (cards added in one go may still overlap,
        // so a click at a point could pick the other one).
        auto selectCard = [&](const QString& id) {
            window.nodeEditorView()->scene()->clearSelection();
            window.nodeEditorView()->cards().value(id)->setSelected(true);
        };
        selectCard(first);
        QTRY_COMPARE(window.nodeEditorView()->selectedIds(), QStringList{first});
        QTRY_VERIFY(remove->isVisible());
        QWidget* group = window.findChild<QWidget*>("SelectionGroup");
        QVERIFY(group && group->isVisible());
        QVERIFY(inspector->isVisible());
        halcyra::uitest::saveForReview(window.grab().toImage(), "shell-selection-toolbar");
        QTest::mouseClick(remove, Qt::LeftButton);
        // The removal waits for an engine frame, which a loaded machine stretches.
        QTRY_VERIFY_WITH_TIMEOUT(!window.nodeEditorView()->cards().contains(first), kStartMs);
        QCOMPARE(bridge.graphNodes().size(), 1);
        QTRY_VERIFY(!remove->isVisible());
        QVERIFY(!group->isVisible());

        selectCard(second);
        QTRY_VERIFY(inspector->isVisible() && remove->isVisible());
        stage->click();
        QVERIFY(window.nodeEditorView()->scene()->selectedItems().isEmpty());
        QVERIFY(!inspector->isVisible());
        stage->click();
        QTest::qWait(300);  // a few UI-state refreshes
        QVERIFY(!inspector->isVisible());
        QVERIFY(!remove->isVisible());
        bridge.clearGraph();
    }

    // Shift shows the frame rates; Ctrl+Shift+S opens the save dialog, which takes the Shift release:
    // the overlay is gone all the same, and it goes when the window loses the focus.
    void frameRateOverlayLeavesWithTheFocus() {
        MainWindow window(HALCYRA_DATA_DIR);
        QVERIFY(startWindow(window));
        QLabel* rates = nullptr;
        QTest::keyPress(&window, Qt::Key_Shift);
        for (QLabel* label : window.centralStack()->findChildren<QLabel*>())
            if (label->text().startsWith("Engine ")) rates = label;
        QVERIFY(rates && rates->isVisible());
        bool sawDialog = false;
        bool hiddenDuringDialog = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            sawDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
            hiddenDuringDialog = !rates->isVisible();
            static_cast<QDialog*>(QApplication::activeModalWidget())->reject();
        });
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyPress(target, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);  // the shortcut
        QVERIFY(sawDialog);
        QVERIFY(hiddenDuringDialog);
        QVERIFY(!rates->isVisible());

        QApplication::setActiveWindow(&window);
        QTest::keyPress(&window, Qt::Key_Shift);
        QVERIFY(rates->isVisible());
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!rates->isVisible());
    }

    // Open Recent lists the workspaces saved before and opens one; Zoom to Fit brings every card into
    // view; the About box names the folder of the licence notices.
    void recentWorkspacesZoomToFitAndAbout() {
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath("recent-show.json");
        MainWindow window(HALCYRA_DATA_DIR);
        QVERIFY(startWindow(window));
        EngineBridge& bridge = EngineBridge::instance();
        bridge.clearGraph();
        QVERIFY(!bridge.addShaderSource(0).isEmpty());
        QVERIFY(window.workspaceFiles()->saveWorkspaceAs(path));
        window.onNew();
        QTRY_VERIFY(bridge.graphNodes().isEmpty());

        QMenu* recent = menuTitled(window, "Open &Recent");
        QVERIFY(recent && recent->isEnabled());
        QAction* item = nullptr;
        for (QAction* action : openMenu(recent))
            if (action->text() == WorkspaceFiles::displayName(path)) item = action;
        QVERIFY(item && item->isEnabled());
        item->trigger();
        QTRY_COMPARE(bridge.graphNodes().size(), 1);
        QTRY_VERIFY(window.windowTitle().startsWith(WorkspaceFiles::displayName(path)));

        // Zoom to Fit (Ctrl+0) after the view was zoomed far into an empty corner.
        NodeEditorView* editor = window.nodeEditorView();
        QTRY_VERIFY(editor->cards().size() == 1);
        const QString id = editor->cards().keys().first();
        editor->scale(6, 6);
        editor->centerOn(editor->cards().value(id)->sceneBoundingRect().center() + QPointF(5000, 5000));
        QVERIFY(!editor->viewport()->rect().contains(editor->nodeViewportRect(id)));
        QAction* zoom = actionNamed(menuTitled(window, "&View"), "Zoom to &Fit");
        QVERIFY(zoom && zoom->isEnabled());
        QCOMPARE(zoom->shortcut(), QKeySequence("Ctrl+0"));
        zoom->trigger();
        QTRY_VERIFY(editor->viewport()->rect().contains(editor->nodeViewportRect(id)));

        QString aboutText;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            aboutText = box->text();
            box->accept();
        });
        actionNamed(menuTitled(window, "&Help"), "&About Halcyra")->trigger();
        const QString notices = QDir(QCoreApplication::applicationDirPath()).filePath("licenses");
        QVERIFY2(aboutText.contains(">" + QDir::toNativeSeparators(notices) + "</a>"), qPrintable(aboutText));
        QVERIFY(aboutText.contains(QCoreApplication::applicationVersion()));
        bridge.clearGraph();
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<ShellStateTest>(argc, argv, nullptr, "2.1.0");
}

#include "ShellStateTest.moc"
