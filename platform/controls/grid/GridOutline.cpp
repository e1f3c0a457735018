// Sorting, subtotals and the outline.
#include "controls/grid/Grid.h"

#include "controls/grid/GridValues.h"
#include "controls/grid/GridView.h"
#include "runtime/Error.h"
#include "runtime/RowPipeline.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace zv::controls {

namespace {

// Kind is compared before value, so an ascending sort puts empty cells first, then numbers, then
// texts, and a descending sort turns that round.
struct SortKey {
    int kind = 0; // 0 empty, 1 number, 2 text
    // Set for kind 1 alone; a text key carries a row and column instead, so no string is copied
    // per cell.
    double number = 0;
    // A text's cell, read where it lies: the rows stay put until they are in their new order.
    const detail::Row *row = nullptr;
    std::size_t col = 0;
};

// Turns one cell into a key once, so that the comparisons need not parse text again. The order
// decides how the text is read: the generic orders try a number and fall back to text, the numeric
// orders end with a number, and the others take the text as it is.
SortKey MakeKey(const detail::Row &row, std::size_t col, int order, bool dateColumn)
{
    SortKey k;
    // An empty cell stays kind 0 under a numeric order too, so it sorts before -5 and is not
    // treated as 0.
    if (!row.HasText(col))
        return k;
    const detail::CellText held = row.Text(col);
    const QStringView text = held.view();
    const bool numeric = order == sortGenericAscending || order == sortGenericDescending ||
                         order == sortNumericAscending || order == sortNumericDescending;
    if (numeric) {
        double v = 0;
        // A date column tries the date reading first; a text that is no date still gets its chance
        // as a plain number.
        if ((dateColumn && detail::ReadDate(text, v)) || detail::ReadNumber(text, v)) {
            k.kind = 1;
            k.number = v;
            return k;
        }
        if (order == sortNumericAscending || order == sortNumericDescending) {
            k.kind = 1; // a text that is no number sorts as 0
            return k;
        }
    }
    k.kind = 2;
    // The key points into the row, so it is valid only while that row stays where it is and keeps
    // its text.
    k.row = &row;
    k.col = col;
    return k;
}

// Three-way comparison in ascending sense: negative, zero or positive. Direction is left to the
// caller. Both keys must have been made under the order passed here.
int CompareKeys(const SortKey &a, const SortKey &b, int order)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == 1)
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    if (a.kind == 2) {
        const Qt::CaseSensitivity cs =
            (order == sortStringAscending || order == sortStringDescending) ? Qt::CaseSensitive : Qt::CaseInsensitive;
        return a.row->CompareText(a.col, *b.row, b.col, cs);
    }
    // Two empty cells are equal, which lets the next column decide or, failing that, leaves the
    // rows in their present order.
    return 0;
}

bool Descending(int order)
{
    return order == sortGenericDescending || order == sortNumericDescending || order == sortStringNoCaseDescending ||
           order == sortStringDescending;
}

// Sums texts that hold amounts exactly: a value with at most four decimals is added in ten-thousandths,
// so twenty thousand currency texts add up to the cent the program wrote.
class Accumulator {
public:
    // Keeps two sums side by side: a plain double, and a whole count of ten-thousandths. 19.99
    // adds 199900 to the second. The first value that does not fit makes exact_ false for good,
    // and the plain sum, which has been kept all along, takes over.
    void Add(double v)
    {
        ++count_;
        sum_ += v;
        const double scaled = v * 10000.0;
        const double rounded = std::nearbyint(scaled);
        // The tolerance grows with the scaled value because the rounding error of a double does
        // too. A value of 90 billion or more (9e14 ten-thousandths) is left to the plain sum.
        if (exact_ && std::fabs(scaled - rounded) <= 1e-6 * std::max(1.0, std::fabs(scaled)) &&
            std::fabs(rounded) < 9e14)
            scaled_ += static_cast<long long>(rounded);
        else
            exact_ = false;
        // The first value seeds both limits; starting from the initial 0 would give a minimum of 0
        // for the amounts 5 and 7.
        min_ = count_ == 1 ? v : std::min(min_, v);
        max_ = count_ == 1 ? v : std::max(max_, v);
    }
    int Count() const { return count_; }
    double Sum() const { return exact_ ? double(scaled_) / 10000.0 : sum_; }
    double Min() const { return min_; }
    double Max() const { return max_; }

private:
    int count_ = 0;
    double sum_ = 0;
    long long scaled_ = 0;
    bool exact_ = true;
    double min_ = 0, max_ = 0;
};

} // namespace

// ---------------------------------------------------------------- sort

void Grid::SetSort(int order)
{
    // The fixed rows are never sorted, so a grid with nothing beyond them has nothing to do and
    // raises no signals.
    if (order == sortNone || Rows() <= fixedRows_ || Cols() == 0)
        return;
    // The selection may have been drawn upwards or to the left, so its ends are put in order
    // first.
    int r1 = std::min(row_, rowSel_), r2 = std::max(row_, rowSel_);
    // A single selected row, or a selection reaching into the fixed rows, means the whole body of
    // the grid.
    if (r1 == r2 || r1 < fixedRows_) {
        r1 = fixedRows_;
        r2 = Rows() - 1;
    }
    const int c1 = std::min(col_, colSel_), c2 = std::max(col_, colSel_);
    emit BeforeSort(col_, order);
    // The order is tested again because a BeforeSort handler may set it to sortNone to call the
    // sort off; in that case AfterSort is not emitted either.
    if (order == sortNone)
        return;
    SortRows(r1, r2, c1, c2, order);
    int o = order;
    emit AfterSort(col_, o);
}

// Works in three steps: read the keys, work out the new order as a list of row numbers, then move
// the rows once. Nothing in the grid changes until the last step, which the text keys depend on.
void Grid::SortRows(int first, int last, int colFrom, int colTo, int order)
{
    // Row bounds are cut to the grid, while a bad column range makes the call do nothing. The cut
    // also covers rows that went away while BeforeSort was handled.
    if (first < fixedRows_)
        first = fixedRows_;
    if (last >= Rows())
        last = Rows() - 1;
    if (first >= last || colFrom < 0 || colTo >= Cols())
        return;
    // Keys lie row by row: with first = 2 and columns 3 to 4, the key of row 5, column 4 is at (5
    // - 2) * 2 + 1 = 7.
    const int width = colTo - colFrom + 1;
    // Every key is read once, not once per comparison.
    std::vector<SortKey> keys(std::size_t(last - first + 1) * std::size_t(width));
    for (int r = first; r <= last; ++r)
        for (int c = colFrom; c <= colTo; ++c)
            keys[std::size_t(r - first) * std::size_t(width) + std::size_t(c - colFrom)] =
                MakeKey(rows_[std::size_t(r)], std::size_t(c), order, cols_[std::size_t(c)].dataType == dtDate);
    const bool desc = Descending(order);
    // The leftmost column that differs decides. Descending flips the test instead of reversing the
    // result, so equal rows keep their order in both directions under stable_sort.
    auto less = [&](int a, int b) {
        for (int k = 0; k < width; ++k) {
            const int cmp = CompareKeys(keys[std::size_t(a - first) * std::size_t(width) + std::size_t(k)],
                                        keys[std::size_t(b - first) * std::size_t(width) + std::size_t(k)], order);
            if (cmp != 0)
                return desc ? cmp > 0 : cmp < 0;
        }
        return false;
    };
    const bool below = subtotalPosition_ == stBelow;

    // Inside an outline each group keeps its subtotal row: groups are ordered among themselves by
    // their subtotal rows, and the rows of each group among themselves.
    std::vector<int> order_(std::size_t(last - first + 1));
    // Writes exactly e - b row numbers to out and calls itself for the inside of each group. The
    // outermost level is the smallest level number among the span's subtotal rows.
    std::function<void(int, int, int *)> sortSpan = [&](int b, int e, int *out) {
        // rows [b, e) in their current order -> out
        int minLevel = INT32_MAX;
        for (int r = b; r < e; ++r)
            if (rows_[std::size_t(r)].subtotal)
                minLevel = std::min(minLevel, rows_[std::size_t(r)].level);
        // No subtotal row in the span: these are plain rows, and the recursion ends here.
        if (minLevel == INT32_MAX) {
            std::iota(out, out + (e - b), b);
            std::stable_sort(out, out + (e - b), less);
            return;
        }
        struct Item {
            // key is the row that stands for the item in comparisons: the subtotal row of a group,
            // or the row itself when it stands alone.
            int begin, end, key;
            bool group;
        };
        std::vector<Item> items;
        if (below) {
            // With totals below, a group runs from the end of the previous one through its total
            // row. In rows 1 to 5 with the total at 3, the group is [1, 4) and rows 4 and 5 stand
            // alone.
            int start = b;
            for (int r = b; r < e; ++r) {
                const auto &row = rows_[std::size_t(r)];
                if (row.subtotal && row.level == minLevel) {
                    items.push_back({start, r + 1, r, true});
                    start = r + 1;
                }
            }
            for (int r = start; r < e; ++r)
                items.push_back({r, r + 1, r, false});
        } else {
            // With totals above, rows ahead of the first total belong to no group and stand alone.
            int r = b;
            while (r < e && !(rows_[std::size_t(r)].subtotal && rows_[std::size_t(r)].level == minLevel)) {
                items.push_back({r, r + 1, r, false});
                ++r;
            }
            while (r < e) {
                // A group reaches to the next total of the same level; deeper totals on the way
                // are part of it and are handled by the recursion.
                int k = r + 1;
                while (k < e && !(rows_[std::size_t(k)].subtotal && rows_[std::size_t(k)].level == minLevel))
                    ++k;
                items.push_back({r, k, r, true});
                r = k;
            }
        }
        // Lone rows and whole groups are ordered together in one list, so a lone row can end up
        // between two groups.
        std::stable_sort(items.begin(), items.end(), [&](const Item &x, const Item &y) { return less(x.key, y.key); });
        int *w = out;
        for (const Item &it : items) {
            if (!it.group) {
                *w++ = it.begin;
                continue;
            }
            if (below) {
                // The total row is left out of the inner span, so the totals remaining there have
                // a higher level number and the recursion must end.
                sortSpan(it.begin, it.end - 1, w);
                w += it.end - 1 - it.begin;
                *w++ = it.end - 1;
            } else {
                *w++ = it.begin;
                sortSpan(it.begin + 1, it.end, w);
                w += it.end - it.begin - 1;
            }
        }
    };
    sortSpan(first, last + 1, order_.data());

    // From here on the keys may point at moved rows and must not be compared. Each row number
    // occurs once in order_, so no row is moved from twice, and the sorted rows fill the same
    // range again.
    Reshape([&] {
        std::vector<detail::Row> sorted;
        sorted.reserve(order_.size());
        for (int r : order_)
            sorted.push_back(std::move(rows_[std::size_t(r)]));
        std::move(sorted.begin(), sorted.end(), rows_.begin() + first);
    });
}

// ---------------------------------------------------------------- subtotals

int Grid::CaptionColumn(int groupOn) const
{
    // Picks a column where the caption can be seen: the grouping column, for a grand total the
    // outline column, else the first visible column after the fixed ones.
    auto visible = [&](int c) { return c >= 0 && c < Cols() && !cols_[std::size_t(c)].hidden; };
    if (groupOn >= 0 && visible(groupOn))
        return groupOn;
    if (groupOn < 0 && visible(outlineCol_))
        return outlineCol_;
    for (int c = fixedCols_; c < Cols(); ++c)
        if (visible(c))
            return c;
    // With nothing visible the caption still goes somewhere, a hidden column; -1 comes back only
    // for a grand total in a grid without columns, and callers must test for it.
    return groupOn >= 0 ? groupOn : (Cols() > 0 ? 0 : -1);
}

void Grid::Subtotal(int function, int groupOn, int totalOn, const QString &format, long backColor, long foreColor,
                    int bold, const QString &caption, int matchFrom)
{
    Subtotal(function, groupOn, std::vector<int>{totalOn}, format, backColor, foreColor, bold, caption, matchFrom);
}

void Grid::Subtotal(int function, int groupOn, const std::vector<int> &totalOns, const QString &format, long backColor,
                    long foreColor, int bold, const QString &caption, int matchFrom)
{
    // Removes the subtotal rows of every level, including rows marked through SetIsSubtotal. The
    // other arguments are not looked at.
    if (function == stClear) {
        Reshape([&] {
            std::vector<detail::Row> kept;
            kept.reserve(rows_.size());
            for (auto &r : rows_)
                if (!r.subtotal)
                    kept.push_back(std::move(r));
            rows_ = std::move(kept);
        });
        return;
    }
    // A call that only groups must still name a column, -1 with stNone; an empty list is refused.
    if (totalOns.empty())
        zv::Raise(zv::err::InvalidCall, QStringLiteral("Invalid total column"));
    Subtotal(groupOn, matchFrom, {{function, totalOns, format, backColor, foreColor, bold, caption}});
}

// Runs several calls over one grouping. It first finds the total rows of this level or inserts
// them, then sums the rows of each group and writes the results into its total row. All arguments
// are checked before the grid is touched, so a refused call leaves it as it was.
void Grid::Subtotal(int groupOn, int matchFrom, const std::vector<SubtotalCall> &calls)
{
    // -1 asks for a grand total over all rows.
    if (groupOn < -1 || groupOn >= Cols())
        zv::Raise(zv::err::InvalidCall, QStringLiteral("Invalid group column %1").arg(groupOn));
    for (const SubtotalCall &call : calls) {
        if (call.function < stNone || call.function > stMin || call.function == stClear)
            zv::Raise(zv::err::InvalidCall, QStringLiteral("Invalid subtotal function %1").arg(call.function));
        for (const int totalOn : call.totalOn)
            if (totalOn >= Cols() || (totalOn < 0 && call.function != stNone))
                zv::Raise(zv::err::InvalidCall, QStringLiteral("Invalid total column %1").arg(totalOn));
    }
    if (calls.empty())
        return;
    // Every column totalled, in the order of the calls: a cell two of them total ends as the later one's.
    // Columns without a total (stNone's -1) only group.
    struct Item {
        int col;
        std::size_t call;
    };
    // Filled in call order, which storeRow relies on to walk the items with a single running
    // index.
    std::vector<Item> items;
    for (std::size_t j = 0; j < calls.size(); ++j)
        if (calls[j].function != stNone)
            for (const int totalOn : calls[j].totalOn)
                if (totalOn >= 0)
                    items.push_back({totalOn, j});
    const SubtotalCall &first = calls.front();
    // The grouping column's number is the outline level: grouping on column 2 makes level 2 rows,
    // inside those of column 1, and the grand total is -1, outside them all.
    const int level = groupOn;
    // Without a usable start, matching begins after the fixed columns, but never beyond groupOn:
    // fixedCols_ 1 with groupOn 3 compares columns 1 to 3, with groupOn 0 only column 0.
    if (matchFrom < 0 || matchFrom > groupOn)
        matchFrom = std::min(fixedCols_, std::max(groupOn, 0));
    const bool below = subtotalPosition_ == stBelow;
    const int n = Rows();

    struct Group {
        int first, last; // the rows the subtotal row covers (detail and inner subtotal rows)
        int totalRow; // after insertion
    };
    std::vector<Group> groups;
    bool created = false;

    // Total rows already present at this level are used again, so a repeated call refreshes their
    // figures and does not add a second set.
    for (int r = fixedRows_; r < n; ++r) {
        const auto &row = rows_[std::size_t(r)];
        if (!row.subtotal || row.level != level)
            continue;
        Group g{r, r, r};
        // GroupEdge is used as the row just outside the group, on the side away from the total. A
        // total with nothing to cover gets first > last, and the loops over it do not run.
        const int k = GroupEdge(r);
        if (below) {
            g.first = k + 1;
            g.last = r - 1;
        } else {
            g.first = r + 1;
            g.last = k - 1;
        }
        groups.push_back(g);
    }

    if (groups.empty()) {
        created = true;
        std::vector<Group> found;
        // The grand total covers everything after the fixed rows, inner total rows included; the
        // summing skips those later.
        if (level < 0) {
            if (n > fixedRows_)
                found.push_back({fixedRows_, n - 1, -1});
        } else {
            // All columns from matchFrom to groupOn must agree, so North/A followed by South/A
            // starts a new group although the last column is unchanged.
            auto sameGroup = [&](int a, int b) {
                for (int c = matchFrom; c <= groupOn; ++c)
                    if (!rows_[std::size_t(a)].SameText(std::size_t(c), rows_[std::size_t(b)], std::size_t(c)))
                        return false;
                return true;
            };
            // keyRow is the first detail row of the open group, to which later rows are compared;
            // start < 0 means no group is open.
            int start = -1, keyRow = -1, end = -1;
            auto close = [&] {
                if (start >= 0)
                    found.push_back({start, end, -1});
                start = keyRow = -1;
            };
            for (int r = fixedRows_; r < n; ++r) {
                const auto &row = rows_[std::size_t(r)];
                if (row.subtotal) {
                    if (row.level < level)
                        close(); // an outer total row ends every group
                    else if (start >= 0)
                        end = r; // an inner total row belongs to the group it closes
                    continue;
                }
                if (start >= 0 && !sameGroup(keyRow, r))
                    close();
                if (start < 0) {
                    start = r;
                    keyRow = r;
                }
                end = r;
            }
            close();
        }
        // One pass builds the grid with the new total rows in place.
        std::vector<detail::Row> out;
        out.reserve(rows_.size() + found.size());
        for (int r = 0; r < fixedRows_; ++r)
            out.push_back(std::move(rows_[std::size_t(r)]));
        // Index of the next group to place. One index is enough because found is in row order and
        // its groups do not overlap.
        std::size_t gi = 0;
        // The new rows share one style; a cell changed later gets its own copy.
        detail::StylePtr style;
        if (first.backColor != kNoColor || first.foreColor != kNoColor || first.bold >= 0) {
            style = detail::StylePtr::Make();
            style->back = first.backColor;
            style->fore = first.foreColor;
            style->bold = first.bold < 0 ? -1 : (first.bold ? 1 : 0);
        }
        // Reads rows_ by the old row numbers, so it must run before the rows are moved out.
        auto makeTotal = [&](const Group &g) {
            detail::Row t;
            t.cells.resize(cols_.size());
            t.subtotal = true;
            t.level = level;
            if (style)
                for (auto &cell : t.cells)
                    cell.style = style;
            const int capCol = CaptionColumn(groupOn);
            if (capCol >= 0) {
                QString text = first.caption;
                if (text.isEmpty()) {
                    // Without a caption the group is named by its first detail row; inner total
                    // rows are passed over, since their text in the grouping column need not be
                    // the group's value.
                    int keyRow = g.first;
                    while (keyRow <= g.last && rows_[std::size_t(keyRow)].subtotal)
                        ++keyRow;
                    text = level < 0 ? QStringLiteral("Grand Total")
                                     : (keyRow <= g.last ? rows_[std::size_t(keyRow)].String(std::size_t(groupOn))
                                                         : QString());
                }
                t.PutText(std::size_t(capCol), text);
            }
            return t;
        };
        // Texts of the new total rows are read before the rows move.
        std::vector<detail::Row> totals;
        totals.reserve(found.size());
        for (const Group &g : found)
            totals.push_back(makeTotal(g));
        for (int r = fixedRows_; r < n; ++r) {
            if (!below && gi < found.size() && found[gi].first == r) {
                found[gi].totalRow = int(out.size());
                out.push_back(std::move(totals[gi]));
                // The total goes in ahead of its group, so the shift counts it: with no earlier
                // insertion, group 5 to 7 gets its total at row 5 and becomes 6 to 8.
                const int shift = int(out.size()) - r;
                found[gi].first += shift;
                found[gi].last += shift;
                ++gi;
            }
            out.push_back(std::move(rows_[std::size_t(r)]));
            if (below && gi < found.size() && found[gi].last == r) {
                // Here only earlier totals shift the group. For groups 5 to 7 and 8 to 9, the
                // first keeps its rows with its total at 8; the second moves by one to 9 to 10,
                // with its total at 11.
                const int shift = int(out.size()) - 1 - r;
                found[gi].first += shift;
                found[gi].last += shift;
                found[gi].totalRow = int(out.size());
                out.push_back(std::move(totals[gi]));
                ++gi;
            }
        }
        // Until this point rows_ holds moved-out rows. Afterwards the group bounds, already in new
        // numbering, match the grid.
        Reshape([&] { rows_ = std::move(out); });
        groups = std::move(found);
    }

    const std::size_t k = items.size();
    // Total cells that shared a style before share the restyled one after (the old ones held, so a
    // freed one's address is not taken for another's); one such memory per call, for its colours.
    using Restyled = std::unordered_map<const CellStyle *, std::pair<detail::StylePtr, detail::StylePtr>>;
    std::vector<Restyled> restyled(calls.size());
    const auto restyle = [&](detail::Cell &cell, std::size_t j) {
        const SubtotalCall &call = calls[j];
        // Cells without a style share the null entry and so get one common new style.
        auto &[old, changed] = restyled[j][cell.style.get()];
        if (!changed) {
            old = cell.style;
            changed = old ? detail::StylePtr::Make(*old) : detail::StylePtr::Make();
            if (call.backColor != kNoColor)
                changed->back = call.backColor;
            if (call.foreColor != kNoColor)
                changed->fore = call.foreColor;
            if (call.bold >= 0)
                changed->bold = call.bold ? 1 : 0;
        }
        cell.style = changed;
    };
    // A call's cells are restyled unless it made the rows with its own style.
    std::vector<char> restyles(calls.size());
    for (std::size_t j = 0; j < calls.size(); ++j)
        restyles[j] = !(created && j == 0) &&
                      (calls[j].backColor != kNoColor || calls[j].foreColor != kNoColor || calls[j].bold >= 0);
    // A total's text; it reads nothing of the grid, so any thread may make it.
    const auto totalText = [&](std::size_t i, const Accumulator &acc, int nonEmpty, const Accumulator &grand) {
        const SubtotalCall &call = calls[items[i].call];
        switch (call.function) {
        case stSum: return detail::FormatNumber(acc.Sum(), call.format);
        // Count takes every text that is not empty, average only those read as numbers: for "3",
        // "n/a" and an empty cell the count is 2 and the average 3 / 1 = 3.
        case stCount: return detail::FormatNumber(nonEmpty, call.format);
        case stAverage: return acc.Count() > 0 ? detail::FormatNumber(acc.Sum() / acc.Count(), call.format) : QString();
        case stMax: return acc.Count() > 0 ? detail::FormatNumber(acc.Max(), call.format) : QString();
        case stMin: return acc.Count() > 0 ? detail::FormatNumber(acc.Min(), call.format) : QString();
        case stPercent:
            // Share of the whole grid's sum: 50 of 200 gives 25. A grand sum of 0 leaves the text
            // empty and avoids the division.
            return grand.Sum() != 0 ? detail::FormatNumber(acc.Sum() / grand.Sum() * 100.0, call.format) : QString();
        default: return QString();
        }
    };
    // A group's total row written as the calls one after another write it: each call's caption (after
    // the first, which the new rows already show), then its totals.
    const int capCol = CaptionColumn(groupOn);
    // textOf is asked once for each item, in rising order. This runs on the calling side of the
    // pipelines, as it writes to rows_.
    const auto storeRow = [&](int row, const auto &textOf) {
        std::size_t i = 0;
        for (std::size_t j = 0; j < calls.size(); ++j) {
            if (!(created && j == 0) && !calls[j].caption.isEmpty() && capCol >= 0)
                rows_[std::size_t(row)].SetText(std::size_t(capCol), calls[j].caption);
            for (; i < k && items[i].call == j; ++i) {
                rows_[std::size_t(row)].SetText(std::size_t(items[i].col), textOf(i));
                if (restyles[j])
                    restyle(CellAt(row, items[i].col), j);
            }
        }
    };
    // Every column of a row at once.
    std::vector<Accumulator> grand(k);
    // Needed for percentages alone, so other functions skip the extra pass. Subtotal rows are left
    // out, or their amounts would count twice.
    if (std::any_of(calls.begin(), calls.end(), [](const SubtotalCall &s) { return s.function == stPercent; }))
        for (int r = fixedRows_; r < Rows(); ++r) {
            if (rows_[std::size_t(r)].subtotal)
                continue;
            for (std::size_t i = 0; i < k; ++i) {
                double v = 0;
                if (detail::ReadNumber(TextAt(r, items[i].col).view(), v))
                    grand[i].Add(v);
            }
        }
    // Few groups: the rows' texts are read as numbers on several threads and summed here in row
    // order, so the sums come out as one pass makes them.
    const auto sumRowByRow = [&] {
        std::vector<Accumulator> accs(k);
        std::vector<int> nonEmpty(k);
        std::size_t gi = 0;
        // The groups lie in row order and apart; each is totalled once the rows pass its last.
        const auto closeGroupsBefore = [&](int r) {
            // Writes out each group that ended before row r and clears the sums for the next one,
            // so gi then names the group r lies in or comes before.
            for (; gi < groups.size() && groups[gi].last < r; ++gi) {
                storeRow(groups[gi].totalRow,
                         [&](std::size_t i) { return totalText(i, accs[i], nonEmpty[i], grand[i]); });
                std::fill(accs.begin(), accs.end(), Accumulator());
                std::fill(nonEmpty.begin(), nonEmpty.end(), 0);
            }
        };
        // Only the total rows, which no thread reads, change meanwhile.
        struct Figures {
            bool total = false;
            std::vector<double> value;
            std::vector<char> read, filled;
        };
        // With no groups this gives from 0 and to -1, a pipeline of zero rows.
        const int from = groups.empty() ? 0 : groups.front().first;
        int to = from - 1;
        for (const Group &g : groups)
            to = std::max(to, g.last);
        zv::PipelineRows<Figures>(
            long(to) - from + 1, [] { return 0; },
            [&](int, long p, Figures &f) {
                const auto &row = rows_[std::size_t(from + p)];
                // A total row returns early without filling its vectors, so the receiving side
                // must test total before it reads them.
                f.total = row.subtotal;
                if (f.total)
                    return;
                f.value.assign(k, 0);
                f.read.assign(k, 0);
                f.filled.assign(k, 0);
                for (std::size_t i = 0; i < k; ++i) {
                    const detail::CellText text = row.Text(std::size_t(items[i].col));
                    f.filled[i] = !text.isEmpty();
                    f.read[i] = detail::ReadNumber(text.view(), f.value[i]);
                }
            },
            [&](long p, const Figures &f) {
                const int r = from + int(p);
                // Must come before the test below, which needs gi to be at the group for this row.
                // Rows between groups are then dropped.
                closeGroupsBefore(r);
                if (f.total || gi >= groups.size() || r < groups[gi].first)
                    return;
                for (std::size_t i = 0; i < k; ++i) {
                    nonEmpty[i] += f.filled[i];
                    if (f.read[i])
                        accs[i].Add(f.value[i]);
                }
            },
            {-1, 1024});
        // No further row comes to close the last group, so a bound beyond every row does it.
        closeGroupsBefore(std::numeric_limits<int>::max());
    };
    if (k == 0) {
        // Grouping without totals: only captions are written, and the text function is never
        // called.
        for (const Group &g : groups)
            storeRow(g.totalRow, [](std::size_t) { return QString(); });
    } else if (groups.size() >= 16) {
        // Many groups: each is summed, its rows in order as one pass sums them, and its totals
        // written out as text, on several threads; the texts are set here. Only the total rows,
        // which no thread reads, change meanwhile.
        struct Sums {
            std::vector<Accumulator> accs;
            std::vector<int> nonEmpty;
        };
        zv::PipelineRows<std::vector<QString>>(
            long(groups.size()),
            [k] {
                return Sums{std::vector<Accumulator>(k), std::vector<int>(k)};
            },
            [&](Sums &sums, long gi, std::vector<QString> &texts) {
                const Group &g = groups[std::size_t(gi)];
                // The sums are carried from group to group on a thread, so they are cleared at
                // each start; otherwise one group's amounts would run into the next.
                std::fill(sums.accs.begin(), sums.accs.end(), Accumulator());
                std::fill(sums.nonEmpty.begin(), sums.nonEmpty.end(), 0);
                for (int r = g.first; r <= g.last; ++r) {
                    const auto &row = rows_[std::size_t(r)];
                    if (row.subtotal)
                        continue;
                    for (std::size_t i = 0; i < k; ++i) {
                        const detail::CellText text = row.Text(std::size_t(items[i].col));
                        if (!text.isEmpty())
                            ++sums.nonEmpty[i];
                        double v = 0;
                        if (detail::ReadNumber(text.view(), v))
                            sums.accs[i].Add(v);
                    }
                }
                texts.resize(k);
                for (std::size_t i = 0; i < k; ++i)
                    texts[i] = totalText(i, sums.accs[i], sums.nonEmpty[i], grand[i]);
            },
            [&](long gi, std::vector<QString> &texts) {
                // Moving is possible because storeRow asks for each text once.
                storeRow(groups[std::size_t(gi)].totalRow, [&](std::size_t i) { return std::move(texts[i]); });
            },
            {-1, 64});
    } else {
        sumRowByRow();
    }
    if (!groups.empty())
        CellsChanged(fixedRows_, 0, Rows() - 1, Cols() - 1);
}

// ---------------------------------------------------------------- outline

void Grid::SetOutlineCol(int col)
{
    // Column 0 is accepted even while the grid has no columns.
    if (col < 0 || col >= std::max(1, Cols()))
        zv::Raise(zv::err::InvalidCall, QStringLiteral("Invalid outline column %1").arg(col));
    outlineCol_ = col;
    CellsChanged(0, 0, Rows() - 1, Cols() - 1);
}

void Grid::SetOutlineBar(int setting)
{
    outlineBar_ = setting;
    CellsChanged(0, 0, Rows() - 1, Cols() - 1);
}

bool Grid::IsSubtotal(int row) const
{
    CheckRow(row);
    return rows_[std::size_t(row)].subtotal;
}

// Subtotal recognises its rows by this flag together with the level, so a row marked by hand at
// the level of a column is taken as that column's total row.
void Grid::SetIsSubtotal(int row, bool subtotal)
{
    CheckRow(row);
    rows_[std::size_t(row)].subtotal = subtotal;
    SyncHidden();
}

int Grid::RowOutlineLevel(int row) const
{
    CheckRow(row);
    return rows_[std::size_t(row)].level;
}

// The level is stored unchecked. A lower number lies further out, and -1 is the one the grand
// total uses.
void Grid::SetRowOutlineLevel(int row, int level)
{
    CheckRow(row);
    rows_[std::size_t(row)].level = level;
    SyncHidden();
}

int Grid::IsCollapsed(int row) const
{
    CheckRow(row);
    return rows_[std::size_t(row)].collapsed;
}

void Grid::SetIsCollapsed(int row, int state)
{
    CheckRow(row);
    if (state < outlineExpanded || state > outlineCollapsed)
        zv::Raise(zv::err::InvalidCall, QStringLiteral("Invalid outline state %1").arg(state));
    rows_[std::size_t(row)].collapsed = state;
    SyncHidden();
}

// Opens the totals above the given level and closes the rest: Outline(1) expands levels -1 and 0
// and collapses 1 and deeper. Hidden rows are brought up to date once, after all states are set.
void Grid::Outline(int level)
{
    for (auto &r : rows_)
        if (r.subtotal)
            r.collapsed = r.level < level ? outlineExpanded : outlineCollapsed;
    SyncHidden();
}

} // namespace zv::controls
