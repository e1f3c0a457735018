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

// The balance of the account's first (or last) ledger line of the period; 0 without one.
double LedgerEnd(zv::db::Connection &c, const MonthFilter &f, const zv::Variant &account, bool last)
{
    zv::db::Recordset rs;
    rs.SetMaxRecords(1);
    rs.Open(last ? QStringLiteral("SELECT tblLog.Balance FROM tblLog WHERE tblLog.Log_date Between ? And ? AND "
                                  "tblLog.Account_ID = ? ORDER BY tblLog.Log_date DESC, tblLog.log_ID DESC")
                 : QStringLiteral("SELECT tblLog.Balance FROM tblLog WHERE tblLog.Log_date Between ? And ? AND "
                                  "tblLog.Account_ID = ? ORDER BY tblLog.Log_date, tblLog.log_ID"),
            c, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
            {zv::Date::FromQDate(f.start), zv::Date::FromQDate(f.end), account});
    const double balance = rs.Eof() ? 0 : RecordsetRecord(rs).Number("Balance");
    rs.Close();
    return balance;
}

} // namespace

void AddMonthLot(const ResultRecord &lot, MonthFigures &f)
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

    row[Fees] += feesIn + lot.Number("BrokerageOut") + clearingIn + lot.Number("OCH_Out");
    row[Tax] += lot.Number("GST") + lot.Number("GST_Out");
    row[Finance] += lot.Number("Finance_Total");

    if (open) {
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
    }

    if (!open) {
        const double result = lot.Number("ProfitLoss");
        row[Realised] = Round2(row[Realised]) + result;
        row[lot.Flag("Long") ? LongResult : ShortResult] += result;
    } else if (tempPrice > 0) {
        row[Unrealised] += isShort ? totalCost - tempValue - feesIn - clearingIn : tempValue - totalCost;
    }

    if (open) {
        const double lvg = lot.Number("LVG");
        if (lvg > 0) {
            f.leveragedValue += (tempPrice > 0 ? tempValue : totalCost) * lvg / 100;
            f.leveragedCost += totalCost * lvg / 100;
        }
    }
}

void FinishMonth(MonthFigures &f)
{
    using namespace month;
    auto &row = f.row;
    row[Margin] = Round2(f.leveragedValue);
    row[MarkToMarket] = Round2(f.leveragedValue - f.leveragedCost);
    row[TotalCash] = row[TotalCash] + row[Unrealised] - row[Fees];
    row[Closing] = row[TotalCash] - row[Margin] + row[Finance];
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

    // Cash: every active account, whatever the account and system lists say.
    {
        zv::db::Recordset accounts;
        accounts.Open(QStringLiteral("SELECT tblAccount.Account_ID FROM tblAccount WHERE tblAccount.Active = True "
                                     "ORDER BY tblAccount.Account_ID"),
                      c, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
        for (; !accounts.Eof(); accounts.MoveNext()) {
            const zv::Variant id = accounts.Value("Account_ID");
            f.row[Opening] += LedgerEnd(c, filter, id, false);
            f.row[TotalCash] += LedgerEnd(c, filter, id, true);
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
        "tblBuy.LVG FROM tblBuy WHERE tblBuy.BuyDate Between ? And ?");
    std::vector<zv::Variant> values{start, end};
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
        AddMonthLot(lot, f);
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
