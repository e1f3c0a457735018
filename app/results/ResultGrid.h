#pragma once
// The trade view's builders as they write into its grid: the keyed cell write, the red negatives,
// and the trade grid with its totals, groups and stored sort.
#include "results/IncomeRow.h"
#include "results/MonthResults.h"
#include "results/ReconcileRow.h"
#include "results/TradeRow.h"

#include <QPixmap>
#include <QString>
#include <vector>

namespace zv::controls {
class Grid;
}
namespace zv::db {
class Connection;
class Recordset;
} // namespace zv::db

namespace results {

// The column whose key, read as a number (its leading number rounded; none reads 0), equals `key`; -1
// when none does.
int FindColumn(const zv::controls::Grid &grid, long key);
// Writes `text` into the cell of `row` in the first column keyed `key`; nothing when no column is.
// An error is logged ("FindCol") and not passed on.
void FindCol(zv::controls::Grid &grid, long key, int row, const QString &text);
// Paints red every cell of rows 1 on whose text reads below 0 at 2 places, unless its back colour is
// red. An error is logged ("ShowLoss") and not passed on.
void ShowLoss(zv::controls::Grid &grid);

// The columns of keys 0 .. count-1, looked up once per build: `text[k]` by FindCol's rule, `cell[k]` by
// the exact key (-1 when missing), for colours and pictures.
struct KeyColumns {
    std::vector<int> text;
    std::vector<int> cell;
    KeyColumns(const zv::controls::Grid &grid, int count);
};

struct TradePictures {
    QPixmap note; // opened or closed at several prices
    QPixmap button; // the notes button of key 29
    QPixmap stop; // key 1 of a lot whose stop the last price update crossed
};

// What the trade grid's closing steps read: "Group Trades", and the stored sort ("SortCol" the key of
// the sorted column, "Sort" its order; either not a number: none).
struct TradeGridOptions {
    bool group = false;
    QString sortKey = QStringLiteral("1");
    int sortOrder = 0;
    QString totalsCaption = QStringLiteral("Month Totals"); // the grand total's, for one month
    static TradeGridOptions FromSettings(bool group);
};

// Writes one calculated lot into `row` (which must exist).
void WriteTradeRow(zv::controls::Grid &grid, const KeyColumns &cols, int row, const TradeRow &lot,
                   const TradePictures &pictures);
// The steps after the last row: strategy subtotals, or groups, stored sort and grand total; then the
// red negatives and drawing on.
void FinishTradeGrid(zv::controls::Grid &grid, const TradeSettings &settings, const TradeGridOptions &options);

// The whole build over an open recordset: rows cut to the header, drawing off, one row per record,
// then FinishTradeGrid. An error that ends it is logged ("ShowResults"); drawing comes back on.
void BuildTradeGrid(zv::controls::Grid &grid, zv::db::Recordset &rs, const TradeSettings &settings,
                    const TradeGridOptions &options, const TradePictures &pictures);

// The "Reconcile Trades" list over an open recordset: one row per listed lot, then the "Month Total" row
// (a count of key 0, sums of the money columns found by their exact key) and the red negatives. An
// error ends it, logged ("ShowReconcile"), leaving the rows so far without a total.
void BuildReconcileGrid(zv::controls::Grid &grid, zv::db::Recordset &rs, const ReconcileSettings &settings,
                        const QPixmap &button);

// The "Income" list over an open recordset: one row per dividend of the chosen account and system
// (0: any), the "Grand Total" row over keys 8 to 12 and the red negatives, drawing off while it fills.
// An error ends it, logged ("ShowIncome"), leaving the rows so far without a total.
void BuildIncomeGrid(zv::controls::Grid &grid, zv::db::Recordset &rs, const QString &dateFormat, long accountId,
                     long systemId);

// The "Results" tab over the Results layout: column 1 of the figure rows reset to "0", then the period's
// figures as texts and the red negatives. An error ends it, logged ("MonthResults"), leaving the zeros:
// no figure is written before every one is known.
void BuildMonthResults(zv::controls::Grid &grid, zv::db::Connection &connection, const MonthFilter &filter,
                       int decimals);

} // namespace results
