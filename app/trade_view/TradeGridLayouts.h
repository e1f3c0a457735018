#pragma once
// The trade view's grid layouts: the columns of the three list layouts in key order and the rows of
// the results sheet. A column's key is the text of its place here; the builders, the grid's events
// and the context menu find columns by it, wherever the user moved them.
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace trade_view {

enum Layout { TradeLayout = 2, ResultsLayout = 3, ReconcileLayout = 4, IncomeLayout = 5 };

struct ListLayout {
    QString tag; // the grid's Tag and the stem of its layout file
    QStringList captions; // by key; those built from the currency symbol and tax name use the current ones
    std::vector<int> dateKeys, booleanKeys, boldKeys;
    int leftKey = -1; // the column whose cells are left-aligned
    bool rowsOne = true; // the Reconcile layout leaves the row count to its builder
    bool movable = true; // columns dragged by their headers
    // Keys whose caption holds the currency symbol, with the caption for the current symbol.
    std::vector<std::pair<int, QString>> currencyCaptions;
};

// The list layout of `layout` (Trade, Reconcile, Income); nullopt-like empty tag for any other number.
ListLayout ListLayoutOf(int layout);

// The results sheet: 22 labels by row; rows 10 and 15 are section headings.
QStringList ResultsLabels();
// Whether the range is one calendar month, from its first day to its last.
bool IsOneMonth(const QDate &start, const QDate &end);
// The sheet's title: all months for "All Trades", the month's name for one calendar month, else the
// range's two dates in the portfolio's date format.
QString ResultsTitle(bool allTrades, const QDate &start, const QDate &end);
// The trade lists' grand total caption: "Month Totals" for one calendar month, else "Totals".
QString TotalsCaption(bool allTrades, const QDate &start, const QDate &end);

// "<WorkingPath>Layouts/<tag>.zsf".
QString LayoutFile(const QString &tag);

} // namespace trade_view
