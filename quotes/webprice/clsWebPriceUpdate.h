#pragma once
// One quote line from the web quote service, as an OHLCData record. An object asked several times keeps
// its connection to the service between the requests.
#include "WebPriceUpdate.h"
#include "com/Server.h"

#include <memory>

namespace zv::net {
class Downloader;
}

namespace zvquotes {

class clsWebPriceUpdate final : public zv::com::Object<clsWebPriceUpdate, _clsWebPriceUpdate> {
public:
    static constexpr int DefaultTimeoutMs = 20000;

    clsWebPriceUpdate();
    ~clsWebPriceUpdate() override;

    // strPasswood and strUserName are accepted and ignored, as callers pass empty text.
    OHLCData GetData(const QString &strCode, SecurityType &iTradeType, const QString &strPasswood = QString(),
                     const QString &strUserName = QString()) override;

    // The service's base address ("https://host/"), read from the settings when the object is made.
    QString BaseAddress() const { return base_; }
    void SetBaseAddress(const QString &base) { base_ = base; }
    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

    // The parts of the request and the reply, for the program's own checks.
    static QString RequestSymbol(const QString &code, SecurityType type);
    static OHLCData ParseQuoteLine(const QString &line);

private:
    QString base_;
    int timeoutMs_ = DefaultTimeoutMs;
    std::unique_ptr<zv::net::Downloader> downloader_; // made by the first request
};

} // namespace zvquotes
