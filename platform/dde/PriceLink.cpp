/*
 * Checks link topics and items and hands the socket work to a second library, through a table of
 * function pointers fetched on first need. Connect settles the application, topic and socket path,
 * then Open makes the link; Request works from the stored path and leaves reopening and reading
 * the answer to the socket half. Both refuse a call while busy_ is set, which the socket half does
 * during its wait. Fail drops the link before it raises, whereas a plain Raise leaves it as it is.
 */
#include "dde/PriceLink.h"

#include "dde/LinkCalls.h"
#include "runtime/Beside.h"
#include "runtime/Error.h"

#include <QStandardPaths>

namespace zv::dde {

namespace {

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

struct Loaded {
    const LinkCalls *calls = nullptr;
};

// The socket half lies beside this library, in the build's program folder as in the installed one.
const LinkCalls *Calls()
{
    // A local static, so loading is tried once per process. A failure is kept as well: later calls
    // get null and raise NoServer.
    static const Loaded loaded = [] {
        Loaded l;
        QString why;
        const auto entry = reinterpret_cast<decltype(&zvLinkCalls)>(zv::EntryBeside(
            reinterpret_cast<const void *>(&Calls), QStringLiteral("libzvddelink.so"), "zvLinkCalls", &why));
        if (entry)
            l.calls = entry();
        else
            qWarning("market-data link: %s", qPrintable(why));
        return l;
    }();
    return loaded.calls;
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

PriceLink::~PriceLink()
{
    Disconnect();
}

bool PriceLink::IsConnected() const
{
    // A socket exists only once the socket half has been loaded.
    return socket_ && Calls()->connected(this);
}

void PriceLink::Disconnect()
{
    if (socket_)
        Calls()->close(this);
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
        // Forgetting the old path makes a later Request raise BadTopic instead of asking the
        // former server.
        application_.clear();
        topic_.clear();
        path_.clear();
        Fail(BadTopic);
    }
    // Must compare before path_ is overwritten. A new topic of the same application keeps the open
    // socket, since the topic is sent with each request.
    if (path != path_)
        Disconnect();
    application_ = application;
    topic_ = topic;
    path_ = path;
    Open();
}

void PriceLink::Open()
{
    const LinkCalls *calls = Calls();
    if (!calls)
        Fail(NoServer);
    calls->open(this);
}

QString PriceLink::Request(const QString &item, int timeoutMs)
{
    if (busy_)
        Raise(Refused);
    // A bad argument says nothing about the link, so it stays open.
    if (timeoutMs < 0 || item.isEmpty() || item.size() > MaxTopicLength || !FitsOnTheLine(item))
        Raise(BadSetting);
    if (path_.isEmpty())
        Raise(BadTopic);
    const LinkCalls *calls = Calls();
    if (!calls)
        Fail(NoServer);
    return calls->ask(this, item, timeoutMs);
}

} // namespace zv::dde
