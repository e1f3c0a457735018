/*
 * Works out a period's figures in one running MonthFigures and turns them into grid texts.
 * ReadMonthResults first fills the rows that come from the ledger, the dividends and the finance
 * log, then walks the lots once, and AddMonthLot adds each lot's share by the sides that fall in
 * the period. FinishMonth derives further rows from those sums, so it comes after the last lot and
 * runs once: it adds the unrealised result into the cash row in place. FormatMonthResults reads
 * the finished figures without changing them.
 */
#include "results/MonthResults.h"

#include "results/HeldLots.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Format.h"

namespace results {

namespace {

// Halves go to the even neighbour: 0.125 becomes 0.12 and 0.375 becomes 0.38.
double Round2(double v)
{
    return zv::Round(v, 2, zv::Rounding::HalfEven);
}

// The balance of the account's last ledger line dated before `bound`; 0 without one.
double BalanceBefore(zv::db::Connection &c, const zv::Variant &account, const QDate &bound)
{
    zv::db::Recordset rs;
    // With the newest line sorted first, one record is the whole answer; log_ID settles which of
    // several lines on one Log_date is the last.
    rs.SetMaxRecords(1);
    rs.Open(QStringLiteral("SELECT tblLog.Balance FROM tblLog WHERE tblLog.Account_ID = ? AND tblLog.Log_date < ? "
                           "ORDER BY tblLog.Log_date DESC, tblLog.log_ID DESC"),
            c, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
            {account, zv::Date::FromQDate(bound)});
    const double balance = rs.Eof() ? 0 : RecordsetRecord(rs).Number("Balance");
    rs.Close();
    return balance;
}

// Compares whole days, so a time of day on the last date does not push a lot out. A lot without
// the date is not in the period.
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
    const double feesIn = lot.Number("BrokerageIn");
    const double clearingIn = lot.Number("OCHFees");
    const bool open = lot.Flag("TradeOpen");
    const bool isShort = lot.Flag("Short");
    // A sold date in the period is not enough: the lot must also be marked as no longer open, the
    // same test the lot query makes.
    const bool closedInPeriod = sides.closed && !open;

    if (closedInPeriod) {
        row[Fees] += lot.Number("BrokerageOut") + lot.Number("OCH_Out");
        row[Tax] += lot.Number("GST_Out");
        const double result = lot.Number("ProfitLoss");
        // The total so far is rounded before the next result goes on, and the newest result stays
        // unrounded. Long results of 10.125 and 1 give 10.12 + 1 = 11.12 here, while LongResult
        // holds 11.125.
        row[Realised] = Round2(row[Realised]) + result;
        row[lot.Flag("Long") ? LongResult : ShortResult] += result;
    }
    if (sides.opened) {
        row[Fees] += feesIn + clearingIn;
        row[Tax] += lot.Number("GST");
    }
    // The figures below describe a position still standing at the period's end. The second test
    // matters with the default sides, where closed and held are both true.
    if (!sides.held || closedInPeriod)
        return;

    const double qty = lot.Number("Opening_Qty");
    const double shares = lot.Number("SharesinOption");
    const double stop = lot.Number("intStopLoss");
    if (stop == 0) {
        // Without a stop the whole cost counts as heat.
        row[Heat] += totalCost;
    } else {
        const double stopValue = shares > 0 ? stop * qty * shares : stop * qty;
        // The loss if the stop is reached. A long lot that cost 1000 with a stop of 9 on 100 units
        // gives 1000 - 900 = 100; a short one with a stop of 11 gives 1100 - 1000 = 100. A stop
        // past break-even gives a negative amount, which lowers the total.
        row[Heat] += isShort ? stopValue - totalCost : totalCost - stopValue;
    }
    if (isShort) {
        // An option counts at its strike, not at its opening price: 2 contracts of 100 at a strike
        // of 50 add 10000.
        if (lot.Number("Instrument_ID") == 1)
            row[lot.Flag("Call") ? ShortCalls : ShortPuts] += shares * lot.Number("Strike") * qty;
        else
            row[ShortStock] += qty * lot.Number("Opening_Price");
    }
    // A lot without a value leaves the unrealised result alone, but its leveraged parts are still
    // added below.
    const HeldMoney money = HeldMoneyAt(lot, sides.price);
    if (money.value)
        row[Unrealised] += isShort ? totalCost - *money.value - feesIn - clearingIn : *money.value - totalCost;
    f.leveragedValue += money.leveragedValue;
    f.leveragedCost += money.leveragedCost;
}

void FinishMonth(MonthFigures &f)
{
    using namespace month;
    auto &row = f.row;
    row[Margin] = Round2(f.leveragedValue);
    // Rounded from the raw sums rather than from the Margin row, so one rounding is not built on
    // another.
    row[MarkToMarket] = Round2(f.leveragedValue - f.leveragedCost);
    // The ledger's balances are already after every fee.
    row[TotalCash] = row[TotalCash] + row[Unrealised];
    // TotalCash already includes the unrealised result here. A ledger balance of 10000 with 500
    // unrealised, a margin of 2000 and 30 of unposted finance closes at 10500 - 2000 + 30 = 8530.
    row[Closing] = row[TotalCash] - row[Margin] + f.unpostedFinance;
    row[Exposure] = row[ShortCalls] + row[ShortPuts] + row[ShortStock];
    const double cash = Round2(row[TotalCash]);
    // Testing the rounded cash keeps the division below away from zero: cash of 0.004 rounds to 0
    // and shows no percentage.
    f.heatShown = row[Heat] != 0 && cash > 0;
    f.heatPercent = f.heatShown ? row[Heat] / cash * 100 : 0;
}

MonthFigures ReadMonthResults(zv::db::Connection &c, const MonthFilter &filter)
{
    using namespace month;
    MonthFigures f;
    const zv::Variant start(zv::Date::FromQDate(filter.start));
    // The queries use this day as an exclusive upper bound, so entries with a time of day on the
    // last date still count.
    const QDate dayAfter = filter.end.addDays(1);
    const zv::Variant after(zv::Date::FromQDate(dayAfter));
    // The chosen account and system, on the table that carries them.
    const auto choose = [&](QString &sql, std::vector<zv::Variant> &values, const QString &table) {
        // Each placeholder is added together with its value, so a caller must have the values for
        // its own placeholders in the list before calling this.
        if (filter.accountId > 0) {
            sql += QStringLiteral(" AND ") + table + QStringLiteral(".Account_ID = ?");
            values.emplace_back(int(filter.accountId));
        }
        if (filter.systemId > 0) {
            sql += QStringLiteral(" AND ") + table + QStringLiteral(".System_ID = ?");
            values.emplace_back(int(filter.systemId));
        }
    };
    const auto sum = [&](const QString &sql, const std::vector<zv::Variant> &values, const char *name) {
        zv::db::Recordset rs;
        rs.Open(sql, c, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, values);
        const double total = rs.Eof() ? 0 : RecordsetRecord(rs).Number(name);
        rs.Close();
        return total;
    };

    // Cash: what the account held before the period's first line, and after its last line.
    // Every account, active or not, as every other row counts their lots and dividends: inactive only
    // keeps an account from new entries.
    std::vector<zv::Variant> accounts;
    if (filter.accountId > 0) {
        accounts.emplace_back(int(filter.accountId));
    } else {
        // The ids are collected and this recordset closed before the balance queries open theirs.
        zv::db::Recordset all;
        all.Open(QStringLiteral("SELECT tblAccount.Account_ID FROM tblAccount ORDER BY tblAccount.Account_ID"), c,
                 zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
        for (; !all.Eof(); all.MoveNext())
            accounts.push_back(all.Value("Account_ID"));
        all.Close();
    }
    // For 1 to 31 March, Opening takes the last line before 1 March and TotalCash the last line
    // before 1 April.
    for (const zv::Variant &id : accounts) {
        f.row[Opening] += BalanceBefore(c, id, filter.start);
        f.row[TotalCash] += BalanceBefore(c, id, dayAfter);
    }

    {
        QString sql = QStringLiteral(
            "SELECT Sum(tblDividend.TotalDividend) AS SumOfTotalDividend, Sum(tblDividend.TotalReinvestment) AS "
            "SumOfTotalReinvestment FROM tblDividend WHERE tblDividend.Date_Paid >= ? AND tblDividend.Date_Paid < ? "
            "AND tblDividend.Dividend_Status_ID = 1");
        std::vector<zv::Variant> values{start, after};
        choose(sql, values, QStringLiteral("tblDividend"));
        zv::db::Recordset paid;
        paid.Open(sql, c, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, values);
        if (!paid.Eof()) {
            const RecordsetRecord rec(paid);
            f.row[Dividends] = rec.Number("SumOfTotalDividend") + rec.Number("SumOfTotalReinvestment");
        }
        paid.Close();
    }

    // Finance by the days the log charged it: in the period, and by its end on the lots still held then.
    const QString finance =
        QStringLiteral("SELECT Sum(tblFinance_Log.Finance_Amount) AS Charged FROM tblFinance_Log INNER JOIN tblBuy ON "
                       "tblFinance_Log.Trade_ID = tblBuy.Buy_ID WHERE tblFinance_Log.Finance_Valid_Date < ?");
    {
        QString sql = finance + QStringLiteral(" AND tblFinance_Log.Finance_Valid_Date >= ?");
        // The shared text already holds the upper bound as its first placeholder, so the end comes
        // before the start.
        std::vector<zv::Variant> values{after, start};
        choose(sql, values, QStringLiteral("tblBuy"));
        f.row[Finance] = sum(sql, values, "Charged");
    }
    {
        // No lower bound here: a lot held since January brings its charges from January on, not
        // just the period's.
        QString sql = finance + QStringLiteral(" AND ") + HeldAtEndCondition();
        std::vector<zv::Variant> values{after};
        for (const zv::Variant &v : HeldAtEndValues(filter.end))
            values.push_back(v);
        choose(sql, values, QStringLiteral("tblBuy"));
        f.unpostedFinance = sum(sql, values, "Charged");
    }

    // One OR over the three ways in returns a lot once even when it meets several. The outer
    // parentheses must close before choose adds its AND terms, which would otherwise bind to the
    // last alternative alone.
    QString sql =
        QStringLiteral(
            "SELECT tblBuy.TradeOpen, tblBuy.Short, tblBuy.Long, tblBuy.TotalCost, tblBuy.tempPrice, "
            "tblBuy.BrokerageIn, tblBuy.BrokerageOut, tblBuy.OCHFees, "
            "tblBuy.OCH_Out, tblBuy.GST, tblBuy.GST_Out, tblBuy.ProfitLoss, tblBuy.Opening_Price, tblBuy.Opening_Qty, "
            "tblBuy.SharesinOption, tblBuy.intStopLoss, tblBuy.LVG, tblBuy.BuyDate, tblBuy.SoldDate, ") +
        SecurityColumns() +
        QStringLiteral(
            " FROM tblBuy WHERE ((tblBuy.BuyDate >= ? AND tblBuy.BuyDate < ?) OR (tblBuy.TradeOpen = False AND "
            "tblBuy.SoldDate >= ? AND tblBuy.SoldDate < ?) OR ") +
        HeldAtEndCondition() + QLatin1Char(')');
    std::vector<zv::Variant> values{start, after, start, after};
    for (const zv::Variant &v : HeldAtEndValues(filter.end))
        values.push_back(v);
    choose(sql, values, QStringLiteral("tblBuy"));
    zv::db::Recordset lots;
    lots.Open(sql, c, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, values);
    // Reads whichever record the recordset stands on, so one object serves the whole loop.
    const RecordsetRecord lot(lots);
    const HeldPrices prices(c, filter.end);
    for (; !lots.Eof(); lots.MoveNext()) {
        const bool held = HeldAtEnd(lot, filter.end);
        AddMonthLot(
            lot, f,
            {DayIn(lot, "BuyDate", filter), DayIn(lot, "SoldDate", filter), held, held ? prices.PriceOf(lot) : 0});
    }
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
        // The two heading rows keep an empty text, which BuildMonthResults takes as a cell to
        // leave alone.
        if (r == 10 || r == 15)
            continue;
        const double v = f.row[std::size_t(r)];
        const bool deduction = r == Fees || r == Tax || r == Margin;
        // Nothing to deduct reads as the zero amount, not as a negative zero.
        const bool nothing = zv::Round(v, decimals, zv::Rounding::HalfEven) == 0;
        t.text[std::size_t(r)] = deduction && !nothing ? QStringLiteral("-") + money(v) : money(nothing ? 0.0 : v);
    }
    // Two decimals at least and three at most: 12.5 reads 12.50%. BuildMonthResults compares with
    // the same dashes to align the cell, so the two must change together.
    t.text[HeatPercent] = f.heatShown
                              ? zv::Format(zv::Variant(f.heatPercent), QStringLiteral("###0.00#")) + QLatin1Char('%')
                              : QStringLiteral("---");
    return t;
}

} // namespace results
