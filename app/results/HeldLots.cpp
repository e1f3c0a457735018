/*
 * Selects the lots held at a day's end, as a SQL condition or as a test on one row, and works out
 * the prices and money they count for. HeldPrices gathers its prices once, in the constructor, and
 * PriceOf then only looks them up by security key. The price it returns is what HeldMoneyAt
 * expects, with 0 carrying "unpriced" from one to the other. Queries whose rows go to PriceOf must
 * select SecurityColumns(), since the key is built from those fields.
 */
#include "results/HeldLots.h"

#include "common/CurrentPrice.h"
#include "common/LotMoney.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Clock.h"

#include <cmath>

namespace results {

namespace {

// Dropping the time makes two prices of one day tie on the day, so their kind decides; a missing
// date gives 0, earlier than any present-day date.
double WholeDay(const ResultRecord &r, const char *column)
{
    zv::Date d;
    return r.DateOf(column, d) ? std::floor(d.Serial()) : 0;
}

QString SecurityOf(const ResultRecord &r)
{
    return current_price::SecurityKey(r.Text("Code_ID"), r.Text("Instrument_ID"), r.Text("OptionCode"),
                                      r.Number("Strike"), WholeDay(r, "ExpireDate"), r.Flag("Call"), r.Flag("Put"));
}

} // namespace

QString HeldAtEndCondition()
{
    // Bound as the day after, so a time on the last day still counts as that day.
    return QStringLiteral("(tblBuy.BuyDate < ? AND (tblBuy.TradeOpen = True OR tblBuy.SoldDate >= ?))");
}

// One value for each placeholder of HeldAtEndCondition(), in its order: for 31 March both are 1
// April, so a sale at 15:00 on 31 March fails SoldDate >= 1 April.
std::vector<zv::Variant> HeldAtEndValues(const QDate &day)
{
    const zv::Variant after(zv::Date::FromQDate(day.addDays(1)));
    return {after, after};
}

// Must agree with HeldAtEndCondition(). A lot without a BuyDate is not held, nor is a closed one
// without a SoldDate.
bool HeldAtEnd(const ResultRecord &lot, const QDate &day)
{
    zv::Date bought, sold;
    if (!lot.DateOf("BuyDate", bought) || bought.ToQDate() > day)
        return false;
    return lot.Flag("TradeOpen") || (lot.DateOf("SoldDate", sold) && sold.ToQDate() > day);
}

QString SecurityColumns()
{
    return QStringLiteral("tblBuy.Code_ID, tblBuy.Instrument_ID, tblBuy.OptionCode, tblBuy.Strike, "
                          "tblBuy.ExpireDate, tblBuy.Call, tblBuy.Put");
}

// On one day a closing price (kind 1) beats an opening (0), and a finance log price (2) beats
// both; the higher id settles what is left.
bool HeldPrices::Known::After(const Known &o) const
{
    if (day != o.day)
        return day > o.day;
    if (kind != o.kind)
        return kind > o.kind;
    return id > o.id;
}

HeldPrices::HeldPrices(zv::db::Connection &c, const QDate &day)
{
    // For today or later no history is read, and last_ stays empty.
    current_ = day >= zv::Clock::Today().ToQDate();
    if (current_)
        return;
    const zv::Variant after(zv::Date::FromQDate(day.addDays(1)));
    const QString columns = QStringLiteral("SELECT ") + SecurityColumns();
    Read(c,
         columns + QStringLiteral(", tblBuy.Buy_ID AS PriceID, tblBuy.BuyDate AS PriceDay, tblBuy.Opening_Price AS "
                                  "Price FROM tblBuy WHERE tblBuy.BuyDate < ? AND tblBuy.Opening_Price > 0"),
         {after}, 0);
    Read(c,
         columns + QStringLiteral(", tblBuy.Buy_ID AS PriceID, tblBuy.SoldDate AS PriceDay, tblBuy.Closing_Price AS "
                                  "Price FROM tblBuy WHERE tblBuy.TradeOpen = False AND tblBuy.SoldDate < ? AND "
                                  "tblBuy.Closing_Price > 0"),
         {after}, 1);
    // The log row has no security of its own, so the join takes it from the lot it belongs to.
    Read(c,
         columns + QStringLiteral(", tblFinance_Log.Finance_Log_ID AS PriceID, tblFinance_Log.Finance_Valid_Date AS "
                                  "PriceDay, tblFinance_Log.Trade_Price AS Price FROM tblFinance_Log INNER JOIN "
                                  "tblBuy ON tblFinance_Log.Trade_ID = tblBuy.Buy_ID WHERE "
                                  "tblFinance_Log.Finance_Valid_Date < ? AND tblFinance_Log.Trade_Price > 0"),
         {after}, 2);
}

void HeldPrices::Read(zv::db::Connection &c, const QString &sql, const std::vector<zv::Variant> &values, int kind)
{
    zv::db::Recordset rs;
    rs.Open(sql, c, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, values);
    const RecordsetRecord row(rs);
    for (; !rs.Eof(); rs.MoveNext()) {
        const Known k{WholeDay(row, "PriceDay"), kind, row.Number("PriceID"), row.Number("Price")};
        const QString security = SecurityOf(row);
        const auto it = last_.find(security);
        // The queries have no ORDER BY, so each row is compared with the best so far.
        if (it == last_.end())
            last_.insert(security, k);
        else if (k.After(*it))
            *it = k;
    }
    rs.Close();
}

double HeldPrices::PriceOf(const ResultRecord &lot) const
{
    if (current_)
        return lot.Number("tempPrice");
    const auto it = last_.find(SecurityOf(lot));
    return it == last_.end() ? 0 : it->price;
}

HeldMoney HeldMoneyAt(const ResultRecord &lot, double price)
{
    HeldMoney m;
    const double totalCost = lot.Number("TotalCost");
    m.value = lot_money::KnownValue(price, lot.Number("Opening_Qty"), lot.Number("SharesinOption"));
    const double lvg = lot.Number("LVG");
    if (lvg > 0) {
        // While unpriced, the total cost stands in for the value, making both leveraged figures
        // equal.
        m.leveragedValue = lot_money::Margin(m.value.value_or(totalCost), lvg);
        m.leveragedCost = lot_money::Margin(totalCost, lvg);
    }
    return m;
}

} // namespace results
