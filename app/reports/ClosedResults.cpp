/*
 * Turns closed lots and ledger lines into the counts, columns and titles the charts draw. The
 * lot-based routines start a SELECT from NetResultColumns, append the period and filter
 * conditions, and pass each row to ClosedLotNet, so they share one definition of a net result. The
 * balance routine reads tblLog instead and shares the month list with the income chart.
 * Placeholders are positional, so a condition and its value have to be appended in the same order.
 */
#include "reports/ClosedResults.h"

#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/modFunctions.h"

#include "runtime/Error.h"
#include "runtime/Format.h"

namespace reports {

namespace {

zv::Currency Amount(const zv::db::Recordset &rs, const char *column)
{
    return zv::CCur(FieldValue(rs.Value(column)));
}

} // namespace

// ClosedLotNet looks these columns up by name in the caller's recordset, so a fee added there has
// to be added here too.
QString NetResultColumns()
{
    return QStringLiteral("tblBuy.ProfitLoss, tblBuy.Finance_Total, tblBuy.OCHFees, tblBuy.BrokerageIn, "
                          "tblBuy.BrokerageOut, tblBuy.OCH_Out, tblBuy.StampDutyIn, tblBuy.StampDutyOut");
}

// Finance_Total is added with its own sign and stays in when fees are left out. A ProfitLoss of
// 100, a Finance_Total of -5 and fees of 10 give 85 with fees and 95 without.
zv::Currency ClosedLotNet(const zv::db::Recordset &lot, bool includeFees)
{
    zv::Currency net = Amount(lot, "ProfitLoss");
    net += Amount(lot, "Finance_Total");
    if (includeFees) {
        for (const char *fee : {"OCHFees", "BrokerageIn", "BrokerageOut", "OCH_Out", "StampDutyIn", "StampDutyOut"})
            net -= Amount(lot, fee);
    }
    return net;
}

// A missing store, a missing setting and text that does not convert to a Boolean all end as false,
// so a damaged setting does not stop the chart.
bool InsuranceCounted()
{
    if (!AppRegistry)
        return false;
    const QString value =
        AppRegistry->GetSetting(QStringLiteral("Settings"), QStringLiteral("Insurance"), QStringLiteral("0"));
    try {
        return zv::CBool(zv::Variant(value.trimmed()));
    } catch (const zv::Error &) {
        return false; // a value nobody could have meant as on
    }
}

// Each row adds to trades and to either wins or donations, so those two sum to trades. The call
// and put counts cover just the lots whose instrument has CallPut set.
WinLoss CountWins(zv::db::Connection &db, const ChartPeriod &period, const ChartFilters &filters, bool includeInsurance,
                  bool includeFees)
{
    QString sql = QStringLiteral("SELECT ") + NetResultColumns() +
                  QStringLiteral(", tblBuy.Instrument_ID, tblBuy.Account_ID, tblBuy.System_ID, tblBuy.Call, "
                                 "tblBuy.Insurance, tblInstruments.CallPut FROM tblBuy INNER JOIN tblInstruments ON "
                                 "tblBuy.Instrument_ID = tblInstruments.Instrument_ID WHERE tblBuy.TradeOpen = False");
    std::vector<zv::Variant> params;
    AppendPeriodConditions(sql, params, period);
    if (!includeInsurance)
        sql += QStringLiteral(" AND tblBuy.Insurance = False");
    AppendFilterConditions(sql, params, filters);

    zv::db::Recordset rs;
    OpenChartQuery(rs, db, sql, params);
    WinLoss c;
    for (; !rs.Eof(); rs.MoveNext()) {
        ++c.trades;
        // The comparison is strict: a lot with 50 profit and 50 in fees is a win without fees and
        // a donation with them.
        const bool win = ClosedLotNet(rs, includeFees) > zv::Currency();
        ++(win ? c.wins : c.donations);
        if (zv::CBool(FieldValue(rs.Value("CallPut")))) {
            c.optionTrades = true;
            if (zv::CBool(FieldValue(rs.Value("Call"))))
                ++(win ? c.callWins : c.callLosses);
            else
                ++(win ? c.putWins : c.putLosses);
        }
    }
    return c;
}

QString WinLossTitle(const WinLoss &counts)
{
    const double total = double(counts.wins) + double(counts.donations);
    // An empty period has a total of 0 and must not reach the division. Three wins and one
    // donation give 300 / 4, shown as 75.0.
    const double percent = total == 0 ? 0.0 : zv::Div(double(counts.wins) * 100, total);
    return QStringLiteral("% of profitable trades ") + zv::Format(zv::Variant(percent), QStringLiteral("#0.0#")) +
           QLatin1Char('%');
}

std::vector<zv::Date> ChartMonths(const zv::Date &today)
{
    std::vector<zv::Date> months;
    // The month number may fall to 0 or below, and FromYMD is relied on to carry it into earlier
    // years: from March 2024 the first offset gives month -12, which is December 2022.
    for (int offset = -15; offset <= 0; ++offset)
        months.push_back(zv::Date::FromYMD(today.Year(), today.Month() + offset, 1));
    return months;
}

QString MonthLabel(const zv::Date &firstDay)
{
    return zv::Format(zv::Variant(firstDay), QStringLiteral("mmm yy"));
}

MonthlyIncome MonthlyProfitLoss(zv::db::Connection &db, const ChartFilters &filters, const zv::Date &today,
                                bool includeFees, const QString &dateFormat)
{
    MonthlyIncome out;
    zv::Currency grand;
    const std::vector<zv::Date> months = ChartMonths(today);
    for (const zv::Date &first : months) {
        QString sql = QStringLiteral("SELECT ") + NetResultColumns() +
                      QStringLiteral(", tblBuy.Instrument_ID, tblBuy.Account_ID, tblBuy.System_ID FROM tblBuy "
                                     "WHERE tblBuy.TradeOpen = False");
        std::vector<zv::Variant> params;
        AppendDayBounds(sql, params, QStringLiteral("tblBuy.SoldDate"), first, LastDayOfMonth(first));
        AppendFilterConditions(sql, params, filters);
        zv::db::Recordset rs;
        OpenChartQuery(rs, db, sql, params);
        Column column;
        column.label = MonthLabel(first);
        if (rs.Eof()) {
            // A month without closed lots still gets its column, so the time axis has no gaps.
            column.value = QStringLiteral("0");
        } else {
            zv::Currency sum;
            for (; !rs.Eof(); rs.MoveNext())
                sum += ClosedLotNet(rs, includeFees);
            column.value = sum.ToString();
            grand += sum;
        }
        out.columns.push_back(column);
    }
    out.title = QStringLiteral("Income from [") + zv::FormatPicture(zv::Variant(months.front()), dateFormat) +
                QStringLiteral("] to [") + zv::FormatPicture(zv::Variant(LastDayOfMonth(months.back())), dateFormat) +
                (includeFees ? QStringLiteral("] including fees = ") : QStringLiteral("] EXCLUDING fees = ")) +
                zv::FormatCurrency(zv::Variant(grand), 2);
    return out;
}

std::vector<Column> TradeResults(zv::db::Connection &db, const ChartPeriod &period, const ChartFilters &filters,
                                 bool includeFees)
{
    QString sql = QStringLiteral("SELECT ") + NetResultColumns() +
                  QStringLiteral(", tblBuy.Instrument_ID, tblBuy.Account_ID, tblBuy.System_ID, tblBuy.Buy_ID, "
                                 "tblBuy.OptionCode, tblCodes.Code, tblExchanges.ExchangePrefix FROM tblBuy "
                                 "INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID INNER JOIN tblExchanges ON "
                                 "tblCodes.exchange_ID = tblExchanges.Exchange_ID WHERE tblBuy.TradeOpen = False");
    std::vector<zv::Variant> params;
    AppendPeriodConditions(sql, params, period);
    AppendFilterConditions(sql, params, filters);
    // The sort order has to come after the appended conditions, since they extend the WHERE
    // clause.
    sql += QStringLiteral(" ORDER BY tblBuy.SoldDate, tblBuy.Buy_ID");

    zv::db::Recordset rs;
    OpenChartQuery(rs, db, sql, params);
    std::vector<Column> out;
    // Labels wait here because the number of bars is known after the last row.
    std::vector<QString> labels;
    for (; !rs.Eof(); rs.MoveNext()) {
        const zv::Variant option = rs.Value("OptionCode");
        labels.push_back((option.IsNull() ? NullfieldText(rs.Value("Code")) : NullfieldText(option)) +
                         NullfieldText(rs.Value("ExchangePrefix")));
        out.push_back({QString(), zv::FormatCurrency(zv::Variant(ClosedLotNet(rs, includeFees)), 2)});
    }
    // Labels under more than ten bars would run into each other.
    if (out.size() <= 10)
        for (size_t i = 0; i < out.size(); ++i)
            out[i].label = labels[i];
    return out;
}

std::vector<Column> MonthlyBalances(zv::db::Connection &db, const zv::Date &today)
{
    // The account ids are copied out and their recordset ends with the block, before the queries
    // per account start.
    std::vector<zv::Variant> accounts;
    {
        zv::db::Recordset rs;
        OpenChartQuery(rs, db, QStringLiteral("SELECT Account_ID FROM tblAccount WHERE Active = True"), {});
        for (; !rs.Eof(); rs.MoveNext())
            accounts.push_back(rs.Value("Account_ID"));
    }
    std::vector<Column> out;
    for (const zv::Date &first : ChartMonths(today)) {
        const zv::Date after = DayAfter(LastDayOfMonth(first));
        double total = 0;
        for (const zv::Variant &account : accounts) {
            zv::db::Recordset rs;
            // With the newest line first, one record is enough: its Balance is the month-end
            // balance. Among lines of the same date the highest log_ID wins.
            rs.SetMaxRecords(1);
            OpenChartQuery(rs, db,
                           QStringLiteral("SELECT Balance FROM tblLog WHERE Account_ID = ? AND Log_date < ? "
                                          "ORDER BY Log_date DESC, log_ID DESC"),
                           {account, after});
            if (!rs.Eof())
                total += zv::CDbl(FieldValue(rs.Value("Balance")));
        }
        out.push_back({MonthLabel(first), zv::CStr(zv::Variant(total))});
    }
    return out;
}

} // namespace reports
