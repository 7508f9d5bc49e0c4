#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <optional>

namespace {
// The running copy's answer to a request it took, as one line.
constexpr char kTakenAnswer[] = "taken";
// How often a later copy tries again while it waits.
constexpr int kTryEveryMs = 100;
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

bool SingleInstance::tryPrimary() {
    // A lock of a copy that has died is taken over at once; only a live holder keeps it.
    if (!lock->tryLock(0)) return false;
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
            socket->write(QByteArray(kTakenAnswer) + '\n');
            socket->disconnectFromServer();  // after the answer is written
        });
    }
}

void SingleInstance::stopListening() {
    if (!server) return;
    server->close();
    // A connection whose answer is not out yet is closed: its copy then counts its request as not taken.
    for (QLocalSocket* socket : server->findChildren<QLocalSocket*>()) socket->abort();
}

SingleInstance::HandOver SingleInstance::handOver(const QString& request, int waitMs,
                                                  const std::function<bool(int elapsedMs)>& keepWaiting) {
    const QByteArray line = request.toUtf8() + '\n';
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    std::optional<HandOver> outcome;
    auto end = [&](HandOver result) {
        if (outcome) return;
        outcome = result;
        loop.quit();
    };
    QPointer<QLocalSocket> awaited;  // the connection whose answer may still come
    // Owns the connections; declared after what their handlers use, so it goes first.
    QObject connections;
    auto tryOnce = [&] {
        if (outcome) return;
        if (tryPrimary()) return end(HandOver::Primary);
        const int elapsedMs = int(clock.elapsed());
        if (elapsedMs >= waitMs || !keepWaiting(elapsedMs)) return end(HandOver::Unanswered);
        if (awaited) return;
        auto* socket = new QLocalSocket(&connections);
        awaited = socket;
        auto readAnswer = [&end, socket] {
            if (socket->canReadLine() && socket->readLine().trimmed() == kTakenAnswer) end(HandOver::Taken);
        };
        connect(socket, &QLocalSocket::connected, socket, [socket, line] { socket->write(line); });
        connect(socket, &QLocalSocket::readyRead, socket, readAnswer);
        // Refused, or closed without an answer (its copy is on its way out): the next try connects again.
        connect(socket, &QLocalSocket::stateChanged, socket,
                [&awaited, socket, readAnswer](QLocalSocket::LocalSocketState state) {
                    if (state != QLocalSocket::UnconnectedState) return;
                    readAnswer();  // the answer can come with the end of the connection
                    if (awaited == socket) awaited = nullptr;
                    socket->deleteLater();
                });
        socket->connectToServer(name);
    };
    QTimer tick;
    connect(&tick, &QTimer::timeout, &loop, tryOnce);
    tick.start(kTryEveryMs);
    tryOnce();
    if (!outcome) loop.exec();
    return *outcome;
}

void SingleInstance::release() {
    stopListening();
    lock->unlock();
}
