#pragma once
// The lots held at the end of a day: bought on or before it and not closed by then, whether they are
// still open or were closed on a later day, and what each was worth then. What a period's end holds
// and its value are read through these, so the Results tab and the reports agree on them.
#include "results/ResultRecord.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zv::db {
class Connection;
}

namespace results {

// A condition on tblBuy (to be joined with AND) and the values it binds, in order.
QString HeldAtEndCondition();
std::vector<zv::Variant> HeldAtEndValues(const QDate &day);

// The same for one lot read back; it reads TradeOpen, BuyDate and SoldDate.
bool HeldAtEnd(const ResultRecord &lot, const QDate &day);

// The columns of tblBuy that tell one security from another, for a query whose lots are priced below.
QString SecurityColumns();

// The prices lots held at the end of a day are valued at. A day before today knows only what the
// portfolio had recorded by its end, so a later sale never revalues an earlier period: the last
// opening or closing price of any lot of the same security (code and series), or a price of its
// finance log, dated on or before that day. From today on a lot is valued at its current price.
class HeldPrices {
public:
    // Today is the clock's.
    HeldPrices(zv::db::Connection &c, const QDate &day);

    // 0 when none is known: the lot is unpriced. Reads SecurityColumns() and tempPrice.
    double PriceOf(const ResultRecord &lot) const;

private:
    struct Known {
        double day = 0; // whole days
        int kind = 0; // of one day: openings, then closings, then the finance log's day prices
        double id = 0;
        double price = 0;
        bool After(const Known &o) const;
    };
    void Read(zv::db::Connection &c, const QString &sql, const std::vector<zv::Variant> &values, int kind);

    bool current_ = true;
    QHash<QString, Known> last_; // by security
};

// A held lot's money at `price` (0: unpriced), as every period's end counts it.
struct HeldMoney {
    std::optional<double> value; // none while unpriced
    double leveragedValue = 0; // the margin of a leveraged lot: its cost's share while unpriced
    double leveragedCost = 0;
};
// Reads Opening_Qty, SharesinOption, TotalCost and LVG.
HeldMoney HeldMoneyAt(const ResultRecord &lot, double price);

} // namespace results
