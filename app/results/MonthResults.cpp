#include "results/MonthResults.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Format.h"

namespace results {

namespace {

double Round2(double v)
{
    return zv::Round(v, 2, zv::Rounding::HalfEven);
}

// The balance of the account's last ledger line dated before `bound`; 0 without one.
double BalanceBefore(zv::db::Connection &c, const zv::Variant &account, const QDate &bound)
{
    zv::db::Recordset rs;
    rs.SetMaxRecords(1);
    rs.Open(QStringLiteral("SELECT tblLog.Balance FROM tblLog WHERE tblLog.Account_ID = ? AND tblLog.Log_date < ? "
                           "ORDER BY tblLog.Log_date DESC, tblLog.log_ID DESC"),
            c, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
            {account, zv::Date::FromQDate(bound)});
    const double balance = rs.Eof() ? 0 : RecordsetRecord(rs).Number("Balance");
    rs.Close();
    return balance;
}

bool DayIn(const ResultRecord &lot, const char *column, const MonthFilter &f)
{
    zv::Date day;
    if (!lot.DateOf(column, day))
        return false;
    const QDate d = day.ToQDate();
    return d >= f.start && d <= f.end;
}

} // namespace

void AddMonthLot(const ResultRecord &lot, MonthFigures &f, LotSides sides)
{
    using namespace month;
    auto &row = f.row;
    const double totalCost = lot.Number("TotalCost");
    const double tempValue = lot.Number("tempValue");
    const double tempPrice = lot.Number("tempPrice");
    const double feesIn = lot.Number("BrokerageIn");
    const double clearingIn = lot.Number("OCHFees");
    const bool open = lot.Flag("TradeOpen");
    const bool isShort = lot.Flag("Short");

    if (sides.closed && !open) {
        row[Fees] += lot.Number("BrokerageOut") + lot.Number("OCH_Out");
        row[Tax] += lot.Number("GST_Out");
        const double result = lot.Number("ProfitLoss");
        row[Realised] = Round2(row[Realised]) + result;
        row[lot.Flag("Long") ? LongResult : ShortResult] += result;
    }
    if (!sides.opened)
        return;

    row[Fees] += feesIn + clearingIn;
    row[Tax] += lot.Number("GST");
    const double finance = lot.Number("Finance_Total");
    row[Finance] += finance;
    // A close's ledger line already carries the lot's finance.
    if (!(sides.closed && !open))
        f.unpostedFinance += finance;
    if (!open)
        return;

    const double stop = lot.Number("intStopLoss");
    if (stop == 0) {
        row[Heat] += totalCost;
    } else {
        const double qty = lot.Number("Opening_Qty");
        const double shares = lot.Number("SharesinOption");
        const double stopValue = shares > 0 ? stop * qty * shares : stop * qty;
        row[Heat] += isShort ? stopValue - totalCost : totalCost - stopValue;
    }
    if (isShort) {
        if (lot.Number("Instrument_ID") == 1) {
            const double covered = lot.Number("SharesinOption") * lot.Number("Strike") * lot.Number("Opening_Qty");
            row[lot.Flag("Call") ? ShortCalls : ShortPuts] += covered;
        } else {
            row[ShortStock] += lot.Number("Opening_Qty") * lot.Number("Opening_Price");
        }
    }
    if (tempPrice > 0)
        row[Unrealised] += isShort ? totalCost - tempValue - feesIn - clearingIn : tempValue - totalCost;

    const double lvg = lot.Number("LVG");
    if (lvg > 0) {
        f.leveragedValue += (tempPrice > 0 ? tempValue : totalCost) * lvg / 100;
        f.leveragedCost += totalCost * lvg / 100;
    }
}

void FinishMonth(MonthFigures &f)
{
    using namespace month;
    auto &row = f.row;
    row[Margin] = Round2(f.leveragedValue);
    row[MarkToMarket] = Round2(f.leveragedValue - f.leveragedCost);
    // The ledger's balances are already after every fee.
    row[TotalCash] = row[TotalCash] + row[Unrealised];
    row[Closing] = row[TotalCash] - row[Margin] + f.unpostedFinance;
    row[Exposure] = row[ShortCalls] + row[ShortPuts] + row[ShortStock];
    const double cash = Round2(row[TotalCash]);
    f.heatShown = row[Heat] != 0 && cash > 0;
    f.heatPercent = f.heatShown ? row[Heat] / cash * 100 : 0;
}

MonthFigures ReadMonthResults(zv::db::Connection &c, const MonthFilter &filter)
{
    using namespace month;
    MonthFigures f;
    const zv::Variant start(zv::Date::FromQDate(filter.start)), end(zv::Date::FromQDate(filter.end));
    const QDate dayAfter = filter.end.addDays(1);
    const zv::Variant after(zv::Date::FromQDate(dayAfter));

    // Cash: every active account, whatever the account and system lists say.
    {
        zv::db::Recordset accounts;
        accounts.Open(QStringLiteral("SELECT tblAccount.Account_ID FROM tblAccount WHERE tblAccount.Active = True "
                                     "ORDER BY tblAccount.Account_ID"),
                      c, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
        for (; !accounts.Eof(); accounts.MoveNext()) {
            const zv::Variant id = accounts.Value("Account_ID");
            // What the account held before the period's first line, and after its last line.
            f.row[Opening] += BalanceBefore(c, id, filter.start);
            f.row[TotalCash] += BalanceBefore(c, id, dayAfter);
        }
        accounts.Close();
    }

    {
        zv::db::Recordset paid;
        paid.Open(QStringLiteral("SELECT Sum(tblDividend.TotalDividend) AS SumOfTotalDividend, "
                                 "Sum(tblDividend.TotalReinvestment) AS SumOfTotalReinvestment FROM tblDividend WHERE "
                                 "tblDividend.Date_Paid Between ? And ? AND tblDividend.Dividend_Status_ID = 1"),
                  c, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {start, end});
        if (!paid.Eof()) {
            const RecordsetRecord rec(paid);
            f.row[Dividends] = rec.Number("SumOfTotalDividend") + rec.Number("SumOfTotalReinvestment");
        }
        paid.Close();
    }

    QString sql = QStringLiteral(
        "SELECT tblBuy.TradeOpen, tblBuy.Short, tblBuy.Long, tblBuy.Call, tblBuy.Instrument_ID, tblBuy.TotalCost, "
        "tblBuy.tempValue, tblBuy.tempPrice, tblBuy.BrokerageIn, tblBuy.BrokerageOut, tblBuy.OCHFees, "
        "tblBuy.OCH_Out, tblBuy.GST, tblBuy.GST_Out, tblBuy.Finance_Total, tblBuy.ProfitLoss, "
        "tblBuy.Opening_Price, tblBuy.Opening_Qty, tblBuy.SharesinOption, tblBuy.Strike, tblBuy.intStopLoss, "
        "tblBuy.LVG, tblBuy.BuyDate, tblBuy.SoldDate FROM tblBuy WHERE ((tblBuy.BuyDate >= ? AND tblBuy.BuyDate < ?) "
        "OR (tblBuy.TradeOpen = False AND tblBuy.SoldDate >= ? AND tblBuy.SoldDate < ?))");
    std::vector<zv::Variant> values{start, after, start, after};
    if (filter.accountId > 0) {
        sql += QStringLiteral(" AND tblBuy.Account_ID = ?");
        values.emplace_back(int(filter.accountId));
    }
    if (filter.systemId > 0) {
        sql += QStringLiteral(" AND tblBuy.System_ID = ?");
        values.emplace_back(int(filter.systemId));
    }
    zv::db::Recordset lots;
    lots.Open(sql, c, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, values);
    const RecordsetRecord lot(lots);
    for (; !lots.Eof(); lots.MoveNext())
        AddMonthLot(lot, f, {DayIn(lot, "BuyDate", filter), DayIn(lot, "SoldDate", filter)});
    lots.Close();

    FinishMonth(f);
    return f;
}

MonthTexts FormatMonthResults(const MonthFigures &f, int decimals)
{
    using namespace month;
    MonthTexts t;
    const auto money = [&](double v) { return zv::FormatCurrency(zv::Variant(v), decimals); };
    for (int r = Opening; r <= Heat; ++r) {
        if (r == 10 || r == 15)
            continue;
        const bool deduction = r == Fees || r == Tax || r == Margin;
        t.text[std::size_t(r)] = (deduction ? QStringLiteral("-") : QString()) + money(f.row[std::size_t(r)]);
    }
    t.text[HeatPercent] = f.heatShown
                              ? zv::Format(zv::Variant(f.heatPercent), QStringLiteral("###0.00#")) + QLatin1Char('%')
                              : QStringLiteral("---");
    return t;
}

} // namespace results
