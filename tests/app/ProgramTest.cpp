// The real program under the X server: start-up lines, the log files, one copy per app-data folder,
// and the failures that must leave the window up.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include "app/SingleInstance.h"
#include "tests/app/PipeClipWorkspace.h"
#include "tests/app/ProgramSupport.h"

// Xlib after every Qt header: its macros (None, Status, Bool) would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using halcyra::program::kHangMs;
using halcyra::program::kTimeScale;
using halcyra::program::Program;
using halcyra::program::readFile;

// How late a watchdog report may come: its first tick past the threshold (100 ms), plus what a busy
// machine adds to its wake-up (over 50 ms seen beside stress-ng at three times the cores), and a
// sanitizer slows its thread more than the others.
constexpr int kReportLatenessMs = kTimeScale > 1 ? 1000 : 400;

// Other programs' windows come and go under the test's X server: one that goes between XQueryTree
// and a read of it answers BadWindow, which Xlib's own handler would end the test for. Here the read
// fails and the window is passed over; any other error is shown.
int passOverVanishedWindows(Display*, XErrorEvent* error) {
    if (error->error_code != BadWindow)
        qWarning("X error %d on request %d", int(error->error_code), int(error->request_code));
    return 0;
}

// Calls `use` with every top-level window of the process; how many there were.
int forEachWindowOf(qint64 pid, const std::function<void(Display*, Window)>& use) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    const XErrorHandler previousHandler = XSetErrorHandler(passOverVanishedWindows);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = DefaultRootWindow(display), parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int found = 0;
    if (pidAtom != None && XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data && items == 1 && qint64(*reinterpret_cast<unsigned long*>(data)) == pid) {
                use(display, children[i]);
                ++found;
            }
            if (data) XFree(data);
        }
    }
    if (children) XFree(children);
    XSync(display, False);  // the errors of requests sent without a reply come in here
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
    return found;
}

// Sends the close request of a window manager to every top-level window of the process; how many.
int closeWindowsOf(qint64 pid) {
    return forEachWindowOf(pid, [](Display* display, Window window) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    });
}

// Calls `use` with every top-level window of the process that is on screen, and its title.
void forEachShownWindowOf(qint64 pid, const std::function<void(Window, const QString&)>& use) {
    forEachWindowOf(pid, [&use](Display* display, Window window) {
        XWindowAttributes attributes = {};
        char* name = nullptr;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, window, &name) && name)
            use(window, QString::fromLocal8Bit(name));
        if (name) XFree(name);
    });
}

// The titles of the process's windows that are on screen.
QStringList shownWindowTitlesOf(qint64 pid) {
    QStringList titles;
    forEachShownWindowOf(pid, [&titles](Window, const QString& title) { titles << title; });
    return titles;
}

// The process's main window when it is on screen, else 0.
Window shownMainWindowOf(qint64 pid) {
    Window shown = 0;
    forEachShownWindowOf(pid, [&shown](Window window, const QString& title) {
        if (title == "Halcyra" || title.endsWith(" — Halcyra")) shown = window;
    });
    return shown;
}

Atom atomNamed(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// The test server runs no window manager, so the test does a window manager's part in the X
// server, as the program sees it: maximising sets the window's state atoms; minimising unmaps it
// and marks it iconic.
void maximizeAsTheWindowManagerDoes(Display* display, Window window) {
    const Atom states[] = {atomNamed(display, "_NET_WM_STATE_MAXIMIZED_VERT"),
                           atomNamed(display, "_NET_WM_STATE_MAXIMIZED_HORZ")};
    XChangeProperty(display, window, atomNamed(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), 2);
    XFlush(display);
}
void minimizeAsTheWindowManagerDoes(Display* display, Window window) {
    XUnmapWindow(display, window);
    const Atom hidden = atomNamed(display, "_NET_WM_STATE_HIDDEN");
    XChangeProperty(display, window, atomNamed(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&hidden), 1);
    const long iconic[] = {IconicState, 0};
    const Atom wmState = atomNamed(display, "WM_STATE");
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(iconic), 2);
    XFlush(display);
}

// Pings the window as a window manager does and waits for its answer: the program has then dealt
// with every X event sent to it before, on its GUI thread. False when no answer came in time.
bool pingAnswered(Display* display, Window window, int timeoutMs) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, StructureNotifyMask);  // the answer goes to the root window
    const Atom ping = atomNamed(display, "_NET_WM_PING");
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atomNamed(display, "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = long(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        while (XPending(display)) {
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.window == root && Atom(event.xclient.data.l[0]) == ping &&
                Window(event.xclient.data.l[2]) == window)
                return true;
        }
        QTest::qWait(10);
    }
    return false;
}

bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes = {};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The names of the state atoms the window carries.
QStringList netWmStates(Display* display, Window window) {
    QStringList names;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atomNamed(display, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
        for (unsigned long i = 0; i < items; ++i) {
            char* name = XGetAtomName(display, reinterpret_cast<Atom*>(data)[i]);
            names << QString::fromLatin1(name);
            XFree(name);
        }
    }
    if (data) XFree(data);
    return names;
}

// Waits until nothing listens under the single-instance server name any more: the copy that held
// it has begun to quit. False when it still listens after timeoutMs.
bool waitUntilNotListening(const QString& serverName, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QLocalSocket probe;
        probe.connectToServer(serverName);
        if (!probe.waitForConnected(1000)) return true;
        probe.abort();
        QTest::qWait(5);
    }
    return false;
}

// Sets HALCYRA_TEST_FAULT for the copies launched while it lives.
struct TestFault {
    explicit TestFault(const QByteArray& faults) { qputenv("HALCYRA_TEST_FAULT", faults); }
    ~TestFault() { qunsetenv("HALCYRA_TEST_FAULT"); }
};

// One watchdog report of engine.log: its banner's number and the threads it lists, in order, each
// with its label and frame count.
struct Report {
    qint64 ms = -1;
    QStringList threadLabels;
    QList<int> frameCounts;
    QStringList lines;  // the banner and what follows it
};
QList<Report> reportsIn(const QString& log, const QString& banner) {
    QList<Report> reports;
    const QStringList lines = log.split('\n');
    static const QRegularExpression number(" (\\d+) ms ===$");
    static const QRegularExpression thread("^-- thread \\d+( \\((UI|engine)\\))?$");
    Report* current = nullptr;
    for (const QString& line : lines) {
        if (line.startsWith("=== ")) {
            current = nullptr;
            if (!line.startsWith(banner)) continue;
            reports.append(Report{});
            current = &reports.last();
            current->ms = number.match(line).captured(1).toLongLong();
        } else if (current && line.startsWith("-- thread ")) {
            const QRegularExpressionMatch match = thread.match(line);
            current->threadLabels.append(match.hasMatch() ? match.captured(2) : "?");
            current->frameCounts.append(0);
        } else if (current && line.startsWith("  #") && !current->frameCounts.isEmpty()) {
            ++current->frameCounts.last();
        } else if (current && !line.isEmpty()) {
            current = nullptr;  // other output ends the report
        }
        if (current) current->lines.append(line);
    }
    return reports;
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
            QVERIFY(program.waitFor("[stats]"));
            QTest::qWait(2100);
            QTRY_VERIFY_WITH_TIMEOUT(program.mirror().count("[stats] engine ") >= 2, kHangMs);
            const QStringList lines = program.mirror().split('\n', Qt::SkipEmptyParts);
            QVERIFY(lines.size() >= 5);
            QVERIFY(lines[0].contains(
                QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\[engine\\] starting, data path ")));
            QVERIFY(lines[0].endsWith(QDir::cleanPath(HALCYRA_DATA_DIR)));
            QVERIFY(lines[1].contains("[engine] running at 1280x720 — "));
            QVERIFY(lines[2].contains("[graph] 0 nodes, 0 connections"));
            const int stats = int(program.mirror().count("[stats] engine "));
            QVERIFY2(stats >= 2 && stats <= 5 * kTimeScale, qPrintable(program.mirror()));
            QVERIFY(program.mirror().contains(QRegularExpression("\\[stats\\] engine \\d+\\.\\d fps\n")));
            const QString logPath = QDir(appData.path()).filePath("logs/engine.log");
            const qsizetype loggedBeforeQuit = readFile(logPath).size();
            // A HANG report written while the program closes may be of a stall the UI thread was
            // already in when the quit came (a repaint waiting on a starved X server). When the report
            // appeared, less the age it gives, bounds the thread's last heartbeat from above.
            QElapsedTimer sinceQuit;
            sinceQuit.start();
            ::kill(pid_t(program.process.processId()), SIGTERM);
            qint64 hangSeenMs = -1;
            while (!program.process.waitForFinished(20) && sinceQuit.elapsed() < kHangMs)
                if (hangSeenMs < 0 && readFile(logPath).mid(loggedBeforeQuit).contains("=== HANG"))
                    hangSeenMs = sinceQuit.elapsed();
            if (hangSeenMs < 0) hangSeenMs = sinceQuit.elapsed();
            QCOMPARE(program.process.state(), QProcess::NotRunning);
            QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.process.exitCode(), 0);
            firstRunLog = readFile(logPath);
            QVERIFY(!firstRunLog.isEmpty());
            const QList<Report> hangs =
                reportsIn(firstRunLog.mid(loggedBeforeQuit), "=== HANG: the UI thread has been unresponsive for ");
            // Stalled before the quit: the thread missed a whole heartbeat period (250 ms) before the signal.
            const bool isStalledBeforeQuit = hangs.size() == 1 && hangSeenMs - hangs[0].ms < -250;
            QVERIFY2(hangs.isEmpty() || isStalledBeforeQuit,
                     qPrintable("shutting down is no hang (report seen " + QString::number(hangSeenMs) +
                                " ms after the quit):\n" + firstRunLog.mid(loggedBeforeQuit)));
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
        QVERIFY(second.process.waitForFinished(kHangMs));
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(first.waitFor("[link] ignored halcyra:hello"));
        QVERIFY(!QFile::exists(appData.filePath("second.log")));  // the second copy touched no log
        QVERIFY(readFile(QDir(appData.path()).filePath("logs/engine.log")).startsWith(logBefore));

        // A copy that dies leaves its lock and socket behind; the next copy takes over both.
        first.process.kill();
        first.process.waitForFinished(5000);
        Program third(appData.path());
        QVERIFY(third.waitFor("[engine] running at"));
        Program fourth(appData.path(), {"halcyra:again"}, HALCYRA_PROGRAM, appData.filePath("fourth.log"));
        QVERIFY(fourth.process.waitForFinished(kHangMs));
        QVERIFY(third.waitFor("[link] ignored halcyra:again"));
        QCOMPARE(third.terminate(), 0);

        // Once the first copy has exited, a new one wins the lock at once.
        SingleInstance next(appData.path());
        clock.restart();
        QVERIFY(next.tryPrimary());
        QVERIFY(clock.elapsed() < 500);
    }

    // A maximised window, minimised, then a second copy: the hand-over brings the window back
    // maximised, and the next start opens maximised too (the state the window keeps in its settings).
    void aHandOverBringsTheWindowBackAsItWas() {
        QTemporaryDir appData;
        const QString ini = QDir(appData.path()).filePath("settings/Halcyra/Halcyra.ini");
        Program first(appData.path());
        QVERIFY(first.waitFor("[engine] running at"));
        Window window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = shownMainWindowOf(first.process.processId())) != 0, 10000 * kTimeScale);
        std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
        QVERIFY(display);

        maximizeAsTheWindowManagerDoes(display.get(), window);
        QTRY_VERIFY_WITH_TIMEOUT(readFile(ini).contains("windowMaximized=true"), 5000 * kTimeScale);
        minimizeAsTheWindowManagerDoes(display.get(), window);
        QVERIFY(pingAnswered(display.get(), window, 5000 * kTimeScale));

        Program second(appData.path(), {}, HALCYRA_PROGRAM, appData.filePath("second.log"));
        QVERIFY(second.process.waitForFinished(kHangMs));
        QCOMPARE(second.process.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(isViewable(display.get(), window), 5000 * kTimeScale);
        // Once the program has answered a ping sent after the window came back, it has stored the
        // state it brought the window back in.
        QVERIFY(pingAnswered(display.get(), window, 5000 * kTimeScale));
        QVERIFY2(readFile(ini).contains("windowMaximized=true"), qPrintable(readFile(ini)));
        QCOMPARE(first.terminate(), 0);

        Program next(appData.path());
        QVERIFY(next.waitFor("[engine] running at"));
        QTRY_VERIFY_WITH_TIMEOUT((window = shownMainWindowOf(next.process.processId())) != 0, 10000 * kTimeScale);
        const QStringList states = netWmStates(display.get(), window);
        QVERIFY2(states.contains("_NET_WM_STATE_MAXIMIZED_VERT") && states.contains("_NET_WM_STATE_MAXIMIZED_HORZ"),
                 qPrintable(states.join(' ')));
        QCOMPARE(next.terminate(), 0);
    }

    // A copy started while the running one quits: the quitting copy takes no request, so the new
    // copy says in a window that it waits, and opens with its own link once the old one has ended.
    void relaunchDuringAQuitWaitsAndOpens() {
        QTemporaryDir appData;
        // A long engine step holds the first copy's quit where it waits for the engine, with its
        // lock still held; stopping the process there holds it as long as the test needs.
        std::optional<Program> held;
        {
            TestFault fault("engine-stall=10000");  // the first copy's only
            held.emplace(appData.path());
        }
        Program& first = *held;
        const QString logPath = QDir(appData.path()).filePath("logs/engine.log");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kHangMs && !readFile(logPath).contains("=== ENGINE STALL")) QTest::qWait(50);
        QVERIFY(readFile(logPath).contains("=== ENGINE STALL"));
        const pid_t firstPid = pid_t(first.process.processId());
        ::kill(firstPid, SIGTERM);
        QVERIFY(waitUntilNotListening(SingleInstance::serverNameFor(appData.path()), kHangMs));
        ::kill(firstPid, SIGSTOP);
        QVERIFY2(QFile::exists(QDir(appData.path()).filePath("halcyra.lock")), "the quit is still under way");

        Program second(appData.path(), {"halcyra:relaunch"}, HALCYRA_PROGRAM, appData.filePath("second.log"));
        clock.restart();
        while (clock.elapsed() < kHangMs && !shownWindowTitlesOf(second.process.processId()).contains("Halcyra"))
            QTest::qWait(50);
        QCOMPARE(shownWindowTitlesOf(second.process.processId()), QStringList({"Halcyra"}));
        QCOMPARE(second.process.state(), QProcess::Running);
        QVERIFY2(!QFile::exists(appData.filePath("second.log")), "it waits: no window of its own, no log");

        ::kill(firstPid, SIGCONT);
        QVERIFY(first.process.waitForFinished(kHangMs));
        QCOMPARE(first.process.exitCode(), 0);
        QVERIFY(second.waitFor("[engine] running at"));
        QVERIFY(second.waitFor("[link] ignored halcyra:relaunch"));
        QCOMPARE(second.terminate(), 0);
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

    // A workspace whose clip is a named pipe nobody writes: the clip's open waits on the pipe when
    // the session ends. The shutdown cancels that open, so the program exits cleanly, neither
    // waiting the open out nor leaving its thread behind. (How long a quit takes depends on the
    // machine's load; a blocked one never ends.)
    void aClipWaitingOnAPipeHoldsNoExit() {
        QTemporaryDir appData;
        QVERIFY(halcyra::test::writePipeClipWorkspace(appData.path()));
        Program program(appData.path());
        QVERIFY(program.waitFor("[graph] 1 nodes"));
        QCOMPARE(program.terminate(), 0);
        const QString log = readFile(QDir(appData.path()).filePath("logs/engine.log"));
        QVERIFY2(!log.contains("gave up"), qPrintable(log));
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
        // The engine's output reaches engine.log, and the program runs on for at least three seconds.
        const QString logPath = QDir(appData.path()).filePath("logs/engine.log");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kHangMs && readFile(logPath).isEmpty()) QTest::qWait(100);
        QVERIFY(!readFile(logPath).isEmpty());
        QTest::qWait(int(std::max<qint64>(0, 3000 - clock.elapsed())));
        QCOMPARE(program.process.state(), QProcess::Running);
        QCOMPARE(program.terminate(), 0);
        const QStringList kept = QDir(QFileInfo(ini).path()).entryList({"Halcyra.ini.corrupt-*"});
        QCOMPARE(kept.size(), 1);
        QVERIFY(readFile(QDir(QFileInfo(ini).path()).filePath(kept[0])).contains("theme=ember"));
    }

    // A fatal signal on the engine thread leaves the crashing thread's frames in engine.log and a
    // non-zero end; when naming the frames runs out of time the report still has every frame, unnamed.
    void engineCrashWritesFramesAndExitsNonZero_data() {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<bool>("named");
        QTest::newRow("named") << QByteArray("engine-crash") << true;
        QTest::newRow("naming out of time") << QByteArray("engine-crash-unnamed") << false;
    }
    void engineCrashWritesFramesAndExitsNonZero() {
        QFETCH(QByteArray, fault);
        QFETCH(bool, named);
        QTemporaryDir appData;
        TestFault testFault(fault);
        Program program(appData.path());
        QVERIFY(program.process.waitForFinished(kHangMs));
        QCOMPARE(program.process.exitStatus(), QProcess::CrashExit);
        const QString log = readFile(QDir(appData.path()).filePath("logs/engine.log"));
        const qsizetype banner = log.indexOf("\n=== CRASH: signal 11 (SIGSEGV) sent by process ");
        QVERIFY2(banner >= 0, qPrintable(log));
        const QStringList after = log.mid(banner + 1).split('\n');
        QVERIFY(after.size() > 4);
        QVERIFY2(after[1].contains(QRegularExpression("^-- thread \\d+ \\(engine\\)$")), qPrintable(after[1]));
        // The frame lines of the stall reports, numbered from 0: module and offset, then the function and
        // its offset, internal functions named from the module's full symbol table.
        static const QRegularExpression frame("^  #\\d\\d \\S+\\+0x[0-9a-f]+  .+\\+0x[0-9a-f]+$");
        int frames = 0;
        for (int i = 2; i < after.size() && after[i].startsWith("  #"); ++i, ++frames) {
            QVERIFY2(frame.match(after[i]).hasMatch(), qPrintable(after[i]));
            QVERIFY2(after[i].startsWith(QString("  #%1 ").arg(frames, 2, 10, QChar('0'))), qPrintable(after[i]));
        }
        QVERIFY(frames >= 2);
        const QString report = QStringList(after.mid(0, 2 + frames)).join('\n');
        const QRegularExpression engineMain("  #\\d\\d libhalcyra\\S*\\+0x[0-9a-f]+  engineThreadMain\\(\\)\\+0x");
        if (named) {
            QVERIFY2(report.contains(engineMain), qPrintable(log));
            return;
        }
        // The engine's frames are there, by module and offset only, and a note says from where.
        QVERIFY2(!report.contains(engineMain), qPrintable(log));
        QVERIFY2(report.contains(QRegularExpression("  #\\d\\d libhalcyra\\S*\\+0x[0-9a-f]+  \\?\\+0x0(\n|$)")),
                 qPrintable(log));
        QVERIFY2(after.value(2 + frames)
                     .contains(QRegularExpression("^  \\(frames from #\\d\\d on could not be named in time\\)$")),
                 qPrintable(log));
    }

    // The About box names the "licenses" folder next to the program: the build puts the notices of
    // the libraries and of the fonts there.
    void licenceNoticesLieNextToTheProgram() {
        const QDir notices(QFileInfo(HALCYRA_PROGRAM).dir().filePath("licenses"));
        const QString index = readFile(notices.filePath("README.txt"));
        for (const char* library : {"Qt 6", "FFmpeg", "FreeType", "RtMidi", "PulseAudio"})
            QVERIFY2(index.contains(QString(library) + ": "), library);
        for (const QString& line : index.split('\n', Qt::SkipEmptyParts)) {
            if (!line.contains(": ")) continue;
            const QString file = line.section(": ", 1);
            QVERIFY2(readFile(notices.filePath(file)).size() > 100, qPrintable(file));
        }
        QVERIFY(readFile(notices.filePath("fonts/README.md")).contains("windows.ttf"));
        QVERIFY(readFile(notices.filePath("libqt6core6.copyright")).contains("LGPL"));
    }

    // An app-data folder that cannot be written is named on standard error and in a message box, and
    // the program ends with a failure instead of posing as a second copy.
    void unwritableAppDataFolderIsNamedAndFails() {
        QTemporaryDir base;
        const QString blocker = QDir(base.path()).filePath("not-a-folder");
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));  // a file where a folder must go: unwritable even for root
        }
        const QString appData = blocker + "/appdata";
        QProcess process;
        halcyra::program::endWithTheTest(process);
        process.start(HALCYRA_PROGRAM, {"--appdata", appData});
        QVERIFY(process.waitForStarted());
        QByteArray errors;
        QElapsedTimer clock;
        clock.start();
        // The message box waits for its OK; the window manager's close stands in for the click.
        while (process.state() != QProcess::NotRunning && clock.elapsed() < kHangMs) {
            errors += process.readAllStandardError();
            if (errors.contains("cannot write")) closeWindowsOf(process.processId());
            process.waitForFinished(200);
        }
        errors += process.readAllStandardError();
        QCOMPARE(process.state(), QProcess::NotRunning);
        QVERIFY2(errors.contains("Halcyra cannot write to its app-data folder " + appData.toUtf8() + "\n"),
                 errors.constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(!QFileInfo(blocker).isDir());
    }

    // Two 1.5 s engine stalls give two ENGINE STALL reports, one each; a 5 s GUI block gives one HANG
    // report. Each lists the GUI thread, then the engine thread, with their frames.
    void stallsAndHangsAreReportedOncePerEpisode() {
        QTemporaryDir appData;
        TestFault fault("engine-stall=1500,engine-stall=1500,gui-block=5000");
        Program program(appData.path());
        QVERIFY(program.waitFor("[engine] running at"));
        const QString logPath = QDir(appData.path()).filePath("logs/engine.log");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kHangMs && !readFile(logPath).contains("=== HANG")) QTest::qWait(100);
        QTest::qWait(4000);  // the rest of the block and after: no second report
        const QString log = readFile(logPath);
        QCOMPARE(program.terminate(), 0);

        const QList<Report> stalls = reportsIn(log, "=== ENGINE STALL: an engine frame has run for ");
        // A sanitizer build also has slow frames of its own, which are reported too.
        if (kTimeScale > 1)
            QVERIFY(stalls.size() >= 2);
        else
            QCOMPARE(stalls.size(), 2);
        for (const Report& stall : stalls) {
            QVERIFY2(stall.ms >= 700 && stall.ms <= 700 + kReportLatenessMs, qPrintable(QString::number(stall.ms)));
            QVERIFY(stall.threadLabels.size() >= 3);
            QCOMPARE(stall.threadLabels.mid(0, 2), QStringList({"UI", "engine"}));
            QVERIFY(!stall.threadLabels.mid(2).contains("UI") && !stall.threadLabels.mid(2).contains("engine"));
            // The UI thread is caught wherever it is: in code the software renderer compiled at run
            // time the unwinder stops after the signal's own frame, so its answer is what counts. The
            // engine thread sits in the stall's sleep, and its frames are all there.
            QVERIFY2(stall.frameCounts[0] >= 1, qPrintable(stall.lines.mid(0, 12).join('\n')));
            QVERIFY2(stall.frameCounts[1] > 2, qPrintable(stall.lines.join('\n')));
        }
        const QList<Report> hangs = reportsIn(log, "=== HANG: the UI thread has been unresponsive for ");
        QCOMPARE(hangs.size(), 1);
        QVERIFY2(hangs[0].ms >= 2000 && hangs[0].ms <= 2000 + kReportLatenessMs,
                 qPrintable(QString::number(hangs[0].ms)));
        QCOMPARE(hangs[0].threadLabels.mid(0, 2), QStringList({"UI", "engine"}));
        QVERIFY2(hangs[0].frameCounts[0] > 2, qPrintable(hangs[0].lines.mid(0, 12).join('\n')));
        QVERIFY(!log.contains("=== CRASH"));
    }
    // An output window whose swap the display server holds (as a stalled one does) when the program
    // quits: the quit does not wait for it, says so once and ends as usual, long before the swap would.
    void aQuitWithAnOutputWindowsSwapHeldEndsInTime() {
        QTemporaryDir appData;
        {
            // A first run leaves an output window open on a node of its show for the next.
            qputenv("HALCYRA_STRESS", "outputwindows");
            Program first(appData.path());
            qunsetenv("HALCYRA_STRESS");
            QVERIFY(first.process.waitForFinished(kHangMs));
            QCOMPARE(first.process.exitCode(), 0);
        }
        TestFault fault("output-swap-hold=" + QByteArray::number(2 * kHangMs));
        Program program(appData.path());
        const QString logPath = QDir(appData.path()).filePath("logs/engine.log");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kHangMs &&
               !readFile(logPath).contains("[output] debug: a presentation holds its swap"))
            QTest::qWait(100);
        QVERIFY2(readFile(logPath).contains("[output] debug: a presentation holds its swap"), "no output window swaps");
        clock.restart();
        QCOMPARE(program.terminate(), 0);
        qInfo("the quit took %lld ms", clock.elapsed());
        QVERIFY2(clock.elapsed() < kHangMs, qPrintable(QString("the quit took %1 ms").arg(clock.elapsed())));
        const QString log = readFile(logPath);
        QCOMPARE(log.count("[output] an output window closed while its presenting thread was stuck"), 1);
        QVERIFY(!log.contains("=== CRASH"));
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
