#pragma once
// What the performance charts read from the portfolio: the window's period and filter choices, and
// the open holdings as labelled values ready for a pie. Each routine takes the connection it reads
// and raises the database layer's error for the window to report under its own routine.
#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Value.h"

#include <QString>
#include <cstdint>
#include <random>
#include <vector>

namespace reports {

// The window's filter lists: 0 keeps every row.
struct ChartFilters {
    std::int32_t instrumentId = 0;
    std::int32_t accountId = 0;
    std::int32_t systemId = 0;
};

// The period list's choice: every date, or the days from `first` to `last`, the last one whole.
struct ChartPeriod {
    bool allDates = true;
    zv::Date first;
    zv::Date last;
};

// Opens a read-only query with its values bound, the statement kept in SqlText for the error log.
void OpenChartQuery(zv::db::Recordset &rs, zv::db::Connection &db, const QString &sql,
                    const std::vector<zv::Variant> &params);

// Appends " AND tblBuy.<column> = ?" for each filter that is set, with its value bound.
void AppendFilterConditions(QString &sql, std::vector<zv::Variant> &params, const ChartFilters &filters);
// The start of the next day, the bound that keeps a whole last day (a time on it included).
zv::Date DayAfter(const zv::Date &day);
// Appends " AND <column> >= first AND <column> < the day after last", both bound.
void AppendDayBounds(QString &sql, std::vector<zv::Variant> &params, const QString &column, const zv::Date &first,
                     const zv::Date &last);
// Appends the closing-date bounds of a period that has them; the last day counts whole, so a closing
// date with a time on it is in.
void AppendPeriodConditions(QString &sql, std::vector<zv::Variant> &params, const ChartPeriod &period);

// One value of a chart with its label.
struct Slice {
    QString label;
    double value = 0;
    bool isShort = false; // a short position's, shown apart from the holdings: what it owes
    bool rest = false; // the "Other" slice, the rest of its pie summed
    bool labelled = true; // its share has room for a label beside the pie; the legend names it either way
};

// The period list's months: `today` and the 30 months before it, newest first. A day past the end of
// a shorter month moves to that month's last day.
std::vector<zv::Date> PeriodMonths(const zv::Date &today, int count = 31);
zv::Date FirstOfMonth(const zv::Date &date);
zv::Date LastDayOfMonth(const zv::Date &date);

// The holdings pies: 1 by holding (% value), 2 the same holdings by $ value, 3 by sector, 4 by
// instrument, of the open lots the filters leave. The holdings come first, then the short positions: of
// each the largest slices that have room for their labels (a large and a small one in turn), then the
// rest summed into one "Other".
std::vector<Slice> HoldingsSlices(zv::db::Connection &db, int mode, const ChartFilters &filters);

// The value an open lot adds to its instrument in the breakdown.
struct OpenLot {
    bool isLong = false;
    zv::Variant price; // tempPrice: Null or not above 0 is no price
    bool multiplier = false;
    double sharesInOption = 0;
    double quantity = 0;
    double totalCost = 0;
};
double BreakdownTerm(const OpenLot &lot);

// The breakdown of the money: each instrument's open positions, the margin held, and every account's
// latest ledger balance (accounts without ledger rows left out).
std::vector<Slice> BreakdownSlices(zv::db::Connection &db);

// A slice colour as the pies draw it: parts beyond 255 are left to the chart control.
struct SliceColour {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// Slice colours from one generator, seeded once, so the slices of one pie come out different.
class SliceColours {
public:
    explicit SliceColours(unsigned seed = std::random_device{}()) : engine_(seed) {}
    void Seed(unsigned seed) { engine_.seed(seed); }
    // Red 200 to 1199, green 65 to 3064, blue 4 to 53.
    SliceColour Next();

private:
    double Draw();
    std::mt19937 engine_;
};

} // namespace reports
