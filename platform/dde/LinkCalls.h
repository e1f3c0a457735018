#pragma once
// The calls into libzvddelink.so, the part of this library that links Qt Network. It is loaded by path
// from beside libzvdde.so the first time a link is opened.
#include <QString>

namespace zv::dde {

class PriceLink;

struct LinkCalls {
    void (*open)(PriceLink *);
    QString (*ask)(PriceLink *, const QString &item, int timeoutMs);
    bool (*connected)(const PriceLink *);
    void (*close)(PriceLink *);
};

} // namespace zv::dde

// The one entry point libzvddelink.so exports.
extern "C" const zv::dde::LinkCalls *zvLinkCalls();
