// The real program under the X server: start-up lines, the log files, one copy per app-data folder,
// and the failures that must leave the window up.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "app/SingleInstance.h"

namespace {

// One launched copy of the program, its app-data folder and its log mirror.
class Program {
public:
    Program(const QString& appData, const QStringList& extraArguments = {}, const QString& executable = HALCYRA_PROGRAM,
            const QString& mirror = QString())
        : mirrorPath(mirror.isEmpty() ? QDir(appData).filePath("mirror.log") : mirror) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HALCYRA_LOG", mirrorPath);
        environment.remove("HALCYRA_DATA_DIR");  // the program finds its data folder itself
        process.setProcessEnvironment(environment);
        QFile::remove(mirrorPath);  // no line of an earlier copy may satisfy a wait
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(executable, QStringList{"--appdata", appData} + extraArguments);
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString mirror() const {
        QFile file(mirrorPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool waitFor(const QString& text, int timeoutMs = 20000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (mirror().contains(text)) return true;
            if (process.state() == QProcess::NotRunning) return false;
            QTest::qWait(50);
        }
        return false;
    }
    // Closes the window the way the desktop does at log-out; the exit code, or -1 when it did not end.
    int terminate(int timeoutMs = 15000) {
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(timeoutMs)) return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QProcess process;
    QString mirrorPath;
};

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    void startsLogsStatisticsAndStopsCleanly() {
        QTemporaryDir appData;
        QString firstRunLog;
        {
            Program program(appData.path());
            QVERIFY(program.waitFor("[graph] 0 nodes, 0 connections"));
            QVERIFY(program.waitFor("[stats]", 5000));
            QTest::qWait(2100);
            const QStringList lines = program.mirror().split('\n', Qt::SkipEmptyParts);
            QVERIFY(lines.size() >= 5);
            QVERIFY(lines[0].contains(
                QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\[engine\\] starting, data path ")));
            QVERIFY(lines[0].endsWith(QDir::cleanPath(HALCYRA_DATA_DIR)));
            QVERIFY(lines[1].contains("[engine] running at 1280x720 — "));
            QVERIFY(lines[2].contains("[graph] 0 nodes, 0 connections"));
            const int stats = int(program.mirror().count("[stats] engine "));
            QVERIFY2(stats >= 2 && stats <= 5, qPrintable(program.mirror()));
            QVERIFY(program.mirror().contains(QRegularExpression("\\[stats\\] engine \\d+\\.\\d fps\n")));
            QCOMPARE(program.terminate(), 0);
            firstRunLog = readFile(QDir(appData.path()).filePath("logs/engine.log"));
            QVERIFY(!firstRunLog.isEmpty());
        }
        Program second(appData.path());
        QVERIFY(second.waitFor("[engine] running at"));
        QCOMPARE(readFile(QDir(appData.path()).filePath("logs/engine.previous.log")), firstRunLog);
        QCOMPARE(second.terminate(), 0);
    }

    void secondCopyHandsOverAndExits() {
        QTemporaryDir appData;
        Program first(appData.path());
        QVERIFY(first.waitFor("[engine] running at"));
        const QString logBefore = readFile(QDir(appData.path()).filePath("logs/engine.log"));

        QElapsedTimer clock;
        clock.start();
        Program second(appData.path(), {"halcyra:hello"}, HALCYRA_PROGRAM, appData.filePath("second.log"));
        QVERIFY(second.process.waitForFinished(3000));
        QVERIFY(clock.elapsed() < 3000);
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(first.waitFor("[link] ignored halcyra:hello", 3000));
        QVERIFY(!QFile::exists(appData.filePath("second.log")));  // the second copy touched no log
        QVERIFY(readFile(QDir(appData.path()).filePath("logs/engine.log")).startsWith(logBefore));

        // A copy that dies leaves its lock and socket behind; the next copy takes over both.
        first.process.kill();
        first.process.waitForFinished(5000);
        Program third(appData.path());
        QVERIFY(third.waitFor("[engine] running at"));
        Program fourth(appData.path(), {"halcyra:again"}, HALCYRA_PROGRAM, appData.filePath("fourth.log"));
        QVERIFY(fourth.process.waitForFinished(3000));
        QVERIFY(third.waitFor("[link] ignored halcyra:again", 3000));
        QCOMPARE(third.terminate(), 0);

        // Once the first copy has exited, a new one wins the lock at once.
        SingleInstance next(appData.path());
        clock.restart();
        QVERIFY(next.tryPrimary());
        QVERIFY(clock.elapsed() < 500);
    }

    void noDataFolderKeepsTheWindowUp() {
        QTemporaryDir appData, elsewhere;
        const QString copy = QDir(elsewhere.path()).filePath("halcyra");
        QVERIFY(QFile::copy(HALCYRA_PROGRAM, copy));
        QFile::setPermissions(copy, QFile::permissions(HALCYRA_PROGRAM));
        Program program(appData.path(), {}, copy);
        QVERIFY(program.waitFor("[engine] ERROR engine failed to initialise"));
        QVERIFY(program.mirror().contains("[engine] starting, data path \n"));
        QTest::qWait(1000);
        QCOMPARE(program.process.state(), QProcess::Running);
        QCOMPARE(program.terminate(), 0);
    }

    // Also: an unreadable settings file is kept aside and the program starts on defaults.
    void unopenableLogMirrorRunsWithoutIt() {
        QTemporaryDir appData;
        const QString ini = QDir(appData.path()).filePath("settings/Halcyra/Halcyra.ini");
        QVERIFY(QDir().mkpath(QFileInfo(ini).path()));
        {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General\nprefs\\appearance.theme=ember\n");
        }
        Program program(appData.path(), {}, HALCYRA_PROGRAM, "/nonexistent-folder/mirror.log");
        QTest::qWait(3000);
        QCOMPARE(program.process.state(), QProcess::Running);
        QVERIFY(readFile(QDir(appData.path()).filePath("logs/engine.log")).size() > 0);
        QCOMPARE(program.terminate(), 0);
        const QStringList kept = QDir(QFileInfo(ini).path()).entryList({"Halcyra.ini.corrupt-*"});
        QCOMPARE(kept.size(), 1);
        QVERIFY(readFile(QDir(QFileInfo(ini).path()).filePath(kept[0])).contains("theme=ember"));
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
