#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: it answers every request (HEAD included) with the
// response set for its path, records the requests, and can hold a reply back to make a time-out.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace zvtest {

struct HttpReply {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool silent = false; // accept the request and never answer
    bool withLength = true; // send Content-Length
};

struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
};

class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    LocalHttpServer();
    ~LocalHttpServer() override;

    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>/"
    // `path` without the query answers every query; with it, only that request (it comes first).
    void setReply(const QString &path, const HttpReply &reply);
    void setDefaultReply(const HttpReply &reply) { default_ = reply; }
    const QList<HttpRequest> &requests() const { return requests_; }
    int connections() const { return connections_; } // accepted so far

private:
    void onConnection();
    void onData(QTcpSocket *socket);

    QTcpServer *server_;
    QHash<QString, HttpReply> replies_;
    HttpReply default_;
    QList<HttpRequest> requests_;
    QHash<QTcpSocket *, QByteArray> pending_;
    int connections_ = 0;
};

} // namespace zvtest
