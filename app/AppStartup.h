#pragma once
// What the program settles before its window exists: the per-user app-data folder, the engine's log
// files, the read-only data folder, the link argument and the arguments of a restart.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// HALCYRA_APPDATA when set, else the same per-user folder the engine resolves (LOCALAPPDATA/Halcyra,
// XDG_DATA_HOME/Halcyra, ~/.local/share/Halcyra). Not created here.
QString appDataDir();

// An INI settings file Qt cannot read is moved aside as "<file>.corrupt-<date>-<time>", so the program
// starts on defaults and the user's file is kept. Returns the new name, or empty when nothing moved.
QString setAsideUnreadableSettings();

// Moves logs/engine.log to logs/engine.previous.log and sends standard output and error, unbuffered,
// into a fresh engine.log. When engine.log cannot be opened both streams stay as they were.
void setupLogFiles();

// From the executable's folder and at most five of its ancestors, nearest first: the first "data" or
// "bin/data" holding "shaders", as a clean absolute path; empty when there is none.
QString findDataPath(const QString& executableDir);

// The value following the first "--appdata" after the program path, or empty.
QString appDataArgument(const QStringList& arguments);
// Of the arguments after the program path, the last beginning with "halcyra:" (any letter case).
QString linkArgument(const QStringList& arguments);
// The arguments after the program path without any link argument, for a restart.
QStringList restartArguments(const QStringList& arguments);

// Swallows the links the program would open (test runs): each becomes one "[test] not opening" line.
class UrlSink : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url);
};
