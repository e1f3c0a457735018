#pragma once
// The closed-trade results the charts show: the net result of a closed lot, the win/loss counts, the
// income of the last sixteen months, the result of every closed lot and the accounts' equity month by
// month. Each routine takes the connection it reads and raises the database layer's error.
#include "reports/ChartQueries.h"

#include "db/Recordset.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace reports {

// The columns of tblBuy a lot's net result is made of, for a SELECT list.
QString NetResultColumns();
// ProfitLoss + Finance_Total and, with fees included, less the opening and closing fees and stamp
// duty; the tax columns never enter it. A Null column counts as 0.
zv::Currency ClosedLotNet(const zv::db::Recordset &lot, bool includeFees);

// True when the portfolio counts insurance trades in the win/loss pie ("Settings\Insurance" is "1").
bool InsuranceCounted();

struct WinLoss {
    std::int32_t trades = 0;
    std::int32_t wins = 0;
    std::int32_t donations = 0; // a net result of 0 or less
    std::int32_t putWins = 0;
    std::int32_t putLosses = 0;
    std::int32_t callWins = 0;
    std::int32_t callLosses = 0;
    bool optionTrades = false; // a trade's instrument has calls and puts
};
WinLoss CountWins(zv::db::Connection &db, const ChartPeriod &period, const ChartFilters &filters, bool includeInsurance,
                  bool includeFees);
// "% of profitable trades 66.67%".
QString WinLossTitle(const WinLoss &counts);

// One column of a bar or line chart: its label and the value as text for the chart control.
struct Column {
    QString label;
    QString value;
};

// The first days of the sixteen months up to the month of `today`, oldest first.
std::vector<zv::Date> ChartMonths(const zv::Date &today);
// "Mar 24".
QString MonthLabel(const zv::Date &firstDay);

struct MonthlyIncome {
    std::vector<Column> columns;
    QString title;
};
MonthlyIncome MonthlyProfitLoss(zv::db::Connection &db, const ChartFilters &filters, const zv::Date &today,
                                bool includeFees, const QString &dateFormat);

// The closed lots of the period, by closing date, then lot: labelled by code and exchange when at most
// ten are shown, else unlabelled. Lots whose code or exchange row is missing are left out.
std::vector<Column> TradeResults(zv::db::Connection &db, const ChartPeriod &period, const ChartFilters &filters,
                                 bool includeFees);

// Every active account's balance at the end of each of the sixteen months, summed: the last ledger
// line dated on or before the month's last day; 0 before an account's first line.
std::vector<Column> MonthlyBalances(zv::db::Connection &db, const zv::Date &today);

} // namespace reports
