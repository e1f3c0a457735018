#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zv::ui {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
constexpr qsizetype kMaxLine = 64;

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

// False when the path does not fit a socket address.
bool AddressOf(const QString &path, sockaddr_un *address)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, name.constData(), static_cast<size_t>(name.size()));
    return true;
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

void CloseFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

bool WaitFor(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int n;
    do {
        n = ::poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

// Connects to the running instance and asks it to come to the front.
bool SendActivate(const QString &path, const QDeadlineTimer &deadline)
{
    sockaddr_un address;
    if (!AddressOf(path, &address))
        return false;
    const int fd = NewSocket();
    if (fd < 0)
        return false;
    bool sent = false;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (rc < 0 && (errno == EAGAIN || errno == EINPROGRESS)) {
        // The listener's queue is full: wait for room.
        int error = 0;
        socklen_t size = sizeof error;
        if (WaitFor(fd, POLLOUT, Slice(deadline, 500)) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
            error == 0)
            rc = 0;
    }
    if (rc == 0) {
        qsizetype done = 0;
        while (done < kActivate.size()) {
            const ssize_t n =
                ::send(fd, kActivate.constData() + done, static_cast<size_t>(kActivate.size() - done), MSG_NOSIGNAL);
            if (n > 0) {
                done += n;
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!WaitFor(fd, POLLOUT, Slice(deadline, 1000)))
                    break;
            } else {
                break;
            }
        }
        sent = true;
    }
    CloseFd(fd);
    return sent;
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
{}

SingleInstance::~SingleInstance()
{
    StopListening();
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
        if (!Listen())
            qWarning("single instance: cannot listen on %s: %s", qPrintable(SocketPath()), std::strerror(errno));
        return true;
    }
    lock_.reset();
    // The running instance may hold the lock a moment before it listens.
    QDeadlineTimer deadline(waitMs);
    do {
        if (SendActivate(SocketPath(), deadline))
            return false;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

bool SingleInstance::Listen()
{
    sockaddr_un address;
    if (!AddressOf(SocketPath(), &address)) {
        errno = ENAMETOOLONG;
        return false;
    }
    // We hold the lock, so a socket left behind belongs to an instance that crashed.
    ::unlink(address.sun_path);
    listenFd_ = NewSocket();
    if (listenFd_ < 0)
        return false;
    if (::bind(listenFd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) < 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) < 0 || ::listen(listenFd_, 50) < 0) {
        const int error = errno;
        StopListening();
        errno = error;
        return false;
    }
    listenNotifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    connect(listenNotifier_.get(), &QSocketNotifier::activated, this, &SingleInstance::OnConnection);
    return true;
}

void SingleInstance::StopListening()
{
    while (!clients_.empty())
        DropClient(&clients_.front());
    if (listenFd_ < 0)
        return;
    listenNotifier_.reset();
    CloseFd(listenFd_);
    listenFd_ = -1;
    ::unlink(QFile::encodeName(SocketPath()).constData());
}

void SingleInstance::OnConnection()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        Client &client = clients_.emplace_back();
        client.fd = fd;
        client.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        Client *c = &client;
        connect(client.notifier.get(), &QSocketNotifier::activated, this, [this, c] { OnClientData(c); });
    }
}

void SingleInstance::OnClientData(Client *client)
{
    // The requests are signalled once the client is read (and perhaps dropped), so that a handler
    // running the event loop never finds it half read.
    int activations = 0;
    char block[256];
    for (;;) {
        const ssize_t n = ::read(client->fd, block, sizeof block);
        if (n > 0) {
            client->buffer.append(block, n);
            // One short line per request; anything else is ignored.
            qsizetype end;
            while ((end = client->buffer.indexOf('\n')) >= 0) {
                if (end < kMaxLine && client->buffer.left(end + 1) == kActivate)
                    ++activations;
                client->buffer.remove(0, end + 1);
            }
            if (client->buffer.size() > kMaxLine) {
                DropClient(client);
                break;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing more for now, or the other end is done (or broken).
        if (n == 0 || errno != EAGAIN)
            DropClient(client);
        break;
    }
    for (int i = 0; i < activations; ++i)
        emit activationRequested();
}

void SingleInstance::DropClient(Client *client)
{
    client->notifier.reset();
    CloseFd(client->fd);
    clients_.remove_if([client](const Client &c) { return &c == client; });
}

} // namespace zv::ui
