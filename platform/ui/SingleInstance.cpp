#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

namespace zv::ui {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");

QString RuntimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

// A wait of at most `most` ms that never runs past the deadline (nor is 0, which would not wait).
int Slice(const QDeadlineTimer &deadline, int most)
{
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, most));
}

} // namespace

QString SingleInstanceKey(const QString &registryRoot)
{
    QString root = QDir::cleanPath(QDir(registryRoot).absolutePath());
    const QByteArray hash = QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("zv-instance-") + QString::fromLatin1(hash.left(16));
}

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent), key_(key), folder_(RuntimeFolder())
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
}

SingleInstance::~SingleInstance()
{
    server_.close();
    if (lock_)
        lock_->unlock();
}

QString SingleInstance::LockPath() const
{
    return folder_ + QLatin1Char('/') + key_ + QStringLiteral(".lock");
}

QString SingleInstance::SocketPath() const
{
    return folder_ + QLatin1Char('/') + key_ + QStringLiteral(".sock");
}

bool SingleInstance::Start(int waitMs)
{
    if (running_)
        return true;
    lock_ = std::make_unique<QLockFile>(LockPath());
    // Only a lock whose process is gone is stale, however old it is.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        running_ = true;
        // We hold the lock, so a socket left behind belongs to an instance that crashed.
        QLocalServer::removeServer(SocketPath());
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_.listen(SocketPath()))
            qWarning("single instance: cannot listen on %s: %s", qPrintable(SocketPath()),
                     qPrintable(server_.errorString()));
        return true;
    }
    lock_.reset();
    // The running instance may hold the lock a moment before it listens.
    QDeadlineTimer deadline(waitMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(Slice(deadline, 500))) {
            socket.write(kActivate);
            socket.waitForBytesWritten(Slice(deadline, 1000));
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

void SingleInstance::OnConnection()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One short line per request; anything else is ignored.
            while (socket->canReadLine()) {
                if (socket->readLine(64) == kActivate)
                    emit activationRequested();
            }
            if (socket->bytesAvailable() > 64)
                socket->abort();
        });
    }
}

} // namespace zv::ui
