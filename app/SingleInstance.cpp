#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {
constexpr int kHandOverWaitMs = 2000;
}  // namespace

QString SingleInstance::serverNameFor(const QString& dir) {
    // The path keeps its letter case: on Linux two folders that differ only in case are two folders.
    const QByteArray digest =
        QCryptographicHash::hash(QDir(dir).absolutePath().toUtf8(), QCryptographicHash::Sha1).toHex();
    return "Halcyra-" + QString::fromLatin1(digest.left(16));
}

SingleInstance::SingleInstance(const QString& dir, QObject* parent) : QObject(parent), name(serverNameFor(dir)) {
    QDir().mkpath(dir);
    lock = std::make_unique<QLockFile>(QDir(dir).filePath("halcyra.lock"));
    lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryPrimary(int waitMs) {
    // A lock of a copy that has died is taken over at once; only a live holder makes this wait.
    if (!lock->tryLock(waitMs)) return false;
    server = new QLocalServer(this);
    QLocalServer::removeServer(name);  // left behind by a copy that crashed
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (server->listen(name)) connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

bool SingleInstance::isFolderUnwritable() const {
    return lock->error() == QLockFile::PermissionError || lock->error() == QLockFile::UnknownError;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) return;
            const QString request = QString::fromUtf8(socket->readLine()).trimmed();
            emit requestReceived(request);
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::send(const QString& request) {
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::ReadWrite);
    if (!socket.waitForConnected(kHandOverWaitMs)) return false;
    socket.write(request.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kHandOverWaitMs)) return false;
    socket.waitForDisconnected(kHandOverWaitMs);
    return true;
}

void SingleInstance::release() {
    if (server) server->close();
    lock->unlock();
}
