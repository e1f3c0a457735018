#pragma once
// The statements behind the trade view's tabs and its month filter. Kept apart from the window so
// that each tab's rows can be checked on a portfolio without one.
#include "runtime/Value.h"

#include <QDate>
#include <QString>
#include <vector>

namespace trade_view {

// What a rebuild reads from the filter strip.
struct ViewFilter {
    QString tabKey; // "1I", "2I", "3I", "7I", "4I", "5I", "6I"
    bool allTrades = true; // the month list stands on "All Trades"
    QDate start, end; // the pickers; used only when a month is chosen
    long accountId = 0; // 0: all accounts
    long systemId = 0; // 0: all systems
};

// The statement of a tab with its bound values, and the layout its grid takes.
struct TabQuery {
    QString sql; // empty: the tab writes no statement ("Results", "Layout")
    std::vector<zv::Variant> values;
    int layout = 0; // SetupGrid's number; 0 for "Layout"
    // The order the rows are put in once read ("field [DESC], ..."); empty: the statement's own.
    QString sort;
};

// The range a rebuild filters on: every stored date for "All Trades", else the pickers' days.
void RangeOf(const ViewFilter &filter, QDate &start, QDate &end);

// The tab's statement. A key the view does not know gives an empty query with layout 0.
TabQuery QueryFor(const ViewFilter &filter);

// The month list: "All Trades", then the current month and the 30 before it, newest first. Each
// month item carries the day `today` lies k - 1 months back, as a whole day number.
struct MonthItem {
    QString text;
    long dayNumber = 0; // 0 for "All Trades"
};
std::vector<MonthItem> MonthItems(const QDate &today);

// The first and last day of the month the date lies in.
void MonthRange(const QDate &day, QDate &first, QDate &last);

// The help topic of a tab; 0 when the key has none.
int HelpTopic(const QString &tabKey);

} // namespace trade_view
