#pragma once
// The program's HTTP downloader: one object serves one transfer. A HEAD request tells size, date and
// existence; the download reads the body in blocks of 2048 bytes, reporting each block, and yields to
// pending events between steps (at most once every few milliseconds while the data is already in) so
// windows stay alive and a cancel button works. Both the program's download control and the price
// quote library use this one class.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace zv::net {

enum IFile_ConnectType { Preconfig = 0, proxy = 1, Direct = 2 };

class Downloader : public QObject {
    Q_OBJECT
public:
    static constexpr int BlockSize = 2048;

    explicit Downloader(QObject *parent = nullptr);
    ~Downloader() override;

    // Settings.
    QString Url;
    QVariant LocalFile; // empty: the body is kept in memory only (see Body())
    int ConnectType = Preconfig;
    std::int16_t Port = 0;
    QString SiteUser;
    QString SitePassword;
    QString ProxyServer;
    std::int16_t ProxyPort = 0;
    QString ProxyUser;
    QString ProxyPassword;
    QString BrowserTag;

    // Results.
    qint64 FileSize() const { return fileSize_; } // bytes; -1 when the server does not say
    QString LastModified() const { return lastModified_; }
    bool FileExists() const { return fileExists_; }
    QString DataReturn() const { return dataReturn_; }
    void SetDataReturn(const QString &text) { dataReturn_ = text; }

    void StartDownload();
    void ResumeDownload();
    void CancelDownload();
    void RequestInformation();
    void Disconnect();

    // Beyond the original control: a time-out per request (0 = none), a cap on the body kept in
    // memory, the HTTP status of the last reply, the whole body, and why the last transfer failed.
    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    void SetMaxBodyBytes(qint64 bytes) { maxBody_ = bytes; }
    // Off: the download sends its GET alone, without the HEAD that learns the size first (a page whose
    // query carries a report must see it once).
    void SetHeadFirst(bool on) { headFirst_ = on; }
    // On: a finished download keeps its connection for the next one, so a run of requests to one service
    // pays for one; Disconnect (or a failed transfer) closes it.
    void SetKeepConnection(bool on) { keepConnection_ = on; }
    int StatusCode() const { return status_; }
    QByteArray Body() const { return body_; }
    QString FailureText() const { return failure_; }

signals:
    void DownloadComplete();
    void DownloadProgress(qint64 lBytesRead);
    void DownloadError(const QString &sErrorDescription);
    void DownloadCancelled(qint64 lPosition);

private:
    // What touches Qt Network lives in libzvnetwork.so, which this library loads on first use, so the
    // program's start loads nothing of the network.
    friend struct DownloaderNetwork;

    void DownloadFile(qint64 resumeOffset, bool truncate);
    void CloseInternet(); // drops the reply and the connection
    // The network half's.
    void Download(qint64 resumeOffset, bool truncate);
    void Inform(bool byDownload);
    bool OpenInternet();
    void DropReply(); // aborts the transfer under way, if any
    void DropConnection();
    void CloseFile();
    void Yield();
    bool WaitFor(QNetworkReply *reply, const std::function<bool()> &ready);
    bool WriteBlock(const QByteArray &block);

    QNetworkAccessManager *net_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QFile *file_ = nullptr;

    qint64 fileSize_ = 0;
    QString lastModified_;
    bool fileExists_ = false;
    QString dataReturn_;

    QElapsedTimer sinceEvents_; // since the last pass over the pending events
    bool cancelled_ = false;
    bool informed_ = false;
    bool downloadHasRun_ = false;
    qint64 total_ = 0;

    int timeoutMs_ = 0;
    qint64 maxBody_ = -1;
    bool headFirst_ = true;
    bool keepConnection_ = false;
    int status_ = 0;
    QByteArray body_;
    QString failure_;
};

} // namespace zv::net
