// The half of the downloader that links Qt Network, loaded by libzvnet.so on first use.
#include "net/Downloader.h"
#include "net/NetworkCalls.h"

#include "runtime/Error.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace zv::net {

namespace {

// A reply that never reached an HTTP answer: the address could not be opened or read.
bool IsTransportFailure(QNetworkReply *reply)
{
    // Qt numbers connection and proxy errors below ContentAccessDenied and HTTP errors from there
    // on. A 404 is therefore no transport failure, and its page is read like any other body.
    const auto e = reply->error();
    return e != QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied &&
           !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

bool Online()
{
    // The instance stays null until a backend has been loaded, so the load is tried again on each
    // call until one succeeds.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true;
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return true;
    // Unknown, Local and Site reachability all count as online.
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

} // namespace

// The downloader's friend: its static functions have plain addresses that fit the NetworkCalls
// table and pass each call on to the private members.
struct DownloaderNetwork {
    static void Inform(Downloader *d, bool byDownload) { d->Inform(byDownload); }
    static void Download(Downloader *d, qint64 resumeOffset, bool truncate) { d->Download(resumeOffset, truncate); }
    static void Close(Downloader *d)
    {
        // DropConnection returns at once when there is no manager, so a reply left without one has
        // to be dropped here.
        if (d->reply_ && !d->net_)
            d->DropReply();
        d->DropConnection();
    }
};

// Proxy settings are read only when the manager is created, so a changed ConnectType or
// ProxyServer takes effect after the next DropConnection. An unknown ConnectType returns false and
// leaves net_ null.
bool Downloader::OpenInternet()
{
    if (net_)
        return true;
    QNetworkProxy proxySetting;
    switch (ConnectType) {
    case Preconfig: proxySetting = QNetworkProxy(QNetworkProxy::DefaultProxy); break;
    case proxy:
        // ProxyPort is signed, and the cast restores ports above 32767: a stored -25536 becomes
        // 40000.
        proxySetting = QNetworkProxy(QNetworkProxy::HttpProxy, ProxyServer, static_cast<quint16>(ProxyPort));
        break;
    case Direct: proxySetting = QNetworkProxy(QNetworkProxy::NoProxy); break;
    default: return false;
    }
    net_ = new QNetworkAccessManager(this);
    net_->setProxy(proxySetting);
    return true;
}

void Downloader::DropReply()
{
    if (!reply_)
        return;
    // Aborting emits finished, which ends a WaitFor loop on this reply. Deletion is deferred
    // because the call may come from a handler of the reply's own signals; clearing reply_ lets
    // waiting code see at once that it is gone.
    reply_->abort();
    reply_->deleteLater();
    reply_.clear();
}

void Downloader::DropConnection()
{
    if (!net_)
        return;
    DropReply();
    // net_ becomes null immediately while the old manager waits for the event loop to delete it,
    // so OpenInternet can already build a new one.
    net_->deleteLater();
    net_ = nullptr;
}

// Waits until `ready` holds, the reply ends or goes, the time-out passes without any news from the
// reply, or a handler cancels. News that leaves `ready` false (a part of a block) goes on waiting in the
// same loop rather than waking the caller to wait again. Returns false on a time-out.
bool Downloader::WaitFor(QNetworkReply *reply, const std::function<bool()> &ready)
{
    // Tested before the loop starts, because a signal emitted earlier does not come again to wake
    // it.
    if (!reply || reply->isFinished() || ready())
        return true;
    QEventLoop loop;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // The reply may be deleted while the loop runs; this pointer then turns null instead of
    // dangling.
    QPointer<QNetworkReply> watched(reply);
    const auto news = [&] {
        if (!watched || watched->isFinished() || cancelled_ || ready()) {
            loop.quit();
            return;
        }
        // Each piece of news restarts the timer, so the limit is on silence and not on the whole
        // wait: with 5000 ms, news after 4000 ms moves the end to 9000 ms.
        if (timeoutMs_ > 0)
            timer.start(timeoutMs_);
    };
    connect(reply, &QNetworkReply::readyRead, &loop, news);
    connect(reply, &QNetworkReply::metaDataChanged, &loop, news);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (timeoutMs_ > 0)
        timer.start(timeoutMs_);
    loop.exec();
    // The loop has just delivered pending events, so the gap that Yield keeps is counted from
    // here.
    sinceEvents_.start();
    // True does not tell why the wait ended, so callers test the reply and cancelled_ again.
    return !timedOut;
}

void Downloader::Inform(bool byDownload)
{
    // Set before anything can fail, so a download does not repeat a question that went unanswered.
    informed_ = true;
    Yield();
    if (!OpenInternet())
        return;
    Yield();
    // A handler run by Yield may have called Disconnect, which clears net_.
    if (!net_)
        return;

    QNetworkRequest request{QUrl(Url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!BrowserTag.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, BrowserTag);
    if (!SiteUser.isEmpty()) {
        // Credentials go out with the first request, without waiting for a 401: user "a" with
        // password "b" gives "Basic YTpi".
        const QByteArray credentials = (SiteUser + QLatin1Char(':') + SitePassword).toUtf8().toBase64();
        request.setRawHeader("Authorization", "Basic " + credentials);
    }
    QPointer<QNetworkReply> head = net_->head(request);
    while (head && !head->isFinished()) {
        // The condition never holds, so the wait ends only when the reply finishes or goes, a
        // handler cancels, or the time-out passes.
        if (!WaitFor(head, [] { return false; })) {
            head->abort();
            break;
        }
    }
    Yield();
    if (!head)
        return; // closed by Disconnect during a yield: results stay as they were

    const QVariant status = head->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        status_ = status.toInt();
        const QByteArray modified = head->rawHeader("Last-Modified");
        lastModified_ =
            head->hasRawHeader("Last-Modified") ? QString::fromLatin1(modified) : QStringLiteral("Not Available");
        if (head->hasRawHeader("Content-Length")) {
            bool ok = false;
            const qlonglong size = head->rawHeader("Content-Length").trimmed().toLongLong(&ok);
            head->deleteLater();
            if (downloadHasRun_ && !byDownload)
                DropConnection();
            if (!ok)
                zv::Raise(zv::err::TypeMismatch);
            // A size the header cannot mean is no size at all.
            fileSize_ = size >= 0 ? size : -1;
        } else {
            fileSize_ = -1;
        }
        const QString reason = head->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // Both parts must match: a 404 with another reason phrase, or any other status, leaves
        // fileExists_ true.
        fileExists_ = !(status_ == 404 && reason == QLatin1String("File Not Found"));
    } else {
        fileExists_ = false;
        lastModified_ = QStringLiteral("Not Available");
        fileSize_ = -1;
    }
    // With a Content-Length this is the second request to delete; Qt deletes the object once
    // however often it is asked.
    head->deleteLater();
    Yield();
    // A caller's own question after the first download starts afresh next time; a download's own
    // question keeps the connection for the transfer that follows.
    if (downloadHasRun_ && !byDownload)
        DropConnection();
}

// Runs the whole transfer before returning. Yield and WaitFor let handlers run in between, and
// these may cancel, so cancelled_ is tested again after such steps before net_, reply_ or file_ is
// used.
void Downloader::Download(qint64 resumeOffset, bool truncate)
{
    cancelled_ = false;
    failure_.clear();
    status_ = 0;
    body_.clear();
    auto cancelledEnd = [this] {
        emit DownloadCancelled(total_);
        DropConnection();
        CloseFile();
    };

    Yield();
    if (cancelled_)
        return cancelledEnd();
    const bool haveInternet = OpenInternet();
    Yield();
    if (cancelled_)
        return cancelledEnd();

    // informed_ is not reset, so an object sends at most one HEAD on behalf of its downloads, and
    // none if RequestInformation has already asked.
    if (!informed_ && haveInternet && headFirst_) {
        Inform(true);
        if (cancelled_)
            return cancelledEnd();
    }
    downloadHasRun_ = true;
    Yield();
    if (cancelled_)
        return cancelledEnd();
    // Reuses the manager opened above. If ConnectType was refused there, the failure is reported
    // here.
    if (!OpenInternet()) {
        failure_ = QStringLiteral("no internet connection could be opened");
        emit DownloadError(QStringLiteral("Could not find Url"));
        return;
    }

    QNetworkRequest request{QUrl(Url)};
    if (!BrowserTag.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, BrowserTag);
    total_ = 0;
    if (resumeOffset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(resumeOffset) + "-");
        // Progress counts from the start of the file: resuming at 4096 asks for "bytes=4096-" and
        // reports 4096 plus what arrives.
        total_ = resumeOffset;
    }
    reply_ = net_->get(request);

    // Wait for the answer's headers: no answer at all means the address could not be opened.
    bool timedOut = false;
    const auto answered = [this] {
        return reply_ &&
               (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() || reply_->bytesAvailable() > 0);
    };
    while (reply_ && !reply_->isFinished() && !answered()) {
        if (!WaitFor(reply_, answered)) {
            timedOut = true;
            break;
        }
    }
    if (cancelled_ || !reply_)
        return cancelledEnd();
    if (timedOut || IsTransportFailure(reply_)) {
        // The error text is taken before DropReply clears reply_. The manager stays for a later
        // attempt.
        failure_ = timedOut ? QStringLiteral("no answer within %1 ms").arg(timeoutMs_) : reply_->errorString();
        DropReply();
        emit DownloadError(QStringLiteral("Could not find Url"));
        return;
    }
    // Any status but 206 may bring the body from its beginning, which would be appended to the
    // part already on disk.
    if (resumeOffset > 0 && reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 206) {
        // The server cannot start in the middle: the position could not be set.
        failure_ = QStringLiteral("the server does not resume");
        DropConnection();
        emit DownloadError(QStringLiteral("Error, while setting position"));
        return;
    }
    // An HTTP error status does not stop the download: its page is read and DownloadComplete
    // follows, so callers look at StatusCode().
    status_ = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    Yield();
    if (cancelled_)
        return cancelledEnd();
    const QString path = LocalFile.toString();
    if (!path.isEmpty()) {
        // Opened only once the server has answered, so a failed connection does not truncate an
        // existing file.
        file_ = new QFile(path);
        const QIODevice::OpenMode mode =
            truncate ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::WriteOnly | QIODevice::Append);
        if (!file_->open(mode)) {
            const QString why = file_->errorString();
            CloseFile();
            DropConnection();
            zv::Raise(zv::err::FileAccess, why);
        }
    }

    for (;;) {
        Yield();
        if (cancelled_ || !reply_)
            return cancelledEnd();
        // Waits for a full block or the reply's end. A body of 5000 bytes is read as 2048, 2048
        // and 904, then an empty read ends the outer loop after reporting 5000 once more.
        const auto blockIn = [this] { return reply_ && reply_->bytesAvailable() >= BlockSize; };
        while (reply_ && !reply_->isFinished() && !blockIn()) {
            if (!WaitFor(reply_, blockIn)) {
                timedOut = true;
                break;
            }
            if (cancelled_)
                break;
        }
        if (cancelled_ || !reply_)
            return cancelledEnd();
        // After a broken connection the bytes already received are still read; the error counts
        // once none are left.
        const bool readFailed = timedOut || (reply_->isFinished() && reply_->bytesAvailable() == 0 &&
                                             reply_->error() != QNetworkReply::NoError &&
                                             reply_->error() < QNetworkReply::ContentAccessDenied);
        if (readFailed) {
            failure_ = timedOut ? QStringLiteral("no data within %1 ms").arg(timeoutMs_) : reply_->errorString();
            Yield();
            DropConnection();
            CloseFile();
            emit DownloadError(QStringLiteral("Could not read Url"));
            return;
        }
        const QByteArray block = reply_->read(BlockSize);
        Yield();
        if (cancelled_)
            return cancelledEnd();
        total_ += block.size();
        if (!block.isEmpty()) {
            // The cap applies only to a body kept in memory, and a negative one means no limit.
            // With a cap of 5000 and 4096 bytes held, a block of 904 fits and one of 905 fails.
            if (maxBody_ >= 0 && !file_ && body_.size() + block.size() > maxBody_) {
                failure_ = QStringLiteral("the reply is larger than %1 bytes").arg(maxBody_);
                DropConnection();
                emit DownloadError(QStringLiteral("Could not read Url"));
                return;
            }
            WriteBlock(block);
            // Holds the latest block only, one character per byte.
            dataReturn_ = QString::fromLatin1(block);
        }
        emit DownloadProgress(total_);
        Yield();
        if (block.isEmpty())
            break;
        if (cancelled_)
            return cancelledEnd();
    }
    // Keeping the manager lets the next request use its open connection.
    if (keepConnection_)
        DropReply();
    else
        DropConnection();
    // Closed before the signal, so a DownloadComplete handler finds the file fully written.
    CloseFile();
    emit DownloadComplete();
}

} // namespace zv::net

// C linkage keeps the exported name unmangled, so Load can look it up as "zvNetworkCalls".
extern "C" Q_DECL_EXPORT const zv::net::NetworkCalls *zvNetworkCalls()
{
    using zv::net::DownloaderNetwork;
    // The order must follow the fields of NetworkCalls. The table is static because Network()
    // keeps the pointer for the rest of the run.
    static const zv::net::NetworkCalls calls{&DownloaderNetwork::Inform, &DownloaderNetwork::Download,
                                             &DownloaderNetwork::Close, &zv::net::Online};
    return &calls;
}
