#pragma once
// The real program launched under the X server on an app-data folder of its own, with its log
// mirror: for the tests that watch what the program itself does. Every copy a test launches (or
// script that starts one) ends with the test, however the test ends: a destroyed QProcess kills its
// copy, and the kernel kills a copy whose test died without running its destructors. SIGKILL ends a
// copy the test had stopped (SIGSTOP) as well.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QtTest>
#include <csignal>

#include "tests/support/ChildProcess.h"

namespace halcyra::program {

// Sanitizer builds run several times slower: time limits and lateness allowances grow with them.
constexpr int kTimeScale = HALCYRA_TIMEOUT_SCALE;

// How long a copy may take to start, reach a line of its log or end: only a hang takes longer. A
// machine under a load of 90 on 8 processors has taken over 20 s to start one, and a second copy
// over 10 s to hand its link over and end (1.7 to 4.2 s under a load of 40 to 60).
constexpr int kHangMs = 60000 * kTimeScale;

// Call before process.start().
inline void endWithTheTest(QProcess& process) {
    process.setChildProcessModifier([test = ::getpid()] { halcyra::test::endWithTheTest(test); });
}

// The stored form of the Parameter with this id, wherever the settings hold it.
inline QJsonObject storedParameter(const QJsonValue& value, const QString& paramId) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.value("paramId").toString() == paramId) return object;
        for (const QJsonValue& member : object) {
            const QJsonObject found = storedParameter(member, paramId);
            if (!found.isEmpty()) return found;
        }
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            const QJsonObject found = storedParameter(element, paramId);
            if (!found.isEmpty()) return found;
        }
    }
    return {};
}

inline QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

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
        endWithTheTest(process);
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
    bool waitFor(const QString& text, int timeoutMs = kHangMs) {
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
    int terminate(int timeoutMs = kHangMs) {
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(timeoutMs)) return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QProcess process;
    QString mirrorPath;
};

}  // namespace halcyra::program
