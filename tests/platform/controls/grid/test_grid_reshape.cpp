// Rows and columns coming, going and moving while the grid is shown: the grid, its view and its selection
// agree after every step, checked against a plain table of what each cell holds.
#include "GridTestSupport.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

using namespace zv::controls;
using gridtest::ShownGrid;

namespace {

// What a cell holds, as a caller set it.
struct PlainCell {
    QString text;
    // Empty when the text was written without a figure; a plain write clears one given earlier.
    std::optional<double> figure;
    // kNoColor stands for a cell whose colour was not set, so cells made by growing need no
    // further setup.
    long back = kNoColor;
};

// The grid as a caller sees it, kept by hand: rows of cells and the fixed rows and columns.
struct PlainGrid {
    std::vector<std::vector<PlainCell>> rows;
    // Kept apart from the rows because a grid with no rows still has a width, which the next
    // SetRows or AddItem needs.
    int cols = 0;
    // Counted from the top and kept no larger than the row count; fixedCols does the same from the
    // left.
    int fixedRows = 0;
    int fixedCols = 0;

    int Rows() const { return int(rows.size()); }

    void SetRows(int n)
    {
        // New rows come at the end, each with `cols` empty cells; a smaller count drops rows from
        // the end.
        rows.resize(std::size_t(n), std::vector<PlainCell>(std::size_t(cols)));
        // Only ever lowers the count: 5 fixed rows cut to 3 rows become 3, and growing to 5 rows
        // again leaves 3.
        fixedRows = std::min(fixedRows, n);
    }
    void SetCols(int n)
    {
        for (auto &row : rows) {
            if (n == 0)
                row.clear();
            row.resize(std::size_t(n));
        }
        cols = n;
        fixedCols = std::min(fixedCols, n);
    }
    void AddItem(const QString &item, int at)
    {
        // The new row has the grid's width whatever the item holds: with 2 columns "a\tb\tc" gives
        // a and b, and with 4 columns it leaves the last cell empty.
        auto row = std::vector<PlainCell>(std::size_t(cols));
        const QStringList fields = item.split('\t');
        for (int c = 0; c < cols && c < fields.size(); ++c)
            row[std::size_t(c)].text = fields[c];
        // A negative position appends, as does one equal to the row count. The fixed count stays,
        // so a row put in at 0 above one fixed row becomes the fixed row itself.
        rows.insert(rows.begin() + (at < 0 ? Rows() : at), std::move(row));
    }
    void RemoveItem(int at)
    {
        // `at` must name an existing row. Removing a fixed row turns the next one into a fixed
        // row, unless too few rows are left.
        rows.erase(rows.begin() + at);
        fixedRows = std::min(fixedRows, Rows());
    }
    void MoveCol(int col, int position)
    {
        for (auto &row : rows) {
            // Copied out first, since the erase shifts the cells and would leave a reference
            // pointing at another one.
            PlainCell moved = row[std::size_t(col)];
            row.erase(row.begin() + col);
            // The position counts in the row after the column was taken out: from A B C D, moving
            // 0 to 2 gives B C A D, and moving 3 to 2 gives A B D C.
            row.insert(row.begin() + position, moved);
        }
    }
    // The grid's generic sort of rows first..last on columns colFrom..colTo: empty cells, then numbers by
    // value, then other texts without regard to case; rows of equal keys keep their order.
    void Sort(int first, int last, int colFrom, int colTo, bool descending)
    {
        // Ranks a cell 0 for empty, 1 for a number, 2 for other text. The second part is the value
        // for numbers and 0 otherwise, so "" comes before "-1", and two texts tie here and are
        // settled by their characters.
        auto key = [&](const PlainCell &cell) {
            bool number = false;
            const double v = cell.text.toDouble(&number);
            return std::pair<int, double>(cell.text.isEmpty() ? 0 : number ? 1 : 2, number ? v : 0);
        };
        auto compare = [&](const std::vector<PlainCell> &a, const std::vector<PlainCell> &b) {
            // The leftmost column that differs decides; later ones only break ties.
            for (int c = colFrom; c <= colTo; ++c) {
                const auto ka = key(a[std::size_t(c)]), kb = key(b[std::size_t(c)]);
                if (ka != kb)
                    return ka < kb ? -1 : 1;
                // The keys are equal at this point, so both cells are texts: "abc" comes before
                // "Abd" by its last letter, the case being ignored.
                if (ka.first == 2)
                    if (const int t = a[std::size_t(c)].text.compare(b[std::size_t(c)].text, Qt::CaseInsensitive))
                        return t < 0 ? -1 : 1;
            }
            return 0;
        };
        // `last` is inclusive, hence the + 1. Descending turns the comparison round instead of
        // reversing the result, so rows with equal keys keep their order both ways.
        std::stable_sort(rows.begin() + first, rows.begin() + last + 1, [&](const auto &a, const auto &b) {
            const int cmp = compare(a, b);
            return descending ? cmp > 0 : cmp < 0;
        });
    }
};

// The grid holds what the plain table holds, and while it draws, its view and selection show just that.
void ExpectSame(Grid &g, const PlainGrid &p, const std::string &step)
{
    SCOPED_TRACE(step);
    // The sizes come first, and a failed ASSERT leaves the function, so the loops below do not
    // read cells that one side lacks.
    ASSERT_EQ(g.Rows(), p.Rows());
    ASSERT_EQ(g.Cols(), p.cols);
    ASSERT_EQ(g.FixedRows(), p.fixedRows);
    ASSERT_EQ(g.FixedCols(), p.fixedCols);
    for (int r = 0; r < p.Rows(); ++r)
        for (int c = 0; c < p.cols; ++c) {
            const PlainCell &cell = p.rows[std::size_t(r)][std::size_t(c)];
            ASSERT_EQ(g.TextMatrix(r, c), cell.text) << "row " << r << " col " << c;
            ASSERT_EQ(g.ExactValue(r, c), cell.figure) << "row " << r << " col " << c;
            ASSERT_EQ(g.CellBackColor(r, c), cell.back) << "row " << r << " col " << c;
        }
    // Without a row or a column there is no cell for the cursor to be on, so its position is not
    // checked.
    if (g.Rows() > 0 && g.Cols() > 0) {
        ASSERT_LT(g.Row(), g.Rows());
        ASSERT_LT(g.RowSel(), g.Rows());
        ASSERT_LT(g.Col(), g.Cols());
        ASSERT_LT(g.ColSel(), g.Cols());
    }
    // With drawing off the view may lag behind the grid, so only the grid is compared; the view is
    // checked again once drawing is back on.
    if (g.Redraw() == redrawNone)
        return;
    const QAbstractItemModel *model = g.View()->model();
    // The model holds only the cells past the fixed ones: with 2 fixed rows, grid row 5 is model
    // row 3.
    ASSERT_EQ(model->rowCount(), p.Rows() - p.fixedRows);
    ASSERT_EQ(model->columnCount(), p.cols - p.fixedCols);
    for (int r = p.fixedRows; r < p.Rows(); ++r)
        for (int c = p.fixedCols; c < p.cols; ++c)
            ASSERT_EQ(model->index(r - p.fixedRows, c - p.fixedCols).data(Qt::EditRole).toString(),
                      p.rows[std::size_t(r)][std::size_t(c)].text)
                << "row " << r << " col " << c;
    const QItemSelectionModel *selection = g.View()->selectionModel();
    // A range left over from before a removal would be invalid or reach past the model's last row
    // or column.
    for (const QItemSelectionRange &range : selection->selection()) {
        ASSERT_TRUE(range.isValid());
        ASSERT_LT(range.bottom(), model->rowCount());
        ASSERT_LT(range.right(), model->columnCount());
    }
    const QModelIndex current = selection->currentIndex();
    // A cursor on a fixed cell has no index in the model, so the view's current index is compared
    // only for the other cells.
    if (g.Row() >= p.fixedRows && g.Col() >= p.fixedCols && g.Row() < p.Rows() && g.Col() < p.cols) {
        ASSERT_TRUE(current.isValid());
        ASSERT_EQ(current.row() + p.fixedRows, g.Row());
        ASSERT_EQ(current.column() + p.fixedCols, g.Col());
    }
}

// Qt's own check of the model contract, its findings kept for the test to read: each change of the rows
// or columns told before it happens and after, the counts and the neighbouring rows as told.
class ContractCheck {
public:
    explicit ContractCheck(QAbstractItemModel *model)
    {
        // The list and the handler must be in place before the tester is made, because its
        // constructor already runs checks on the model.
        found_ = &faults_;
        previous_ = qInstallMessageHandler(&ContractCheck::Handle);
        // Warning mode reports a broken rule as a log message instead of ending the test, which is
        // what lets Handle collect it.
        tester_ =
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ContractCheck()
    {
        // Taken down in reverse: the tester goes while its messages can still be caught, then the
        // old handler returns, and found_ no longer points into an object about to end.
        tester_.reset();
        qInstallMessageHandler(previous_);
        found_ = nullptr;
    }
    // The faults found since the last call.
    QStringList Faults() { return std::exchange(faults_, {}); }

private:
    // Qt takes a plain function as its handler, with no object passed along, so the list is
    // reached through a static pointer. Messages other than the tester's failures go on to the
    // earlier handler.
    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (found_ && text.contains(QLatin1String("FAIL!")))
            found_->append(text);
        else if (previous_)
            previous_(type, context, text);
    }
    // Shared by the whole class, so only one ContractCheck may live at a time; a second would
    // redirect the first one's faults.
    static inline QStringList *found_ = nullptr;
    static inline QtMessageHandler previous_ = nullptr;
    QStringList faults_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

} // namespace

// Ordinary steps once ended in the selection model with a crash, the view told of the removed rows after
// they were gone.
TEST(GridReshape, RowsRemovedAfterSortsAndAMovedColumnLeaveTheViewWhole)
{
    auto g = ShownGrid(1, 2);
    g->SetSelectionMode(selByRow);
    g->SetRows(0);
    EXPECT_EQ(g->FixedRows(), 0); // no more fixed rows than rows
    g->SetCols(4);
    g->SetRows(6);
    // The texts run from 0 to 4: row 1, column 1 gives (7 + 3) % 5 = 0. Each cell also gets a
    // figure unlike its text, 2.3 for row 2, column 3.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            g->SetTextMatrix(r, c, QString::number((r * 7 + c * 3) % 5), r + c / 10.0);
    g->SetCell(cpBackColor, 1, 1, 3, 3, RGBColor(255, 255, 0));
    g->SetCell(cpFontBold, 2, 0, 4, 2, true);
    // Column 1 holds 0 2 4 1 3 in rows 1 to 5, so the ascending sort brings them into the order 1
    // 4 2 5 3 and leaves row 0 where it is.
    g->Select(1, 1, 5, 1);
    g->SetSort(sortGenericAscending);
    // Those two rows now hold 1 and 2 in column 2, so the descending sort swaps them.
    g->Select(4, 2, 5, 2);
    g->SetSort(sortGenericDescending);
    g->SetColPosition(3, 2);
    g->AddItem("a\tb\tc\td");
    // Events run between the changes, so the view acts on each one before the next arrives.
    QApplication::processEvents();
    // Seven rows go down to six and then five; the added row moves from 6 to 5 to 4, where it is
    // looked for below.
    g->RemoveItem(5);
    QApplication::processEvents();
    g->RemoveItem(2);
    QApplication::processEvents();
    (void)g->grab();
    ASSERT_EQ(g->Rows(), 5);
    EXPECT_EQ(g->TextMatrix(4, 0), "a");
    EXPECT_EQ(g->View()->model()->rowCount(), 5 - g->FixedRows());
}

// Rows cut below the fixed ones take the fixed rows with them; the view once read past the rows' end.
TEST(GridReshape, RowsCutBelowTheFixedOnesLeaveNoMoreFixedRowsThanRows)
{
    for (const int mode : {selFree, selByRow}) {
        SCOPED_TRACE(mode);
        auto g = ShownGrid(8, 3);
        g->SetSelectionMode(mode);
        g->SetFixedRows(5);
        // Row 6 is about to be cut away, so the cursor has to come back to the last row left, 2.
        g->Select(6, 1);
        g->SetRows(3);
        QApplication::processEvents();
        EXPECT_EQ(g->FixedRows(), 3);
        // All three rows are fixed, which leaves the model none.
        EXPECT_EQ(g->View()->model()->rowCount(), 0);
        EXPECT_EQ(g->Row(), 2);
        g->SetRows(5); // the fixed rows stay as they were cut
        g->Select(4, 2);
        (void)g->grab();
        EXPECT_EQ(g->FixedRows(), 3);
        EXPECT_EQ(g->View()->model()->rowCount(), 2);
        // Cell 4, 2 less three fixed rows and one fixed column is model index 1, 1.
        EXPECT_EQ(g->View()->currentIndex(), g->View()->model()->index(1, 1));
        // The one column left is the fixed one, and the cursor comes back from column 2 to 0.
        g->SetCols(1);
        EXPECT_EQ(g->FixedCols(), 1);
        EXPECT_EQ(g->Col(), 0);
        g->SetCols(0);
        EXPECT_EQ(g->FixedCols(), 0);
    }
}

// Random steps of every kind, the same ones on every run, each checked against the plain table.
TEST(GridReshape, RandomStepsKeepTheGridItsViewAndThePlainTableAlike)
{
    const int kModes[] = {selFree, selByRow, selByColumn, selListBox};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Every draw advances the one generator, so adding, dropping or reordering a pick changes
        // all later steps of that seed. `from` must not exceed `to`, which is why steps needing a
        // cell first skip an empty grid.
        auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
        auto g = ShownGrid(1, 1);
        // Declared after the grid so that it is destroyed first, while the model it watches still
        // exists.
        ContractCheck contract(g->View()->model());
        g->SetSelectionMode(kModes[seed % 4]);
        PlainGrid p;
        p.SetCols(1);
        p.SetRows(1);
        p.fixedRows = p.fixedCols = 1;
        ExpectSame(*g, p, "start");
        // Covers each rank of the sort: the empty text, numbers, and words that differ in case.
        const QStringList words = {"", "3", "-1", "12", "2.5", "abc", "Abd", "0"};
        for (int step = 0; step < 500; ++step) {
            const int rows = p.Rows(), cols = p.cols;
            std::string did;
            // Cases sharing a body come up twice as often as the others.
            switch (pick(0, 13)) {
            case 0: {
                const int n = pick(0, 8);
                g->SetRows(n);
                p.SetRows(n);
                did = "SetRows " + std::to_string(n);
                break;
            }
            case 1: {
                const int n = pick(0, 6);
                g->SetCols(n);
                p.SetCols(n);
                did = "SetCols " + std::to_string(n);
                break;
            }
            case 2: {
                // The upper bound is the full count, so at times every row or column is fixed and
                // the model is empty.
                const int n = pick(0, rows);
                g->SetFixedRows(n);
                p.fixedRows = n;
                const int m = pick(0, cols);
                g->SetFixedCols(m);
                p.fixedCols = m;
                did = "SetFixed " + std::to_string(n) + " " + std::to_string(m);
                break;
            }
            case 3:
            case 4: {
                QString item = words[pick(0, 7)];
                // One to seven fields against at most six columns, so some items are too short and
                // some too long.
                for (int f = pick(0, 6); f > 0; --f)
                    item += '\t' + words[pick(0, 7)];
                const int at = pick(-1, rows);
                g->AddItem(item, at);
                p.AddItem(item, at);
                did = "AddItem at " + std::to_string(at);
                break;
            }
            case 5:
            case 6: {
                // A skipped step changes nothing, so it also skips the checks at the end of the
                // loop.
                if (rows == 0)
                    continue;
                const int at = pick(0, rows - 1);
                g->RemoveItem(at);
                p.RemoveItem(at);
                did = "RemoveItem " + std::to_string(at);
                break;
            }
            case 7: {
                if (rows == 0 || cols == 0)
                    continue;
                const int r = pick(0, rows - 1), c = pick(0, cols - 1);
                const QString text = words[pick(0, 7)];
                if (pick(0, 1)) {
                    // Eighths are exact in binary, so the figure can be compared for equality.
                    const double figure = pick(-500, 500) / 8.0;
                    g->SetTextMatrix(r, c, text, figure);
                    p.rows[std::size_t(r)][std::size_t(c)].figure = figure;
                } else {
                    g->SetTextMatrix(r, c, text);
                    p.rows[std::size_t(r)][std::size_t(c)].figure.reset();
                }
                p.rows[std::size_t(r)][std::size_t(c)].text = text;
                did = "SetTextMatrix " + std::to_string(r) + " " + std::to_string(c);
                break;
            }
            case 8: {
                if (rows == 0 || cols == 0)
                    continue;
                // The second corner is drawn from the first onwards, so the block is in order,
                // both ends included.
                const int r1 = pick(0, rows - 1), r2 = pick(r1, rows - 1);
                const int c1 = pick(0, cols - 1), c2 = pick(c1, cols - 1);
                const long back = pick(0, 1) ? RGBColor(pick(0, 2) * 100, 200, 0) : kNoColor;
                g->SetCell(cpBackColor, r1, c1, r2, c2, back);
                // Bold is not kept in the plain table; it only gives the cells more differing
                // styles to carry through later steps.
                g->SetCell(cpFontBold, r1, c1, r2, c2, bool(pick(0, 1)));
                for (int r = r1; r <= r2; ++r)
                    for (int c = c1; c <= c2; ++c)
                        p.rows[std::size_t(r)][std::size_t(c)].back = back;
                did = "SetCell " + std::to_string(r1) + ".." + std::to_string(r2);
                break;
            }
            case 9:
            case 10: {
                if (rows == 0 || cols == 0)
                    continue;
                // Here the corners come in any order, so the plain sort below takes the smaller
                // and larger of each pair.
                const int r1 = pick(0, rows - 1), r2 = pick(0, rows - 1);
                const int c1 = pick(0, cols - 1), c2 = pick(0, cols - 1);
                g->Select(r1, c1, r2, c2);
                did = "Select " + std::to_string(r1) + " " + std::to_string(c1) + " " + std::to_string(r2) + " " +
                      std::to_string(c2);
                if (pick(0, 2) == 0)
                    break;
                const bool descending = pick(0, 1);
                g->SetSort(descending ? sortGenericDescending : sortGenericAscending);
                // All the rows below the fixed ones when the selection is one row or reaches into them.
                int first = std::min(r1, r2), last = std::max(r1, r2);
                // With 2 fixed rows, a selection of rows 1 to 4 sorts from row 2 to the last one.
                if (first == last || first < p.fixedRows) {
                    first = p.fixedRows;
                    last = rows - 1;
                }
                // When every row is fixed, `first` lies past `last` and there is no range to sort.
                if (first < last)
                    p.Sort(first, last, std::min(c1, c2), std::max(c1, c2), descending);
                did += " and sort";
                break;
            }
            case 11: {
                if (cols == 0)
                    continue;
                // Both may lie on either side of the fixed boundary; the fixed count stays, so a
                // different column can become fixed.
                const int c = pick(0, cols - 1), to = pick(0, cols - 1);
                g->SetColPosition(c, to);
                p.MoveCol(c, to);
                did = "SetColPosition " + std::to_string(c) + " " + std::to_string(to);
                break;
            }
            case 12:
                // While drawing is off the changes pile up, and the view must match them all at
                // once when it is turned on again.
                g->SetRedraw(g->Redraw() == redrawNone ? redrawBuffered : redrawNone);
                did = "SetRedraw";
                break;
            case 13:
                g->SetSelectionMode(kModes[pick(0, 3)]);
                did = "SetSelectionMode";
                break;
            }
            QApplication::processEvents();
            if (step % 16 == 0 && g->Redraw() != redrawNone)
                (void)g->grab();
            ExpectSame(*g, p, std::to_string(step) + ": " + did);
            // A failed ASSERT leaves only ExpectSame itself, so the test must stop here before
            // further steps run on tables that no longer agree.
            if (HasFatalFailure())
                return;
            // Taking the faults also empties the list, so each one is reported with the step that
            // caused it.
            const QStringList faults = contract.Faults();
            ASSERT_TRUE(faults.isEmpty()) << step << ": " << did << ": " << faults.join('\n').toStdString();
        }
    }
}
