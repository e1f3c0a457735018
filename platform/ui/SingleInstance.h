#pragma once
// One running program per settings root. The key comes from the registry root, so two programs
// (or two tests) with different roots never see each other. The first instance holds a lock file
// and listens on a local socket; a later one finds the lock, asks the first to come to the front
// and should then end. The socket is a plain Unix-domain one watched by the event loop, so the start
// loads nothing of Qt's network module.
#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <list>
#include <memory>

class QSocketNotifier;

namespace zv::ui {

// A short name derived from the root path (the same for "/a/b" and "/a/b/").
QString SingleInstanceKey(const QString &registryRoot);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when no other instance runs: this one becomes the running instance. False when another
    // runs; it has been asked to come to the front (waiting up to waitMs for it to answer).
    bool Start(int waitMs = 3000);
    bool IsRunningInstance() const { return running_; }

    // Where the lock and the socket live: the user's private runtime folder.
    QString LockPath() const;
    QString SocketPath() const;

signals:
    // A later instance asked this one to come to the front.
    void activationRequested();

private:
    struct Client {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray buffer;
    };

    bool Listen();
    void StopListening();
    void OnConnection();
    void OnClientData(Client *client);
    void DropClient(Client *client);

    QString key_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    int listenFd_ = -1;
    std::unique_ptr<QSocketNotifier> listenNotifier_;
    std::list<Client> clients_;
    bool running_ = false;
};

} // namespace zv::ui
