#pragma once
// One running copy per app-data folder: the first copy holds "halcyra.lock" there and listens on a
// user-only local socket; a later copy hands its request (a link, or nothing) over as one line and
// exits once the running copy has answered that it took it. A copy on its way out takes nothing: it
// stops listening when its quit begins, and a later copy waits for its lock instead.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // What became of a later copy's request.
    enum class HandOver {
        Taken,       // the running copy took it
        Primary,     // the copy that held the lock has ended: this copy holds it now
        Unanswered,  // neither happened within the wait, or the wait was given up
    };

    explicit SingleInstance(const QString& dir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens; false when another copy holds the lock or the folder cannot be
    // written (isFolderUnwritable).
    bool tryPrimary();
    // The last tryPrimary failed because the lock file cannot be made, not because a copy holds it.
    bool isFolderUnwritable() const;
    // From a later copy: hands the request over and waits at most waitMs until the running copy has
    // taken it or has ended (then this copy holds the lock, as after tryPrimary). Until then it keeps
    // trying both, so a copy that starts listening meanwhile may take the request. keepWaiting is
    // asked with the time waited so far, about every 100 ms; false gives up.
    HandOver handOver(const QString& request, int waitMs, const std::function<bool(int elapsedMs)>& keepWaiting);
    // The quit has begun: requests not yet read, and any later ones, are refused.
    void stopListening();
    // Stops listening and unlocks, so that a restarted copy can become the first copy.
    void release();
    const QString& serverName() const { return name; }

    // "Halcyra-" and 16 hex digits of the SHA-1 of the folder's absolute path, letter case kept.
    static QString serverNameFor(const QString& dir);

signals:
    void requestReceived(const QString& request);

private:
    void acceptConnections();

    QString name;
    std::unique_ptr<QLockFile> lock;
    QLocalServer* server = nullptr;
};
