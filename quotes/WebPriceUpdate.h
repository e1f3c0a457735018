#pragma once
// What the program sees of the price quote library: the quote record, the instrument kinds and the
// interface of clsWebPriceUpdate, which the program creates by class id (it never links the library).
#include "com/ClassIds.h"
#include "com/Com.h"

#include <QString>
#include <cstdint>

namespace zvquotes {

// The instrument of a lot; the values are the ids 1 to 8 of the portfolio's instrument table.
enum SecurityType : std::int32_t {
    zvOption = 1,
    zvStock = 2,
    zvWarrant = 3,
    zvCFD = 4,
    zvFuture = 5,
    zvISF = 6,
    zvTrust = 7,
    zvManagedFund = 8,
};

struct OHLCData {
    double dblOpen = 0;
    double dblHigh = 0;
    double dblLow = 0;
    double dlbClose = 0; // the last traded price; 0 means no price came back
    double dblVolume = 0;
    double dblPreClose = 0;
    double dblChange = 0;
    std::int32_t lngOI = 0;
    QString strCode; // as the service wrote it, quotes included
};

// The setting that holds the quote service's base address, and its default.
inline constexpr char QuoteServiceSetting[] = "QuoteServiceURL";
inline constexpr char QuoteServiceDefault[] = "https://quote.zorvane.com/";

// One object per request: GetData downloads the quote line of `strCode` and returns it; a failure is a
// zv::Error (9 when no quote line came back). strPasswood and strUserName are ignored.
class _clsWebPriceUpdate : public zv::com::IUnknown {
public:
    static constexpr zv::com::Guid IID = zv::com::IID_clsWebPriceUpdate;
    virtual OHLCData GetData(const QString &strCode, SecurityType &iTradeType, const QString &strPasswood = QString(),
                             const QString &strUserName = QString()) = 0;
};

} // namespace zvquotes
