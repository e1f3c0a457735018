// The half of the market-data link that links Qt Network, loaded by libzvdde.so on first use.
#include "dde/LinkCalls.h"
#include "dde/PriceLink.h"

#include "runtime/Error.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>

namespace zv::dde {

namespace {

// A local socket connects at once or not at all; the wait only covers a server whose queue is full.
constexpr int ConnectWaitMs = 1000;

const QByteArray kRequest = QByteArrayLiteral("REQUEST");
const QByteArray kValue = QByteArrayLiteral("VALUE");
const QByteArray kRefused = QByteArrayLiteral("REFUSED");

// The answer's first word and the rest after its tab.
bool SplitAnswer(const QByteArray &line, const QByteArray &word, QByteArray *rest)
{
    if (line == word) {
        rest->clear();
        return true;
    }
    if (line.size() > word.size() && line.startsWith(word) && line[word.size()] == '\t') {
        *rest = line.mid(word.size() + 1);
        return true;
    }
    return false;
}

} // namespace

struct PriceLinkSocket {
    static void Open(PriceLink *link) { link->OpenSocket(); }
    static QString Ask(PriceLink *link, const QString &item, int timeoutMs) { return link->Ask(item, timeoutMs); }
    static bool Connected(const PriceLink *link) { return link->SocketConnected(); }
    static void Close(PriceLink *link) { link->CloseSocket(); }
};

bool PriceLink::SocketConnected() const
{
    return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

void PriceLink::CloseSocket()
{
    socket_->abort();
    delete socket_;
    socket_ = nullptr;
}

void PriceLink::OpenSocket()
{
    if (SocketConnected())
        return;
    Disconnect();
    socket_ = new QLocalSocket;
    socket_->connectToServer(path_);
    if (!socket_->waitForConnected(ConnectWaitMs))
        Fail(NoServer);
}

QString PriceLink::Ask(const QString &item, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    OpenSocket();
    // Nothing is owed to us between requests: whatever came meanwhile is not an answer to this one.
    socket_->readAll();
    buffer_.clear();
    socket_->write(kRequest + '\t' + topic_.toUtf8() + '\t' + item.toUtf8() + '\n');

    busy_ = true;
    struct Idle {
        bool &flag;
        ~Idle() { flag = false; }
    } idle{busy_};

    QLocalSocket *socket = socket_;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    qsizetype end = -1;
    for (;;) {
        buffer_ += socket->read(MaxAnswerBytes - buffer_.size());
        end = buffer_.indexOf('\n');
        if (end >= 0)
            break;
        if (buffer_.size() >= MaxAnswerBytes || socket->state() != QLocalSocket::ConnectedState)
            Fail(Refused);
        if (deadline.hasExpired())
            Fail(TimedOut);
        timer.start(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    QByteArray rest;
    if (SplitAnswer(line, kValue, &rest))
        return QString::fromUtf8(rest);
    if (SplitAnswer(line, kRefused, &rest))
        Raise(Refused);
    // An answer we cannot read: the link may be out of step, so it starts afresh.
    Fail(Refused);
}

} // namespace zv::dde

extern "C" Q_DECL_EXPORT const zv::dde::LinkCalls *zvLinkCalls()
{
    using zv::dde::PriceLinkSocket;
    static const zv::dde::LinkCalls calls{&PriceLinkSocket::Open, &PriceLinkSocket::Ask, &PriceLinkSocket::Connected,
                                          &PriceLinkSocket::Close};
    return &calls;
}
