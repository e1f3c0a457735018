/*
 * Plays the far end of a line-based link over a local socket. Each complete line a client sends is
 * split into topic and item, recorded, and looked up among the answers the test has set, with a
 * default for the rest; the answer then goes out at once or from a timer. Malformed lines are
 * refused without being recorded, so the request list holds well-formed ones only.
 */
#include "FakeLinkServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace zvtest {

FakeLinkServer::FakeLinkServer(const QString &socketPath) : server_(new QLocalServer(this))
{
    // A socket file left behind by a run that crashed would make listen() fail, so it is removed
    // first.
    QLocalServer::removeServer(socketPath);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(socketPath);
    connect(server_, &QLocalServer::newConnection, this, &FakeLinkServer::onConnection);
}

FakeLinkServer::~FakeLinkServer()
{
    close();
}

bool FakeLinkServer::isListening() const
{
    return server_->isListening();
}

void FakeLinkServer::setAnswer(const QString &topic, const QString &item, const LinkAnswer &answer)
{
    answers_.insert({topic, item}, answer);
}

void FakeLinkServer::close()
{
    server_->close();
    for (QLocalSocket *socket : findChildren<QLocalSocket *>())
        socket->abort();
}

void FakeLinkServer::onConnection()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        ++connections_;
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeLinkServer::onData(QLocalSocket *socket)
{
    // Part of a line stays in the socket until the rest arrives and readyRead fires again.
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine();
        line.chop(1);
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3 || fields[0] != "REQUEST") {
            answer(socket, {LinkAnswer::Refuse, "bad request", 0});
            continue;
        }
        const LinkRequest request{QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2])};
        requests_.append(request);
        // It runs before the lookup below, so an answer set in the callback already counts for
        // this request.
        if (onRequest)
            onRequest();
        answer(socket, answers_.value({request.topic, request.item}, default_));
    }
}

void FakeLinkServer::answer(QLocalSocket *socket, const LinkAnswer &answer)
{
    if (answer.kind == LinkAnswer::Silent)
        return;
    // A held-back answer may outlive its client: the socket deletes itself after a disconnect, and
    // the guard then turns null.
    QPointer<QLocalSocket> guard(socket);
    auto send = [guard, answer] {
        if (!guard)
            return;
        switch (answer.kind) {
        case LinkAnswer::Value: guard->write("VALUE\t" + answer.text + '\n'); break;
        case LinkAnswer::Refuse: guard->write("REFUSED\t" + answer.text + '\n'); break;
        case LinkAnswer::Cut: {
            // With the text "12.5" the whole line has 11 bytes and the client gets the first 5,
            // "VALUE".
            const QByteArray whole = "VALUE\t" + answer.text + '\n';
            guard->write(whole.left(whole.size() / 2));
            guard->flush();
            guard->disconnectFromServer();
            break;
        }
        case LinkAnswer::Raw: guard->write(answer.text); break;
        case LinkAnswer::Silent: break;
        }
    };
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, this, send);
    else
        send();
}

} // namespace zvtest
