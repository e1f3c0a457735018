#pragma once
// The finance cost of a leveraged trade over a period: the provider's yearly rate for the trade's side on
// its value, per day of the provider's year; and the trade's finance history as the finance-cost window
// keeps it (entries in tblFinance_Log, their total in tblBuy.Finance_Total).
#include "runtime/Value.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zv::db {
class Connection;
}

namespace cash {

struct FinanceInputs {
    QString rate; // yearly percentage
    QString value; // the trade's current value
    QString daysInYear;
    zv::Date start, end;
    bool debit = true; // the provider charges the side rather than paying it
};

// Whole calendar days from `start` to `end`; negative when the end comes first.
long FinanceDays(const zv::Date &start, const zv::Date &end);

// rate / 100 x value / days in year x days, the texts read at 2 places, rounded halves to even at 2 places,
// negative for a debit. Nothing when the days in year are 0 or less.
std::optional<double> FinanceAmount(const FinanceInputs &inputs);

// The trade as the finance-cost window reads it; Null numbers read 0.
struct FinanceTrade {
    std::int32_t buyId = 0;
    double totalCost = 0, tempValue = 0, tempPrice = 0, openingPrice = 0, openingQty = 0, financeTotal = 0;
    bool isLong = false;
    std::int32_t financeId = 0;
    zv::Date buyDate;
};
std::optional<FinanceTrade> ReadFinanceTrade(zv::db::Connection &connection, std::int32_t buyId);

// A provider's terms for one side of a trade.
struct FinanceTerms {
    double rate = 0; // yearly percentage
    bool credit = false; // the provider pays the side
    double daysInYear = 0;
};
std::optional<FinanceTerms> ReadFinanceTerms(zv::db::Connection &connection, std::int32_t financeId, bool isLong);

// One stored entry; the calculated columns are Null for a typed one.
struct FinanceEntry {
    std::int32_t logId = 0;
    zv::Variant validTo, amount, value, price, qty, rate, days;
};
// The trade's entries, oldest first.
std::vector<FinanceEntry> ReadFinanceEntries(zv::db::Connection &connection, std::int32_t buyId);

// What a calculated entry stores beside its amount.
struct FinanceCalculation {
    double rate = 0, days = 0, price = 0, qty = 0, value = 0;
};
struct NewFinanceEntry {
    std::int32_t buyId = 0;
    std::int32_t financeId = 0;
    zv::Date validTo;
    double amount = 0; // signed
    std::optional<FinanceCalculation> calculation; // nothing for a typed entry
    int updateMethod = 1;
};
// Appends the entry and sets the trade's total to the sum of its entries, in one transaction; returns
// that total. A trade no longer stored raises the lot_state refusal and stores nothing.
double ApplyFinanceEntry(zv::db::Connection &connection, const NewFinanceEntry &entry);
// Deletes the entry and sets the trade's total to the sum of the entries left, in one transaction;
// returns that total.
double DeleteFinanceEntry(zv::db::Connection &connection, std::int32_t buyId, std::int32_t logId);
// Deletes every entry of the trade; its total stays.
void PurgeFinanceEntries(zv::db::Connection &connection, std::int32_t buyId);
void SetFinanceTotal(zv::db::Connection &connection, std::int32_t buyId, double total);
// Sets the trade's stored total to the sum of its entries, rounded to 2 places, and returns it: a total
// kept as a running sum would lose a small entry beside a huge one and keep it after that one is gone.
double RebaseFinanceTotal(zv::db::Connection &connection, std::int32_t buyId);
// The sum of the trade's entries, rounded to 2 places; 0 without entries.
double SumFinanceEntries(zv::db::Connection &connection, std::int32_t buyId);
// Revalues the trade at `price` (rounded to 2 places): tempPrice and tempValue, the quantity counted in
// shares per option when the trade has them; an open trade's price is its security's (current_price).
// Returns the new value; nothing when the trade is not stored.
std::optional<double> StoreCurrentPrice(zv::db::Connection &connection, std::int32_t buyId, double price);

} // namespace cash
