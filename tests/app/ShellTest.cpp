// Start-up pieces without an engine: the data folder search, the command line, the single-instance
// names, unreadable settings, and the preferences served before the engine starts.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/AppStartup.h"
#include "app/Prefs.h"
#include "app/SingleInstance.h"
#include "tests/app/UiTestSupport.h"

namespace {

void makeDataFolder(const QString& path) {
    QVERIFY(QDir().mkpath(QDir(path).filePath("shaders")));
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { halcyra::uitest::useTemporarySettings(); }

    void dataFolderIsFoundNearestFirstWithinFiveParents() {
        QTemporaryDir root;
        const QString exe = root.filePath("a/b/c/d/e/f/bin");
        QVERIFY(QDir().mkpath(exe));
        QCOMPARE(findDataPath(exe), QString());
        makeDataFolder(root.filePath("a/data"));  // six levels above: out of reach
        QCOMPARE(findDataPath(exe), QString());
        makeDataFolder(root.filePath("a/b/bin/data"));  // five levels above, as bin/data
        QCOMPARE(findDataPath(exe), QDir::cleanPath(root.filePath("a/b/bin/data")));
        makeDataFolder(root.filePath("a/b/data"));  // "data" wins over "bin/data" in the same folder
        QCOMPARE(findDataPath(exe), QDir::cleanPath(root.filePath("a/b/data")));
        makeDataFolder(root.filePath("a/b/c/d/e/f/data"));  // the bin folder's parent
        QCOMPARE(findDataPath(exe), QDir::cleanPath(root.filePath("a/b/c/d/e/f/data")));
        QVERIFY(QDir().mkpath(root.filePath("a/b/c/d/e/f/bin/data")));  // no shaders inside: skipped
        QCOMPARE(findDataPath(exe), QDir::cleanPath(root.filePath("a/b/c/d/e/f/data")));
    }

    void commandLine() {
        const QStringList args = {"halcyra", "halcyra:one",           "--appdata", "/tmp/A", "--appdata",
                                  "/tmp/B",  "HALCYRA://strands/two", "--APPDATA", "x"};
        QCOMPARE(appDataArgument(args), QString("/tmp/A"));
        QCOMPARE(appDataArgument({"halcyra", "--appdata"}), QString());
        QCOMPARE(appDataArgument({"--appdata", "/tmp/A"}), QString());  // the program path is not an option
        QCOMPARE(linkArgument(args), QString("HALCYRA://strands/two"));
        QCOMPARE(linkArgument({"halcyra"}), QString());
        QCOMPARE(restartArguments(args), QStringList({"--appdata", "/tmp/A", "--appdata", "/tmp/B", "--APPDATA", "x"}));
    }

    void serverNamesKeepTheFolderAsItIs() {
        const QString lower = SingleInstance::serverNameFor("/tmp/show");
        QVERIFY(lower.startsWith("Halcyra-"));
        QCOMPARE(lower.size(), 8 + 16);
        QCOMPARE(SingleInstance::serverNameFor("/tmp/show/"), lower);
        QVERIFY(SingleInstance::serverNameFor("/tmp/Show") != lower);
        QVERIFY(SingleInstance::serverNameFor("/tmp/other") != lower);
    }

    void lockIsHeldOncePerFolder() {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(first.tryPrimary());
        QVERIFY(QFile::exists(QDir(dir.path()).filePath("halcyra.lock")));
        SingleInstance second(dir.path());
        QVERIFY(!second.tryPrimary());
        QTemporaryDir elsewhere;
        SingleInstance other(elsewhere.path());
        QVERIFY(other.tryPrimary());
        first.release();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(second.tryPrimary());
        QVERIFY(clock.elapsed() < 500);
    }

    // The first use of the preferences: launch values are taken from a fresh installation.
    void restartPendingFollowsTheLaunchValue() {
        QSettings().clear();
        QVERIFY(!Prefs::instance().restartPending());
        QCOMPARE(Prefs::string("appearance.theme"), QString("default"));
        Prefs::setString("appearance.theme", "ember");
        QVERIFY(Prefs::instance().restartPending());
        Prefs::setString("appearance.theme", "default");
        QVERIFY(!Prefs::instance().restartPending());
    }

    // Before the engine starts every read is served from "prefs/", the earlier release's keys or defaults.
    void storedValuesBeforeTheEngineStarts() {
        QSettings settings;
        settings.clear();
        settings.setValue("ui/theme", "Midnight");
        settings.setValue("screenshots/format", "jpg");
        settings.setValue("ui/showNodeHints", "true");
        QCOMPARE(Prefs::string("appearance.theme"), QString("midnight"));
        QCOMPARE(Prefs::string("screenshots.format"), QString("jpeg"));
        QCOMPARE(Prefs::number("display.nodeHints"), 1.0);
        settings.setValue("screenshots/format", "JPG");  // the comparison keeps letter case
        QCOMPARE(Prefs::string("screenshots.format"), QString("png"));
        settings.setValue("prefs/appearance.theme", "forest");  // the mirror wins over the earlier key
        QCOMPARE(Prefs::string("appearance.theme"), QString("forest"));
        QCOMPARE(Prefs::number("no.such.setting"), 0.0);
        QCOMPARE(Prefs::string("no.such.setting"), QString());

        QSignalSpy changed(&Prefs::instance(), &Prefs::changed);
        Prefs::setNumber("display.nodeHints", 1);
        Prefs::setNumber("display.nodeHints", 1);  // unchanged, still announced while the engine is stopped
        QCOMPARE(changed.count(), 2);
        QCOMPARE(settings.value("prefs/display.nodeHints").toDouble(), 1.0);
    }
};

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
