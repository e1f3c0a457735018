/*
 * Works out the finance charge of a trade over a period, keeps the charges as entries in
 * tblFinance_Log and their sum in the trade's tblBuy row, and stores a trade's current price. The
 * trade read first supplies the finance id and the direction that select the terms; the calculated
 * amount then goes to ApplyFinanceEntry. Adding or deleting an entry sums the log afresh inside
 * the same transaction, so the stored total follows the entries and is not adjusted by
 * differences. Purging removes entries without touching that total.
 */
#include "cash/FinanceCost.h"

#include "common/CurrentPrice.h"
#include "common/JoinedTransaction.h"
#include "common/LotMoney.h"
#include "common/LotState.h"
#include "common/modFunctions.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <cmath>

namespace cash {

namespace {

// Rate, value and days in the year are all taken at 2 places; the copy keeps the caller's text
// unchanged.
double Read(const QString &text)
{
    QString copy = text;
    return PercentValue(copy, 2);
}

double Number(const zv::Variant &v)
{
    return zv::CDbl(FieldValue(v));
}

// Drops the time of day, the fraction of the serial: 45000.75 becomes 45000.
zv::Date Day(const zv::Date &d)
{
    return zv::Date(std::floor(d.Serial()));
}

} // namespace

// Counts one end of the period only: 1 June to 30 June is 29 days and the same day twice is 0. An
// end before the start gives a negative count.
long FinanceDays(const zv::Date &start, const zv::Date &end)
{
    return end.DayNumber() - start.DayNumber();
}

// Example: 7.30 % on 10,000 with a 365-day year over 30 days is 60.00, or -60.00 as a debit. A
// negative day count turns the sign round as well.
std::optional<double> FinanceAmount(const FinanceInputs &in)
{
    const double daysInYear = Read(in.daysInYear);
    // A provider without a year would divide by zero; a negative year means nothing either.
    if (daysInYear <= 0)
        return std::nullopt;
    const double days = static_cast<double>(FinanceDays(in.start, in.end));
    // Rounded once, at the end. 5 % on 10,000 over 365 for 90 days is 123.29, while rounding the
    // daily 1.37 first would give 123.30.
    const double amount =
        zv::Round(Read(in.rate) / 100 * Read(in.value) / daysInYear * days, 2, zv::Rounding::HalfEven);
    return in.debit ? -amount : amount;
}

std::optional<FinanceTrade> ReadFinanceTrade(zv::db::Connection &connection, std::int32_t buyId)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Buy_ID, TotalCost, BuyDate, tempValue, Long, Opening_Qty, tempPrice, "
                           "Opening_Price, Finance_ID, Finance_Total FROM tblBuy WHERE Buy_ID = ?"),
            connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    if (rs.Eof())
        return std::nullopt;
    FinanceTrade t;
    t.buyId = buyId;
    t.totalCost = Number(rs.Value("TotalCost"));
    t.tempValue = Number(rs.Value("tempValue"));
    t.tempPrice = Number(rs.Value("tempPrice"));
    t.openingPrice = Number(rs.Value("Opening_Price"));
    t.openingQty = Number(rs.Value("Opening_Qty"));
    t.financeTotal = Number(rs.Value("Finance_Total"));
    t.isLong = zv::CBool(FieldValue(rs.Value("Long")));
    t.financeId = zv::CLng(FieldValue(rs.Value("Finance_ID")));
    const zv::Variant bought = rs.Value("BuyDate");
    // A trade without a usable date keeps the default buyDate, so a caller must not take that for
    // a real start of the period.
    if (bought.IsDate())
        t.buyDate = Day(zv::CDate(bought));
    return t;
}

// Rate and credit flag must come from the same side, so `isLong` selects both; the days in the
// year are shared by long and short.
std::optional<FinanceTerms> ReadFinanceTerms(zv::db::Connection &connection, std::int32_t financeId, bool isLong)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Long_percent, Long_credit, Short_Percent, Short_credit, DaysInYear FROM tblFinance "
                           "WHERE Finance_ID = ?"),
            connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(financeId)});
    if (rs.Eof())
        return std::nullopt;
    FinanceTerms terms;
    terms.rate = Number(rs.Value(isLong ? "Long_percent" : "Short_Percent"));
    terms.credit = zv::CBool(FieldValue(rs.Value(isLong ? "Long_credit" : "Short_credit")));
    terms.daysInYear = Number(rs.Value("DaysInYear"));
    return terms;
}

std::vector<FinanceEntry> ReadFinanceEntries(zv::db::Connection &connection, std::int32_t buyId)
{
    zv::db::Recordset rs;
    // The id breaks ties, so entries of the same day keep a fixed order from one read to the next.
    rs.Open(QStringLiteral("SELECT Finance_Log_ID, Finance_Valid_Date, Finance_Amount, Total_Trade_Value, Trade_Price, "
                           "Trade_Qty, Finance_Rate, Finance_Days FROM tblFinance_Log WHERE Trade_ID = ? "
                           "ORDER BY Finance_Valid_Date, Finance_Log_ID"),
            connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    std::vector<FinanceEntry> entries;
    for (; !rs.Eof(); rs.MoveNext()) {
        FinanceEntry e;
        e.logId = zv::CLng(rs.Value("Finance_Log_ID"));
        // Kept as raw values and not converted to numbers, because an entry saved without a
        // calculation holds nulls in its price, quantity, rate, value and days.
        e.validTo = rs.Value("Finance_Valid_Date");
        e.amount = rs.Value("Finance_Amount");
        e.value = rs.Value("Total_Trade_Value");
        e.price = rs.Value("Trade_Price");
        e.qty = rs.Value("Trade_Qty");
        e.rate = rs.Value("Finance_Rate");
        e.days = rs.Value("Finance_Days");
        entries.push_back(e);
    }
    return entries;
}

double ApplyFinanceEntry(zv::db::Connection &connection, const NewFinanceEntry &entry)
{
    // Rounded before it is stored, so the total is a sum of the very amounts the entries show.
    const double amount = zv::Round(entry.amount, 2, zv::Rounding::HalfEven);
    // The entry and the total it raises stand or fall together.
    common::JoinedTransaction transaction(connection);
    // Runs inside the transaction and ahead of the insert, so a trade it refuses gets neither an
    // entry nor a new total.
    lot_state::RaiseUnless(connection, entry.buyId, false);
    const zv::Variant null = zv::Variant::Null();
    const auto &c = entry.calculation;
    connection.Execute(
        QStringLiteral("INSERT INTO tblFinance_Log (Trade_ID, Finance_ID, Finance_Valid_Date, Finance_Amount, "
                       "Finance_Rate, Finance_Days, Trade_Price, Trade_Qty, Total_Trade_Value, Update_Method) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {zv::Variant(entry.buyId), zv::Variant(entry.financeId), zv::Variant(Day(entry.validTo)), zv::Variant(amount),
         c ? zv::Variant(zv::Round(c->rate, 2, zv::Rounding::HalfEven)) : null, c ? zv::Variant(c->days) : null,
         c ? zv::Variant(zv::Round(c->price, 2, zv::Rounding::HalfEven)) : null, c ? zv::Variant(c->qty) : null,
         c ? zv::Variant(zv::Currency::FromDouble(zv::Round(c->value, 2, zv::Rounding::HalfEven))) : null,
         zv::Variant(entry.updateMethod)});
    const double total = RebaseFinanceTotal(connection, entry.buyId);
    transaction.Commit();
    return total;
}

// The entry is found by `logId` alone and `buyId` only says whose total is summed again, so the
// two must belong together; otherwise the entry's own trade would keep a total that still counts
// it.
double DeleteFinanceEntry(zv::db::Connection &connection, std::int32_t buyId, std::int32_t logId)
{
    common::JoinedTransaction transaction(connection);
    connection.Execute(QStringLiteral("DELETE FROM tblFinance_Log WHERE Finance_Log_ID = ?"), {zv::Variant(logId)});
    const double total = RebaseFinanceTotal(connection, buyId);
    transaction.Commit();
    return total;
}

// Leaves Finance_Total as it was, so a caller that keeps the trade has to set or rebase the total
// itself.
void PurgeFinanceEntries(zv::db::Connection &connection, std::int32_t buyId)
{
    common::JoinedTransaction transaction(connection);
    connection.Execute(QStringLiteral("DELETE FROM tblFinance_Log WHERE Trade_ID = ?"), {zv::Variant(buyId)});
    transaction.Commit();
}

// A trade without entries still yields one row, its Sum being null, so that case passes through
// Number and not the Eof branch. Rounding removes the tail that sums of binary fractions such as
// 0.1 + 0.2 leave.
double SumFinanceEntries(zv::db::Connection &connection, std::int32_t buyId)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Sum(Finance_Amount) AS Total FROM tblFinance_Log WHERE Trade_ID = ?"), connection,
            zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    return rs.Eof() ? 0 : zv::Round(Number(rs.Value("Total")), 2, zv::Rounding::HalfEven);
}

// Running it twice gives the same total, as it depends only on the entries present. Add and delete
// call it before their commit, so that no other total is stored with the change.
double RebaseFinanceTotal(zv::db::Connection &connection, std::int32_t buyId)
{
    const double total = SumFinanceEntries(connection, buyId);
    SetFinanceTotal(connection, buyId, total);
    return total;
}

// Overwrites whatever total is there without looking at the entries; RebaseFinanceTotal is the way
// to keep the two in step.
void SetFinanceTotal(zv::db::Connection &connection, std::int32_t buyId, double total)
{
    connection.Execute(QStringLiteral("UPDATE tblBuy SET Finance_Total = ? WHERE Buy_ID = ?"),
                       {zv::Variant(total), zv::Variant(buyId)});
}

// Returns the trade's value at the new price, or nothing when the trade is not stored. The price
// is rounded first, halves to even, so 2.125 is stored as 2.12 and the value follows from that.
std::optional<double> StoreCurrentPrice(zv::db::Connection &connection, std::int32_t buyId, double price)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Opening_Qty, SharesinOption FROM tblBuy WHERE Buy_ID = ?"), connection,
            zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    if (rs.Eof())
        return std::nullopt;
    const double qty = Number(rs.Value("Opening_Qty"));
    const double perOption = Number(rs.Value("SharesinOption"));
    rs.Close();
    const double rounded = zv::Round(price, 2, zv::Rounding::HalfEven);
    // An open lot's price is its security's: every open lot of it takes it.
    if (const current_price::Priced priced = current_price::Set(connection, buyId, rounded); !priced.lots.empty()) {
        // The value was written by the shared pricing, so it is read back from the row instead of
        // being worked out a second time here.
        zv::db::Recordset lot;
        lot.Open(QStringLiteral("SELECT tempValue FROM tblBuy WHERE Buy_ID = ?"), connection, zv::db::adOpenForwardOnly,
                 zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
        return Number(lot.Value("tempValue"));
    }
    // Reached when the shared pricing reported no lots; this row alone then takes the price and
    // value.
    const double value = lot_money::Value(rounded, qty, perOption);
    const zv::Currency stored = zv::Currency::FromDouble(value);
    connection.Execute(QStringLiteral("UPDATE tblBuy SET TempPrice = ?, tempValue = ? WHERE Buy_ID = ?"),
                       {zv::Variant(zv::Currency::FromDouble(rounded)), zv::Variant(stored), zv::Variant(buyId)});
    // Converted back from the currency value written, so the caller shows the same figure as the
    // row and not the unrounded product.
    return zv::CDbl(zv::Variant(stored));
}

} // namespace cash
