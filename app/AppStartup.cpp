/*
 * Free functions that settle paths, log output and arguments from the environment, the file system
 * and the argument list. They keep no state between calls, but setupLogFiles() redirects the
 * streams of the whole process. It finds its folder through appDataDir(), which reads the
 * environment afresh on each call, so a change to HALCYRA_APPDATA must come before it.
 */
#include "app/AppStartup.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QtGlobal>
#include <cstdio>

namespace {

// A variable that is set but empty reads like an unset one, so appDataDir() falls through to the
// next choice.
QString environment(const char* name) {
    return qEnvironmentVariable(name);
}

bool isLink(const QString& argument) {
    return argument.startsWith("halcyra:", Qt::CaseInsensitive);
}

constexpr int kParentsSearched = 5;

}  // namespace

QString appDataDir() {
    if (!environment("HALCYRA_APPDATA").isEmpty()) return environment("HALCYRA_APPDATA");
    if (!environment("LOCALAPPDATA").isEmpty()) return QDir(environment("LOCALAPPDATA")).absoluteFilePath("Halcyra");
    if (!environment("XDG_DATA_HOME").isEmpty()) return QDir(environment("XDG_DATA_HOME")).absoluteFilePath("Halcyra");
    return QDir(QDir::homePath()).absoluteFilePath(".local/share/Halcyra");
}

QString setAsideUnreadableSettings() {
    QSettings settings;
    settings.sync();  // reads the file again if another settings object cached it before
    // Only a parse failure counts; a file that cannot be accessed stays where it is.
    if (settings.status() != QSettings::FormatError) return {};
    const QString path = settings.fileName();
    const QString base = path + ".corrupt-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString target = base;
    // A second file in the same second gets "-2", then "-3" and so on. The bound ends the search,
    // and the rename then fails on the existing name instead of overwriting it.
    for (int n = 2; QFileInfo::exists(target) && n < 1000; ++n) target = base + "-" + QString::number(n);
    if (!QFile::rename(path, target)) {
        qWarning("Unreadable settings file %s could not be kept aside", qPrintable(path));
        return {};
    }
    qWarning("Unreadable settings file %s kept as %s", qPrintable(path), qPrintable(target));
    return target;
}

void setupLogFiles() {
    const QDir logs(QDir(appDataDir()).filePath("logs"));
    QDir().mkpath(logs.path());
    const QString current = logs.filePath("engine.log");
    const QString previous = logs.filePath("engine.previous.log");
    // QFile::rename does not replace an existing file, so the older log has to go first.
    QFile::remove(previous);
    QFile::rename(current, previous);

    // The duplicates made by dup2 do not inherit O_CLOEXEC: child processes keep the two streams
    // but not this extra descriptor.
    const int fd = ::open(QFile::encodeName(current).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Text still buffered belongs to the old destination and must leave before the descriptors
    // change.
    std::fflush(stdout);
    std::fflush(stderr);
    // Both streams share one file description, so their lines land in the order they were written.
    if (::dup2(fd, STDOUT_FILENO) >= 0) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        if (::dup2(fd, STDERR_FILENO) >= 0) std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
    ::close(fd);
}

QString findDataPath(const QString& executableDir) {
    QDir folder(executableDir);
    // The bound is inclusive: the starting folder plus five ancestors makes six folders.
    for (int examined = 0; examined <= kParentsSearched; ++examined) {
        for (const char* candidate : {"data", "bin/data"}) {
            const QString path = folder.filePath(candidate);
            if (QFileInfo::exists(QDir(path).filePath("shaders"))) return QDir::cleanPath(QDir(path).absolutePath());
        }
        // Fails at the root, which ends the search early.
        if (!folder.cdUp()) break;
    }
    return {};
}

QString appDataArgument(const QStringList& arguments) {
    const qsizetype index = arguments.indexOf("--appdata");
    // An index of 0 is the program path and -1 means not found. With "--appdata" as the last
    // argument there is no value, so the result is empty.
    if (index > 0 && index + 1 < arguments.size()) return arguments[index + 1];
    return {};
}

QString linkArgument(const QStringList& arguments) {
    // The signed index lets an empty list start at -1 and skip the loop.
    for (qsizetype i = arguments.size() - 1; i >= 1; --i)
        if (isLink(arguments[i])) return arguments[i];
    return {};
}

QStringList restartArguments(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!isLink(arguments[i])) kept << arguments[i];
    return kept;
}

void UrlSink::open(const QUrl& url) {
    qInfo("[test] not opening %s", url.toString().toLocal8Bit().constData());
}
