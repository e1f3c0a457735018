#pragma once
// A price feed for tests of the market-data link: it listens on the socket path given (a test takes
// it from zv::dde::ServerPath), answers each request line with the answer set for its topic and item,
// and records what it was asked. An answer can be held back, never sent, cut off by closing the
// link, or be any bytes at all.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace zvtest {

struct LinkAnswer {
    enum Kind {
        Value, // "VALUE\t<text>"
        Refuse, // "REFUSED\t<text>"
        Silent, // read the request, never answer
        Cut, // send the first half of "VALUE\t<text>" and close the link
        Raw // send `text` as it is, nothing added
    };
    Kind kind = Value;
    QByteArray text;
    int delayMs = 0; // answer this much later

    static LinkAnswer value(const QByteArray &text) { return {Value, text, 0}; }
};

struct LinkRequest {
    QString topic;
    QString item;
};

class FakeLinkServer : public QObject {
    Q_OBJECT
public:
    explicit FakeLinkServer(const QString &socketPath);
    ~FakeLinkServer() override;

    bool isListening() const;
    void setAnswer(const QString &topic, const QString &item, const LinkAnswer &answer);
    void setValue(const QString &topic, const QString &item, const QByteArray &text)
    {
        setAnswer(topic, item, LinkAnswer::value(text));
    }
    // For a topic and item with no answer of their own; "REFUSED\tunknown item" unless set.
    void setDefaultAnswer(const LinkAnswer &answer) { default_ = answer; }

    const QList<LinkRequest> &requests() const { return requests_; }
    // Called as each request arrives, before its answer is on its way: a test acts while the client
    // waits, whatever the machine's load.
    std::function<void()> onRequest;
    int connections() const { return connections_; }
    // Stops listening and closes every link.
    void close();

private:
    void onConnection();
    void onData(QLocalSocket *socket);
    void answer(QLocalSocket *socket, const LinkAnswer &answer);

    QLocalServer *server_;
    QHash<QPair<QString, QString>, LinkAnswer> answers_;
    LinkAnswer default_{LinkAnswer::Refuse, "unknown item", 0};
    QList<LinkRequest> requests_;
    int connections_ = 0;
};

} // namespace zvtest
