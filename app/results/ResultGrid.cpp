#include "results/ResultGrid.h"

#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/modFunctions.h"
#include "controls/grid/Grid.h"
#include "db/Recordset.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/RowPipeline.h"
#include "runtime/Value.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

using zv::controls::Grid;

namespace results {

namespace {

const QString kModule = QStringLiteral("frmViewTrade");

long KeyNumber(const QString &key)
{
    return long(zv::Round(zv::Val(key), 0, zv::Rounding::HalfEven));
}

// A text that reads as a negative number carries a minus or an opening parenthesis, and a digit (so the
// "-" of a figure that does not apply is passed over without reading it).
bool MayBeNegative(QStringView text)
{
    bool sign = false, digit = false;
    for (const QChar c : text) {
        sign = sign || c == QLatin1Char('-') || c == QLatin1Char('(');
        digit = digit || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    }
    return sign && digit;
}

// Whether the text reads as a figure below zero once rounded to two places, as PercentValue reads it;
// the rounding is left out where the figure is plainly on one side of zero.
bool ReadsBelowZero(QStringView view)
{
    // The text trimmed and without its percent signs, read where it lies when it has none.
    QStringView trimmed = view.trimmed();
    QString kept;
    if (trimmed.contains(QLatin1Char('%'))) {
        kept.reserve(trimmed.size());
        for (const QChar c : trimmed)
            if (c != QLatin1Char('%'))
                kept.append(c);
        trimmed = QStringView(kept).trimmed();
    }
    const QString text = QString::fromRawData(trimmed.data(), trimmed.size());
    double value = 0;
    if (!zv::TryParseNumber(text, value) || value >= 0)
        return false;
    if (value <= -0.01)
        return true;
    return !(zv::Round(value, 2, zv::Rounding::HalfAwayFromZero) >= 0);
}

struct TotalSpec {
    int key;
    int function;
    const char *format;
    // A price the group weights by each lot's quantity (this key's) times its contract size, so the
    // group's price times its quantity and size is its value; 0 for a plain total.
    int weightKey = 0;
};

// The group rows' figures, in the order the grid fills them.
const TotalSpec kGroupTotals[] = {
    {7, zv::controls::stAverage, "currency", 8},  {8, zv::controls::stSum, "number"},
    {10, zv::controls::stAverage, "currency", 8}, {11, zv::controls::stAverage, "currency", 8},
    {12, zv::controls::stSum, "currency"},        {13, zv::controls::stSum, "currency"},
    {14, zv::controls::stSum, "currency"},        {15, zv::controls::stSum, "currency"},
    {18, zv::controls::stSum, "number"},          {19, zv::controls::stAverage, "currency", 18},
    {20, zv::controls::stSum, "currency"},        {21, zv::controls::stSum, "currency"},
    {22, zv::controls::stSum, "currency"},        {25, zv::controls::stSum, "currency"},
    {26, zv::controls::stAverage, "currency", 8}, {28, zv::controls::stAverage, "number"},
    {32, zv::controls::stSum, "currency"},        {33, zv::controls::stSum, "currency"},
    {34, zv::controls::stSum, "currency"},        {40, zv::controls::stSum, "currency"},
};

struct GrandTotal {
    int key;
    const char *caption; // nullptr: the period's (TradeGridOptions::totalsCaption)
};
const GrandTotal kGrandTotals[] = {
    {22, "Trade Total"}, {12, nullptr}, {13, nullptr}, {14, nullptr}, {15, nullptr}, {20, nullptr}, {25, nullptr},
    {21, nullptr},       {34, nullptr}, {32, nullptr}, {33, nullptr}, {40, nullptr}, {36, nullptr}, {41, nullptr},
};

struct StrategyTotal {
    int groupOn;
    int key;
    const char *format;
    long back;
    int bold; // -1 not given
    const char *caption; // nullptr: none
};
// The grand totals read no strategy row, so they all stand first and one pass makes them; the strategy
// totals make another.
const StrategyTotal kStrategyTotals[] = {
    {-1, 14, "currency", colour::Total, -1, "Total"},
    {-1, 15, "currency", colour::Total, -1, "Total"},
    {-1, 32, "currency", colour::Total, -1, "Total"},
    {-1, 22, "currency", colour::Total, -1, "Total"},
    {-1, 25, "currency", colour::Total, -1, "Total"},
    {-1, 33, "currency", colour::Total, -1, "Total"},
    {-1, 34, "currency", colour::Strategy, 1, nullptr},
    {-1, 13, "currency", colour::Strategy, 1, nullptr},
    {-1, 41, "currency", colour::Total, 1, nullptr},
    {0, 8, "number", colour::Strategy, 1, "Strategy Total:"},
    {0, 14, "currency", colour::Strategy, 1, "Strategy Total:"},
    // Once the strategy rows are there, totals on other columns without a caption do not depend on each
    // other's order: those alike stand together, so one pass over the rows makes them.
    {0, 16, "currency", colour::Total, 0, nullptr},
    {0, 15, "currency", colour::Strategy, 1, nullptr},
    {0, 32, "currency", colour::Strategy, 1, nullptr},
    {0, 33, "currency", colour::Strategy, 1, nullptr},
    {0, 34, "currency", colour::Strategy, 1, nullptr},
    {0, 22, "currency", colour::Strategy, 1, nullptr},
    {0, 25, "currency", colour::Strategy, 1, nullptr},
    {0, 7, "currency", colour::Strategy, 1, nullptr},
    {0, 19, "currency", colour::Strategy, 1, nullptr},
    {0, 13, "currency", colour::Strategy, 1, nullptr},
    {0, 41, "currency", colour::Total, 1, nullptr},
};

int KeyCol(const Grid &grid, int key)
{
    return grid.ColIndex(QString::number(key));
}

// The figure a cell shows: its exact value where the row gave one, else its text read as a number.
std::optional<double> CellFigure(const Grid &grid, int row, int col)
{
    if (col < 0)
        return std::nullopt;
    if (const std::optional<double> exact = grid.ExactValue(row, col))
        return std::isnan(*exact) ? std::nullopt : exact;
    double v = 0;
    if (!zv::TryParseNumber(grid.TextMatrix(row, col).trimmed(), v))
        return std::nullopt;
    return v;
}

// The group rows' weighted prices, written while each group row still stands below its lots. A lot
// counts with its quantity times its contract size (1 where it has none); a group whose lots weigh
// nothing (none closed, for the closing price) shows their plain mean, as an unweighted one would.
void WriteWeightedPrices(Grid &grid, int decimals)
{
    struct Price {
        int col, qtyCol;
        double weighted = 0, weight = 0, plain = 0;
        int count = 0;
    };
    std::vector<Price> prices;
    for (const TotalSpec &t : kGroupTotals)
        if (t.weightKey != 0 && KeyCol(grid, t.key) >= 0)
            prices.push_back({KeyCol(grid, t.key), KeyCol(grid, t.weightKey)});
    const int sizeCol = KeyCol(grid, 9);
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
        if (!grid.IsSubtotal(r)) {
            const std::optional<double> size = CellFigure(grid, r, sizeCol);
            const double perUnit = size && *size > 0 ? *size : 1.0;
            for (Price &p : prices) {
                const std::optional<double> price = CellFigure(grid, r, p.col);
                if (!price)
                    continue;
                const double weight = CellFigure(grid, r, p.qtyCol).value_or(0) * perUnit;
                p.weighted += *price * weight;
                p.weight += weight;
                p.plain += *price;
                ++p.count;
            }
            continue;
        }
        for (Price &p : prices) {
            if (p.count > 0) {
                const double v = p.weight != 0 ? p.weighted / p.weight : p.plain / p.count;
                grid.SetTextMatrix(r, p.col, zv::FormatCurrency(zv::Variant(v), decimals), v);
            }
            p = Price{p.col, p.qtyCol};
        }
    }
}

// Rows for every record at once, below the header; the builder cuts them to the rows it wrote.
void SizeForRecords(Grid &grid, zv::db::Recordset &rs)
{
    grid.SetRows(int(std::max(0L, rs.RecordCount())) + 1);
}

// One total of a build, on a column found; `matchFrom` -1 the grid's default.
struct Total {
    int function;
    int groupOn;
    int col;
    QString format;
    long back;
    int bold;
    QString caption;
    int matchFrom = -1;
    bool SameButColumn(const Total &o) const
    {
        return function == o.function && groupOn == o.groupOn && format == o.format && back == o.back &&
               bold == o.bold && caption == o.caption && matchFrom == o.matchFrom;
    }
};

// Runs the totals in their order; the consecutive ones that differ only in their column make one
// Subtotal call, and the consecutive calls of one grouping share one pass over the rows, as they would
// one after the other. Totals on a column not found (-1) are left out.
void RunTotals(Grid &grid, const std::vector<Total> &totals)
{
    std::vector<Grid::SubtotalCall> calls;
    const Total *callOf = nullptr; // the total the last call was made for
    for (std::size_t i = 0; i < totals.size(); ++i) {
        const Total &t = totals[i];
        if (t.col >= 0) {
            if (!callOf || !callOf->SameButColumn(t) || !totals[i - 1].SameButColumn(t)) {
                calls.push_back({t.function, {}, t.format, t.back, 0, t.bold, t.caption});
                callOf = &t;
            }
            calls.back().totalOn.push_back(t.col);
        }
        const bool last = i + 1 == totals.size();
        if (last || totals[i + 1].groupOn != t.groupOn || totals[i + 1].matchFrom != t.matchFrom) {
            if (!calls.empty())
                grid.Subtotal(t.groupOn, t.matchFrom, calls);
            calls.clear();
            callOf = nullptr;
        }
    }
}

// The next row to write, grown when the records outnumber the count they gave.
int NextRow(Grid &grid, int &row)
{
    if (++row >= grid.Rows())
        grid.SetRows(row + 1);
    return row;
}

// Each record of `rs` from the current one: `calc(rec, index, line)` works the index'th out, on several
// threads at once, and `write(line)` takes it here in the records' order. The first record that cannot be
// worked out ends the run with its error, the lines before it written. A line holds a row's texts, so the
// blocks worked out ahead are kept small: at 256 lines a block they held some 18 MiB of a large tab's peak.
template <class Line, class Calc, class Write>
void ForEachRecord(zv::db::Recordset &rs, Calc calc, Write write)
{
    if (rs.Eof())
        return;
    const long first = rs.AbsolutePosition() - 1;
    zv::PipelineRows<Line>(
        rs.RecordCount() - first, [&] { return RecordsetRecord(rs); },
        [&](RecordsetRecord &rec, long p, Line &line) {
            rec.MoveTo(first + p);
            calc(rec, p, line);
        },
        [&](long, const Line &line) { write(line); }, {-1, 64});
}

template <std::size_t N>
struct KeyedLine {
    bool listed = true;
    std::array<QString, N> text;
    RowFigures<N> value;
};

} // namespace

int FindColumn(const Grid &grid, long key)
{
    for (int c = 0; c < grid.Cols(); ++c)
        if (KeyNumber(grid.ColKey(c)) == key)
            return c;
    return -1;
}

void FindCol(Grid &grid, long key, int row, const QString &text)
{
    try {
        const int col = FindColumn(grid, key);
        if (col >= 0)
            grid.SetTextMatrix(row, col, text);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("FindCol"), e);
    }
}

void ShowLoss(Grid &grid)
{
    try {
        // The cells are read on several threads, a row's columns to paint handed back in row order;
        // the colours are set here once all are read, so nothing changes while they are.
        const Grid &cells = grid;
        std::vector<std::pair<int, int>> red;
        zv::PipelineRows<std::vector<int>>(
            long(grid.Rows()) - 1, [] { return std::vector<int>(); },
            [&](std::vector<int> &signed_, long p, std::vector<int> &paint) {
                paint.clear();
                const int r = int(p) + 1;
                // Most cells have no sign at all: passed over where they lie.
                cells.ColsHolding(r, "-(", signed_);
                for (const int c : signed_) {
                    const auto text = cells.CellText(r, c);
                    if (MayBeNegative(text.view()) && ReadsBelowZero(text.view()) &&
                        cells.CellBackColor(r, c) != colour::Red)
                        paint.push_back(c);
                }
            },
            [&](long p, const std::vector<int> &paint) {
                for (const int c : paint)
                    red.emplace_back(int(p) + 1, c);
            },
            {-1, 1024});
        // At once, so the cells of one style before share one red style after.
        grid.SetCells(zv::controls::cpForeColor, red, QVariant(qlonglong(colour::Red)));
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("ShowLoss"), e);
    }
}

KeyColumns::KeyColumns(const Grid &grid, int count) : text(std::size_t(count), -1), cell(std::size_t(count), -1)
{
    for (int c = grid.Cols() - 1; c >= 0; --c) {
        const long k = KeyNumber(grid.ColKey(c));
        if (k >= 0 && k < count)
            text[std::size_t(k)] = c;
    }
    for (int k = 0; k < count; ++k)
        cell[std::size_t(k)] = KeyCol(grid, k);
}

TradeGridOptions TradeGridOptions::FromSettings(bool group)
{
    TradeGridOptions o;
    o.group = group;
    const QString sortCol = Settings().GetSetting(QStringLiteral("Settings"), QStringLiteral("SortCol"), "1");
    o.sortKey = zv::IsNumeric(zv::Variant(sortCol)) ? QString::number(zv::Val(sortCol)) : QStringLiteral("1");
    o.sortOrder = int(WholeSetting(QStringLiteral("Sort"), 0));
    return o;
}

namespace {

// A row's keyed texts into their columns, each figure's exact value with it.
template <std::size_t N>
void WriteKeyedCells(Grid &grid, const KeyColumns &cols, int row, const std::array<QString, N> &text,
                     const RowFigures<N> &value)
{
    grid.SetRowTexts(row, std::span<const int>(cols.text.data(), std::min(N, cols.text.size())), text, value);
}

// The records `listed(rec)` keeps, worked out by `calc(rec, text, value)` on several threads and written
// here a row after another from `row`; `written` counts the rows written whole.
template <std::size_t N, class Listed, class Calc>
void WriteListedRows(Grid &grid, zv::db::Recordset &rs, const KeyColumns &cols, int &row, int &written, Listed listed,
                     Calc calc)
{
    using Line = KeyedLine<N>;
    ForEachRecord<Line>(
        rs,
        [&](const ResultRecord &rec, long, Line &line) {
            line.listed = listed(rec);
            if (line.listed)
                calc(rec, line.text, line.value);
        },
        [&](const Line &line) {
            if (!line.listed)
                return;
            WriteKeyedCells(grid, cols, NextRow(grid, row), line.text, line.value);
            written = row;
        });
}

// A picture in one column of rows `first` to `last`: set over the range at once, the cells that had no
// style share one.
void SetColumnPicture(Grid &grid, int col, int first, int last, const QPixmap &picture, int alignment)
{
    using namespace zv::controls;
    if (col < 0 || first > last)
        return;
    grid.SetCell(cpPicture, first, col, last, col, picture);
    grid.SetCell(cpPictureAlignment, first, col, last, col, alignment);
}

// A row's colours and note markers, its texts written before; the notes button a builder sets over its
// rows at the end.
void WriteTradeStyles(Grid &grid, const KeyColumns &cols, int row, const TradeRow &lot, const TradePictures &pictures)
{
    using namespace zv::controls;
    const auto cellOf = [&](int key) { return cols.cell[std::size_t(key)]; };
    const int last = grid.Cols() - 1;
    if (lot.openNote && cellOf(7) >= 0) {
        grid.SetCell(cpPicture, row, cellOf(7), pictures.note);
        grid.SetCell(cpPictureAlignment, row, cellOf(7), int(alignRightTop));
    }
    if (lot.highlight == TradeRow::TargetHit && last >= 1) {
        grid.SetCell(cpBackColor, row, 1, row, last, lot.highlightColour);
        grid.SetCell(cpFontBold, row, 1, row, last, true);
    }
    if (lot.trailing && cellOf(11) >= 0)
        grid.SetCell(cpBackColor, row, cellOf(11), colour::Yellow);
    if (lot.highlight == TradeRow::StopHit && last >= 1) {
        grid.SetCell(cpBackColor, row, 1, row, last, lot.highlightColour);
        grid.SetCell(cpFontBold, row, 1, row, last, true);
    }
    if (lot.stopAlerted && cellOf(1) >= 0 && !pictures.stop.isNull()) {
        grid.SetCell(cpPicture, row, cellOf(1), pictures.stop);
        grid.SetCell(cpPictureAlignment, row, cellOf(1), int(alignRightCenter));
    }
    if (lot.closeNote && cellOf(19) >= 0) {
        grid.SetCell(cpPicture, row, cellOf(19), pictures.note);
        grid.SetCell(cpPictureAlignment, row, cellOf(19), int(alignRightTop));
    }
    if (lot.statusBack != colour::None && cellOf(24) >= 0) {
        grid.SetCell(cpBackColor, row, cellOf(24), lot.statusBack);
        if (lot.statusFore != colour::None)
            grid.SetCell(cpForeColor, row, cellOf(24), lot.statusFore);
    }
}

} // namespace

void WriteTradeRow(Grid &grid, const KeyColumns &cols, int row, const TradeRow &lot, const TradePictures &pictures)
{
    WriteKeyedCells(grid, cols, row, lot.text, lot.value);
    WriteTradeStyles(grid, cols, row, lot, pictures);
    SetColumnPicture(grid, cols.cell[29], row, row, pictures.button, int(zv::controls::alignCenterCenter));
}

void FinishTradeGrid(Grid &grid, const TradeSettings &settings, const TradeGridOptions &options)
{
    using namespace zv::controls;
    grid.SetOutlineCol(1);
    grid.SetOutlineBar(outlineBarNone);
    grid.SetSubtotalPosition(stBelow);
    if (grid.Cols() > 1)
        grid.SetMergeCol(1, false);

    if (settings.strategies) {
        std::vector<Total> totals;
        for (const StrategyTotal &t : kStrategyTotals)
            totals.push_back({stSum, t.groupOn, KeyCol(grid, t.key), QString::fromLatin1(t.format), t.back, t.bold,
                              t.caption ? QString::fromLatin1(t.caption) : QString()});
        RunTotals(grid, totals);
    } else {
        if (options.group && grid.Cols() > 2) {
            grid.Select(0, 2, 0, 2);
            grid.SetSort(sortGenericDescending);
            grid.SetOutlineCol(2);
            grid.SetOutlineBar(outlineBarComplete);
            grid.Subtotal(stNone, 2, -1, QStringLiteral("currency"), colour::Group, 0, 0, QString(), 2);
            std::vector<Total> totals;
            for (const TotalSpec &t : kGroupTotals)
                totals.push_back({t.function, 2, KeyCol(grid, t.key), QString::fromLatin1(t.format), colour::Total, 0,
                                  QString(), 2});
            RunTotals(grid, totals);
            WriteWeightedPrices(grid, settings.decimals);
            grid.SetMergeCol(1, true);
            grid.SetMergeCompare(mcExact);
            grid.SetMergeCells(mergeFree);
            const int rows = grid.Rows();
            for (int r = 0; r < rows; ++r)
                if (grid.IsSubtotal(r))
                    grid.SetIsCollapsed(r, outlineCollapsed);
        }
        // The stored sort names its column by key, so a moved column keeps its sort.
        const int sortCol = grid.ColIndex(options.sortKey);
        if (sortCol >= 0) {
            grid.Select(0, sortCol, 0, sortCol);
            if (options.sortOrder != 0)
                grid.SetSort(options.sortOrder);
        }
        std::vector<Total> totals;
        for (const GrandTotal &t : kGrandTotals)
            totals.push_back({stSum, -1, KeyCol(grid, t.key), QStringLiteral("currency"), colour::Total, 0,
                              t.caption ? QString::fromLatin1(t.caption) : options.totalsCaption});
        RunTotals(grid, totals);
    }
    ShowLoss(grid);
}

void BuildTradeGrid(Grid &grid, zv::db::Recordset &rs, const TradeSettings &settings, const TradeGridOptions &options,
                    const TradePictures &pictures)
{
    grid.SetRows(1);
    grid.SetRedraw(zv::controls::redrawNone);
    int row = 0, written = 0; // the row being written, the rows written
    bool buttons = false;
    try {
        const KeyColumns cols(grid, kTradeKeys);
        SizeForRecords(grid, rs);
        // Every record has its row, there already: a lot's texts go in on the thread that worked it out
        // (drawing is off, and no row comes or goes meanwhile), its colours and pictures here.
        ForEachRecord<TradeRow>(
            rs,
            [&](const ResultRecord &rec, long index, TradeRow &lot) {
                CalculateTradeRow(rec, settings, lot);
                WriteKeyedCells(grid, cols, int(index) + 1, lot.text, lot.value);
            },
            [&](const TradeRow &lot) {
                WriteTradeStyles(grid, cols, NextRow(grid, row), lot, pictures);
                written = row;
            });
        grid.SetRows(row + 1);
        SetColumnPicture(grid, cols.cell[29], 1, row, pictures.button, int(zv::controls::alignCenterCenter));
        buttons = true;
        rs.Close();
        FinishTradeGrid(grid, settings, options);
    } catch (const zv::Error &e) {
        // The rows written so far stay; the one being written and the rest go.
        grid.SetRows(written + 1);
        if (!buttons)
            SetColumnPicture(grid, KeyCol(grid, 29), 1, written, pictures.button, int(zv::controls::alignCenterCenter));
        LogToAppLog(capplog::Form, kModule, QStringLiteral("ShowResults"), e);
    }
    grid.SetRedraw(zv::controls::redrawBuffered);
}

void BuildReconcileGrid(Grid &grid, zv::db::Recordset &rs, const ReconcileSettings &settings, const QPixmap &button)
{
    using namespace zv::controls;
    grid.SetRedraw(redrawNone);
    grid.SetRows(1);
    int row = 0, written = 0; // the row being written, the rows written
    bool buttons = false;
    try {
        const KeyColumns cols(grid, kReconcileKeys);
        SizeForRecords(grid, rs);
        WriteListedRows<kReconcileKeys>(
            grid, rs, cols, row, written, [&](const ResultRecord &rec) { return ReconcileListed(rec, settings); },
            [&](const ResultRecord &rec, auto &text, auto &value) {
                CalculateReconcileRow(rec, settings, text, value);
            });
        grid.SetRows(row + 1);
        SetColumnPicture(grid, cols.cell[22], 1, row, button, int(alignCenterCenter));
        buttons = true;
        rs.Close();
        const QString caption = QStringLiteral("Month Total");
        std::vector<Total> totals = {{stCount, -1, KeyCol(grid, 0), QStringLiteral("#"), colour::Total, 0, caption}};
        for (const int key : {7, 8, 11, 12, 13, 14, 17, 19})
            totals.push_back(
                {stSum, -1, KeyCol(grid, key), QStringLiteral("currency"), syscolor::ButtonFace, 0, caption});
        RunTotals(grid, totals);
        ShowLoss(grid);
    } catch (const zv::Error &e) {
        grid.SetRows(written + 1);
        if (!buttons)
            SetColumnPicture(grid, KeyCol(grid, 22), 1, written, button, int(alignCenterCenter));
        LogToAppLog(capplog::Form, kModule, QStringLiteral("ShowReconcile"), e);
    }
    grid.SetRedraw(redrawBuffered);
}

void BuildIncomeGrid(Grid &grid, zv::db::Recordset &rs, const QString &dateFormat, long accountId, long systemId)
{
    using namespace zv::controls;
    grid.SetRedraw(redrawNone);
    grid.SetRows(1);
    int row = 0, written = 0; // the row being written, the rows written
    try {
        const KeyColumns cols(grid, kIncomeKeys);
        SizeForRecords(grid, rs);
        WriteListedRows<kIncomeKeys>(
            grid, rs, cols, row, written,
            [&](const ResultRecord &rec) { return rec.InAccountAndSystem(accountId, systemId); },
            [&](const ResultRecord &rec, auto &text, auto &value) {
                CalculateIncomeRow(rec, dateFormat, text, value);
            });
        grid.SetRows(row + 1);
        rs.Close();
        std::vector<Total> totals;
        for (const int key : {8, 9, 10, 11, 12})
            totals.push_back({stSum, -1, KeyCol(grid, key), QStringLiteral("currency"), colour::Total, 0,
                              key == 8 ? QStringLiteral("Grand Total") : QString()});
        RunTotals(grid, totals);
        ShowLoss(grid);
    } catch (const zv::Error &e) {
        grid.SetRows(written + 1);
        LogToAppLog(capplog::Form, kModule, QStringLiteral("ShowIncome"), e);
    }
    grid.SetRedraw(redrawBuffered);
}

void BuildMonthResults(Grid &grid, zv::db::Connection &connection, const MonthFilter &filter, int decimals)
{
    using namespace zv::controls;
    if (grid.Rows() < kMonthRows || grid.Cols() < 2)
        return;
    for (int r = month::Opening; r < month::Heat; ++r)
        if (r != 10 && r != 15)
            grid.SetTextMatrix(r, 1, QStringLiteral("0"));
    grid.SetTextMatrix(month::Heat, 1, QString());
    grid.SetTextMatrix(month::HeatPercent, 1, QString());
    try {
        const MonthTexts t = FormatMonthResults(ReadMonthResults(connection, filter), decimals);
        for (int r = month::Opening; r < kMonthRows; ++r)
            if (!t.text[std::size_t(r)].isEmpty())
                grid.SetTextMatrix(r, 1, t.text[std::size_t(r)]);
        if (t.text[month::HeatPercent] == QLatin1String("---"))
            grid.SetCell(cpAlignment, month::HeatPercent, 1, int(alignRightCenter));
        ShowLoss(grid);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("MonthResults"), e);
    }
}

} // namespace results
