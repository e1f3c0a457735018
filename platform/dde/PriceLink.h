#pragma once
// The market-data link: a client that asks a price feed running on this computer for the current
// text of one item. The feed is named "application|topic" as a DDE link would name it; here the
// application is a local socket in the user's runtime folder and each request is one line out and
// one line back (the protocol is in README.md in this folder).
//
// Every failure raises zv::Error with the number a DDE link gives for it:
//   282 no server of that application listens (or the link to it cannot be opened),
//   285 the server refused the request, sent an answer the protocol does not know or one too long,
//       or closed the link before its answer was complete,
//   286 no complete answer came within the time-out,
//   297 the link topic cannot be used (no "|", an empty or unusable application name, a bad topic),
//   380 a setting was refused (a negative time-out, an empty or unusable item).
// The link to a server stays open across requests and topics of the same application; after a
// time-out or a broken answer it is dropped, so a late answer never passes for the next one, and the
// next request opens it again.
//
// While it waits the link runs the event loop without user input, so windows keep painting but no
// click starts another request (a request made meanwhile from a timer is refused, 285); nothing may
// destroy the link from inside that wait. Needs a Q(Core)Application.
#include <QByteArray>
#include <QString>

class QLocalSocket;

namespace zv::dde {

constexpr long NoServer = 282;
constexpr long Refused = 285;
constexpr long TimedOut = 286;
constexpr long BadTopic = 297;
constexpr long BadSetting = 380;

constexpr int DefaultTimeoutMs = 5000;
constexpr int MaxApplicationLength = 64;
constexpr int MaxTopicLength = 255; // topic and item, in characters
constexpr int MaxAnswerBytes = 4096; // one answer line with its line end

// Where the server of `application` listens: "<runtime folder>/zv-dde-<application>.sock", the name in
// lower case (application names match without regard to case). Empty for a name that cannot be used:
// empty, longer than MaxApplicationLength, starting with ".", or holding anything but ASCII letters,
// digits, ".", "_" and "-". The runtime folder is $XDG_RUNTIME_DIR, so tests that each have their own
// never find each other's servers.
QString ServerPath(const QString &application);

class PriceLink {
public:
    PriceLink();
    ~PriceLink();
    PriceLink(const PriceLink &) = delete;
    PriceLink &operator=(const PriceLink &) = delete;

    // Sets the link topic "application|topic" (split at the first "|") and opens the link to the
    // application's server unless it is open already. 297 for an unusable topic (the link is then
    // closed and has no topic), 282 when no server answers.
    void Connect(const QString &linkTopic);
    // The current text of `item` under the link's topic, waiting at most `timeoutMs` (0: only an answer
    // that is there at once). The text comes as the server sent it; reading it as a number is the
    // caller's business. Opens the link again when it was dropped.
    QString Request(const QString &item, int timeoutMs = DefaultTimeoutMs);
    // Closes the link; the topic is kept, so a later request opens it again.
    void Disconnect();

    bool IsConnected() const;
    QString Application() const { return application_; }
    QString Topic() const { return topic_; }

private:
    // What touches the socket lives in libzvddelink.so, which this library loads on first use, so the
    // program's start loads nothing of Qt Network.
    friend struct PriceLinkSocket;

    void Open();
    [[noreturn]] void Fail(long number); // drops the link and raises
    // The socket half's.
    void OpenSocket();
    QString Ask(const QString &item, int timeoutMs);
    bool SocketConnected() const;
    void CloseSocket();

    QString application_;
    QString topic_;
    QString path_;
    QLocalSocket *socket_ = nullptr; // owned; made and freed by the socket half
    QByteArray buffer_;
    bool busy_ = false;
};

} // namespace zv::dde
