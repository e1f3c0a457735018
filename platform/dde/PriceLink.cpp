#include "dde/PriceLink.h"

#include "runtime/Error.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace zv::dde {

namespace {

// A local socket connects at once or not at all; the wait only covers a server whose queue is full.
constexpr int ConnectWaitMs = 1000;

const QByteArray kRequest = QByteArrayLiteral("REQUEST");
const QByteArray kValue = QByteArrayLiteral("VALUE");
const QByteArray kRefused = QByteArrayLiteral("REFUSED");

bool IsNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' ||
           c == u'-';
}

// Tab and line ends separate the protocol's fields and lines; no other control character belongs in a name.
bool FitsOnTheLine(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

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

QString ServerPath(const QString &application)
{
    if (application.isEmpty() || application.size() > MaxApplicationLength || application.startsWith(u'.'))
        return {};
    for (QChar c : application) {
        if (!IsNameChar(c))
            return {};
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/zv-dde-") + application.toLower() + QStringLiteral(".sock");
}

PriceLink::PriceLink() = default;

PriceLink::~PriceLink() = default;

bool PriceLink::IsConnected() const
{
    return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

void PriceLink::Disconnect()
{
    if (socket_) {
        socket_->abort();
        socket_.reset();
    }
    buffer_.clear();
}

void PriceLink::Fail(long number)
{
    Disconnect();
    Raise(number);
}

void PriceLink::Connect(const QString &linkTopic)
{
    if (busy_)
        Raise(Refused);
    const qsizetype bar = linkTopic.indexOf(u'|');
    const QString application = bar < 0 ? QString() : linkTopic.left(bar);
    const QString topic = bar < 0 ? QString() : linkTopic.mid(bar + 1);
    const QString path = ServerPath(application);
    if (path.isEmpty() || topic.size() > MaxTopicLength || !FitsOnTheLine(topic)) {
        application_.clear();
        topic_.clear();
        path_.clear();
        Fail(BadTopic);
    }
    if (path != path_)
        Disconnect();
    application_ = application;
    topic_ = topic;
    path_ = path;
    Open();
}

void PriceLink::Open()
{
    if (IsConnected())
        return;
    Disconnect();
    socket_ = std::make_unique<QLocalSocket>();
    socket_->connectToServer(path_);
    if (!socket_->waitForConnected(ConnectWaitMs))
        Fail(NoServer);
}

QString PriceLink::Request(const QString &item, int timeoutMs)
{
    if (busy_)
        Raise(Refused);
    if (timeoutMs < 0 || item.isEmpty() || item.size() > MaxTopicLength || !FitsOnTheLine(item))
        Raise(BadSetting);
    if (path_.isEmpty())
        Raise(BadTopic);
    const QDeadlineTimer deadline(timeoutMs);
    Open();
    // Nothing is owed to us between requests: whatever came meanwhile is not an answer to this one.
    socket_->readAll();
    buffer_.clear();
    socket_->write(kRequest + '\t' + topic_.toUtf8() + '\t' + item.toUtf8() + '\n');

    busy_ = true;
    struct Idle {
        bool &flag;
        ~Idle() { flag = false; }
    } idle{busy_};

    QLocalSocket *socket = socket_.get();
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
