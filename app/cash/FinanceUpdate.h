#pragma once
// The daily finance update of open trades: the daily price history a web quote service sends, the list
// of calendar days it values, and the rows and total those days write for one trade.
#include "runtime/Value.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zv::db {
class Connection;
}

namespace cash {

struct PriceLine {
    zv::Date day;
    double price = 0; // the seventh field
    bool operator==(const PriceLine &) const = default;
};

// The reply read without the user's regional settings: the heading skipped, data lines (longer than 3
// characters, the first field a yyyy-MM-dd date) sorted oldest first, one per date. Nothing, with the
// cause in `why`, when no line holds data or a data line has no number as its seventh field.
std::optional<std::vector<PriceLine>> ParseHistory(const QByteArray &body, QString *why = nullptr);

// One entry per calendar day after `start` (the last day written, or the day before the purchase), each
// at the price of the latest trading day on or before it, up to the day before the newest line. The newest
// line is valued only for a trade without history; the one after it waits for the next run. Lines after
// `today` are not used.
std::vector<PriceLine> FinanceDayList(const std::vector<PriceLine> &lines, const zv::Date &start, bool hasHistory,
                                      const zv::Date &today);

// The history request from `start` to `today`: base + "table.csv" with the code and prefix percent-encoded.
QString HistoryAddress(const QString &base, const QString &code, const QString &prefix, const zv::Date &start,
                       const zv::Date &today);

// One day's amount: rate / 100 x value / days in year, halves to even at 2 places, negative for a cost.
double DailyFinanceAmount(double rate, double value, double daysInYear, bool credit);

// An open trade as the update lists it.
struct UpdateListRow {
    std::int32_t buyId = 0;
    QString description;
    zv::Variant lastUpdate; // the last entry's date, or the purchase date; Empty when the last entry has none
    bool ticked = false; // it has finance history
    double financeTotal = 0;
};
std::vector<UpdateListRow> ReadOpenTradesForUpdate(zv::db::Connection &connection);

// A ticked trade with its provider's terms and the quote symbol's parts.
struct UpdateTrade {
    std::int32_t buyId = 0;
    std::int32_t financeId = 0;
    double qty = 0;
    double contractSize = 0; // SharesinOption: the trade's value counts it as its cost did
    bool isLong = false;
    double rate = 0;
    bool credit = false;
    double daysInYear = 0;
    QString code, prefix;
    zv::Date buyDate;
};
// Nothing for a trade without a provider or whose code has no exchange.
std::optional<UpdateTrade> ReadUpdateTrade(zv::db::Connection &connection, std::int32_t buyId);

// The day the next period starts from: the last entry's date, else the day before the purchase.
struct UpdateStart {
    zv::Date day;
    bool hasHistory = false;
};
UpdateStart ReadUpdateStart(zv::db::Connection &connection, const UpdateTrade &trade);

struct WrittenDays {
    double sum = 0;
    double total = 0; // the trade's new Finance_Total
    std::optional<zv::Date> lastDay;
};
// One row per day (Update_Method 2) and the trade's total set to the sum of its entries, in one transaction. A
// provider without days in its year fails (error 11) before anything is written.
WrittenDays WriteFinanceDays(zv::db::Connection &connection, const UpdateTrade &trade,
                             const std::vector<PriceLine> &days);

} // namespace cash
