#pragma once
// A workspace whose one clip is a named pipe nobody writes, for the quit test and the quit benchmark:
// the clip's open is still waiting on the pipe when the program is told to quit.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace halcyra::test {

// Makes the pipe "live.webm" in `appData` and a config.json there whose only source plays it; false
// when either could not be written.
inline bool writePipeClipWorkspace(const QString& appData) {
    const QString pipe = QDir(appData).filePath("live.webm");
    if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0) return false;
    const QJsonObject source{{"path", pipe},
                             {"id", "live-1"},
                             {"sourceName", "live"},
                             {"videoSourceType", 1},
                             {"mute", true},
                             {"volume", 0.5},
                             {"boomerang", false},
                             {"x", 100},
                             {"y", 100},
                             {"settings", QJsonObject{{"param", QJsonObject{}}, {"osc", QJsonObject{}}}}};
    QFile config(QDir(appData).filePath("config.json"));
    return config.open(QIODevice::WriteOnly) &&
           config.write(QJsonDocument(QJsonObject{{"sources", QJsonObject{{"live-1", source}}}}).toJson()) > 0;
}

}  // namespace halcyra::test
