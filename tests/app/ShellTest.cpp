// Start-up pieces without an engine: the data folder search, the command line, the single-instance
// names, unreadable settings, and the preferences served before the engine starts.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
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

    // A later copy's request counts only when the running copy answers that it took it. A copy on
    // its way out takes nothing: the later copy waits for its lock and becomes the running copy.
    void handOverCountsOnlyATakenRequest() {
        QTemporaryDir dir;
        SingleInstance running(dir.path());
        QVERIFY(running.tryPrimary());
        QSignalSpy received(&running, &SingleInstance::requestReceived);
        const auto keepWaiting = [](int) { return true; };

        SingleInstance later(dir.path());
        QVERIFY(!later.tryPrimary());
        QCOMPARE(later.handOver("halcyra:one", 10000, keepWaiting), SingleInstance::HandOver::Taken);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(), QString("halcyra:one"));

        // The quit has begun: it listens no more, and ends (unlocks) while the later copy waits.
        running.stopListening();
        int asks = 0;
        const auto runningEnds = [&](int) {
            if (++asks == 3) running.release();
            return true;
        };
        QCOMPARE(later.handOver("halcyra:two", 10000, runningEnds), SingleInstance::HandOver::Primary);
        QCOMPARE(received.count(), 1);
        SingleInstance third(dir.path());
        QVERIFY2(!third.tryPrimary(), "the later copy holds the lock now");
        QCOMPARE(third.handOver("", 10000, keepWaiting), SingleInstance::HandOver::Taken);
    }

    // A copy that accepts the connection but never reads it (its event loop has ended) has not taken
    // the request, however long it keeps the connection.
    void unreadRequestIsNotTaken() {
        QTemporaryDir dir;
        SingleInstance quitting(dir.path());
        QVERIFY(quitting.tryPrimary());
        quitting.stopListening();
        QLocalServer unread;
        QLocalServer::removeServer(quitting.serverName());
        QVERIFY(unread.listen(quitting.serverName()));

        SingleInstance later(dir.path());
        bool wasConnected = false;
        const auto endOnceConnected = [&](int) {
            if (wasConnected) {  // the copy goes, without an answer
                unread.close();
                quitting.release();
            }
            wasConnected = wasConnected || unread.hasPendingConnections();
            return true;
        };
        QCOMPARE(later.handOver("halcyra:link", 10000, endOnceConnected), SingleInstance::HandOver::Primary);
        QVERIFY(wasConnected);
    }

    // No copy answers and the lock stays held: the wait ends at its limit, or when it is given up.
    void unansweredHandOverEnds_data() {
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<int>("givenUpAfterAsks");
        QTest::newRow("limit") << 300 << 0;
        QTest::newRow("given up") << 60000 << 2;
    }
    void unansweredHandOverEnds() {
        QFETCH(int, waitMs);
        QFETCH(int, givenUpAfterAsks);
        QTemporaryDir dir;
        SingleInstance holder(dir.path());
        QVERIFY(holder.tryPrimary());
        holder.stopListening();
        SingleInstance later(dir.path());
        int asks = 0;
        const auto keepWaiting = [&](int) { return ++asks != givenUpAfterAsks; };
        QCOMPARE(later.handOver("", waitMs, keepWaiting), SingleInstance::HandOver::Unanswered);
        if (givenUpAfterAsks > 0)
            QCOMPARE(asks, givenUpAfterAsks);
        else
            QVERIFY2(asks > 1, "it tried again while it waited");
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
