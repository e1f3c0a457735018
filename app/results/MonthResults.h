#pragma once
// The figures of the "Results" tab for a period: cash of the chosen accounts, fees, dividends, realised
// and unrealised results, margin, short exposure and heat, and their texts by row of the Results grid.
#include "results/ResultRecord.h"

#include <QDate>
#include <QString>
#include <array>

namespace zv::db {
class Connection;
}

namespace results {

inline constexpr int kMonthRows = 22;

// The figure rows of the Results grid.
namespace month {
enum Row {
    Opening = 1,
    Fees = 2,
    Tax = 3,
    Finance = 4,
    Dividends = 5,
    MarkToMarket = 6,
    TotalCash = 7,
    Margin = 8,
    Closing = 9,
    Realised = 11,
    Unrealised = 12,
    ShortResult = 13,
    LongResult = 14,
    ShortCalls = 16,
    ShortPuts = 17,
    ShortStock = 18,
    Exposure = 19,
    Heat = 20,
    HeatPercent = 21,
};
}

struct MonthFilter {
    QDate start, end; // both included
    long accountId = 0; // 0: every account, active or not
    long systemId = 0; // 0: every system; the ledger keeps no system, so the cash rows ignore it
};

struct MonthFigures {
    std::array<double, kMonthRows> row{}; // by Row; the heat total in row 20
    double leveragedValue = 0;
    double leveragedCost = 0;
    // The finance charged by the period's end on the lots still held then: no close has taken it to the
    // ledger yet.
    double unpostedFinance = 0;
    bool heatShown = false; // row 21 holds a percentage; else "---"
    double heatPercent = 0;
};

// Which sides of a lot fall in the period. The opening side carries the opening fees, the closing side
// the closing fees and the realised result, counted in the period of the closing date as the
// closed-trade reports count them. What the lot stands for while open (heat, exposure, unrealised
// result, margin) counts where the period's end holds it, whenever it was bought. Finance is not the
// lot's: it is read from the finance log by the days it was charged.
struct LotSides {
    bool opened = true; // bought in the period
    bool closed = true; // closed, and sold in the period
    bool held = true; // held at the period's end (never when closed in the period)
    double price = 0; // what a held lot is valued at then (HeldPrices); 0: unpriced
};

// One lot of the period into the running totals.
void AddMonthLot(const ResultRecord &lot, MonthFigures &f, LotSides sides = {});
// Margin, cash and the heat percentage, once every lot is in.
void FinishMonth(MonthFigures &f);

// Reads the period from the portfolio: the chosen account's balance (every account's, summed, for
// none) before the period's first day and at the end of its last (the ledger in the order of
// Log_date, then log_ID), its paid dividends, the finance charged in the period, and the lots of the
// chosen account and system opened, closed or held at the end of the period.
// A statement that fails throws; nothing is half counted because nothing is written.
MonthFigures ReadMonthResults(zv::db::Connection &c, const MonthFilter &filter);

struct MonthTexts {
    std::array<QString, kMonthRows> text; // column 1 by row; empty for the headings
};
MonthTexts FormatMonthResults(const MonthFigures &f, int decimals);

} // namespace results
