/*
 * Serves canned HTTP replies on a free loopback port. Bytes from each connection gather in a
 * buffer of their own until a blank line ends a request head. The head is then parsed, recorded
 * and answered from the replies set by target, and the loop goes on with what is left, so several
 * requests can share one connection.
 */
#include "LocalHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace zvtest {

LocalHttpServer::LocalHttpServer() : server_(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, so tests running side by side do not collide;
    // port() tells which.
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
}

LocalHttpServer::~LocalHttpServer() = default;

quint16 LocalHttpServer::port() const
{
    return server_->serverPort();
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void LocalHttpServer::setReply(const QString &path, const HttpReply &reply)
{
    replies_.insert(path, reply);
}

void LocalHttpServer::onConnection()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        ++connections_;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        // The deletion waits for the event loop, so onData can go on using its socket and buffer
        // after it disconnects the client.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { pending_.remove(socket); });
    }
}

void LocalHttpServer::onData(QTcpSocket *socket)
{
    QByteArray &buffer = pending_[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        HttpRequest request;
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        requests_.append(request);

        const QString target = QString::fromLatin1(request.target);
        // For "/a?x=1" the order is "/a?x=1", then "/a", then the default reply.
        const HttpReply reply = replies_.value(target, replies_.value(QUrl(target).path(), default_));
        if (reply.silent)
            continue;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        for (const auto &h : reply.headers)
            out += h.first + ": " + h.second + "\r\n";
        if (reply.withLength)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        else
            out += "Connection: close\r\n";
        out += "\r\n";
        // A reply to HEAD still announces the body's length where withLength is set, but leaves
        // the body out, as HTTP asks.
        if (request.method != "HEAD")
            out += reply.body;
        socket->write(out);
        // Without a length, the closed connection is what tells the client that the body is
        // complete.
        if (!reply.withLength && request.method != "HEAD")
            socket->disconnectFromHost();
    }
}

} // namespace zvtest
