#pragma once
// One running copy per app-data folder: the first copy holds "halcyra.lock" there and listens on a
// user-only local socket; a later copy hands its request (a link, or nothing) over as one line and exits.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock (waiting at most waitMs while another copy holds it) and listens; false when
    // another copy holds the lock or the folder cannot be written (isFolderUnwritable).
    bool tryPrimary(int waitMs = 0);
    // The last tryPrimary failed because the lock file cannot be made, not because a copy holds it.
    bool isFolderUnwritable() const;
    // From a later copy: hands the request to the first copy; false when it cannot be reached.
    bool send(const QString& request);
    // Closes the server and unlocks, so that a restarted copy can become the first copy.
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
