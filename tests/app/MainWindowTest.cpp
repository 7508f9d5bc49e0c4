// The main window in this process on the real engine: start, preferences catching up with the engine,
// the log sink, and a picture of the window for review.
#include <QApplication>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStackedWidget>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "app/Prefs.h"
#include "app/Theme.h"
#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

class MainWindowTest : public QObject {
    Q_OBJECT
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
