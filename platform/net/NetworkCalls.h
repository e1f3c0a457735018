#pragma once
// The calls into libzvnetwork.so, the part of this library that links Qt Network. It is loaded by path
// from beside libzvnet.so the first time a transfer or the connection state is asked for.
#include <QString>
#include <QtGlobal>

namespace zv::net {

class Downloader;

struct NetworkCalls {
    void (*inform)(Downloader *, bool byDownload);
    void (*download)(Downloader *, qint64 resumeOffset, bool truncate);
    // Aborts the transfer under way and drops the connection.
    void (*close)(Downloader *);
    // False only when the system reports no connection.
    bool (*online)();
};

// Null when the library cannot be loaded; `why` then says why.
const NetworkCalls *Network(QString *why = nullptr);

} // namespace zv::net

// The one entry point libzvnetwork.so exports.
extern "C" const zv::net::NetworkCalls *zvNetworkCalls();
