#include "net/Downloader.h"

#include "net/NetworkCalls.h"
#include "net/Online.h"
#include "runtime/Beside.h"
#include "runtime/Error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

namespace zv::net {

namespace {

// Between steps whose data is already read, a pass over the pending events is taken at most this often:
// each pass polls every event source, several a block, and a window cannot tell a few milliseconds apart.
constexpr qint64 kYieldGapMs = 5;

struct Loaded {
    const NetworkCalls *calls = nullptr;
    QString why;
};

// The network half lies beside this library, in the build's program folder as in the installed one.
Loaded Load()
{
    Loaded loaded;
    const auto entry = reinterpret_cast<decltype(&zvNetworkCalls)>(zv::EntryBeside(
        reinterpret_cast<const void *>(&Load), QStringLiteral("libzvnetwork.so"), "zvNetworkCalls", &loaded.why));
    if (entry)
        loaded.calls = entry();
    return loaded;
}

} // namespace

const NetworkCalls *Network(QString *why)
{
    static const Loaded loaded = Load();
    if (!loaded.calls && why)
        *why = loaded.why;
    return loaded.calls;
}

bool SystemReportsOnline()
{
    const NetworkCalls *calls = Network();
    return !calls || calls->online();
}

Downloader::Downloader(QObject *parent) : QObject(parent) {}

Downloader::~Downloader()
{
    CloseInternet();
    CloseFile();
}

void Downloader::Yield()
{
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kYieldGapMs)
        return;
    QCoreApplication::processEvents();
    sinceEvents_.start();
}

void Downloader::CloseInternet()
{
    // A connection or a transfer exists only once the network half has been loaded.
    if (net_ || !reply_.isNull())
        Network()->close(this);
}

void Downloader::CloseFile()
{
    if (!file_)
        return;
    file_->close();
    delete file_;
    file_ = nullptr;
}

void Downloader::RequestInformation()
{
    if (const NetworkCalls *calls = Network())
        calls->inform(this, false);
    else
        informed_ = true;
}

void Downloader::StartDownload()
{
    DownloadFile(0, true);
}

void Downloader::ResumeDownload()
{
    if (cancelled_)
        return;
    qint64 offset = 0;
    const QString path = LocalFile.toString();
    if (!path.isEmpty()) {
        QFileInfo info(path);
        if (info.exists())
            offset = info.size();
    }
    DownloadFile(offset, false);
}

void Downloader::DownloadFile(qint64 resumeOffset, bool truncate)
{
    QString why;
    if (const NetworkCalls *calls = Network(&why)) {
        calls->download(this, resumeOffset, truncate);
        return;
    }
    cancelled_ = false;
    status_ = 0;
    body_.clear();
    failure_ = QStringLiteral("the network library could not be loaded: ") + why;
    emit DownloadError(QStringLiteral("Could not find Url"));
}

void Downloader::CancelDownload()
{
    cancelled_ = true;
    CloseFile();
    Disconnect();
    emit DownloadCancelled(0);
}

void Downloader::Disconnect()
{
    CloseInternet();
    cancelled_ = true;
    emit DownloadCancelled(0);
    CloseFile();
}

bool Downloader::WriteBlock(const QByteArray &block)
{
    if (file_) {
        if (file_->write(block) != block.size())
            zv::Raise(zv::err::FileAccess, file_->errorString());
    } else {
        body_.append(block);
    }
    return true;
}

} // namespace zv::net
