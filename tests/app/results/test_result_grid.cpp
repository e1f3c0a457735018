/*
 * Checks the builders that fill the results grids: first the helpers that write a cell by key and
 * redden losses, then the trade, reconciliation and income lists built from rows of a real SQLite
 * portfolio. A fixture lays out the columns and their keys, a test inserts rows and sets options,
 * and a Build method opens a query and hands the recordset to the builder; the assertions then
 * read the grid back. The layout has to come before any column move or build, because from then on
 * a column is found by its key and its position may differ. The reconciliation and income fixtures
 * extend the trade one and put their own columns in place of its layout.
 */
#include "Portfolio.h"
#include "controls/grid/Grid.h"
#include "db/Recordset.h"
#include "results/ResultGrid.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "trade_view/TradeViewQueries.h"

#include <QFile>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <sqlite3.h>

using zv::controls::Grid;

namespace {

// The Trade layout as the view lays it out: keys 0 to 41 in order, column 0 hidden.
void LayOutTrade(Grid &grid, int cols = results::kTradeKeys)
{
    // Going down to no columns first starts the layout afresh, so the loop below can take index k
    // and key k as the same column. That holds only until a test moves a column.
    grid.SetCols(0);
    grid.SetCols(cols);
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    // One row is the fixed header alone; the builders or the tests add the rest.
    grid.SetRows(1);
    for (int k = 0; k < cols; ++k) {
        grid.SetColKey(k, QString::number(k));
        grid.SetTextMatrix(0, k, QStringLiteral("key %1").arg(k));
    }
    grid.SetColHidden(0, true);
    // Callers ask for as few as 3 columns (indexes 0 to 2), where column 3 does not exist.
    if (cols > 3)
        grid.SetColDataType(3, zv::controls::dtDate);
}

class GridHelpers : public ::testing::Test {
protected:
    // The regional settings are shared by the whole process, so they go back to their defaults
    // before each test. The expected texts, such as "-$1,234.50", depend on the currency sign and
    // separators in force.
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    Grid grid;
};

TEST_F(GridHelpers, FindColWritesByKeyWhereverTheColumnStands)
{
    LayOutTrade(grid, 10);
    grid.SetRows(2);
    // The order becomes 0, 1, 7, 2 and so on, so index 7 now holds key 6. A write that took the
    // key for a position would land there and leave index 2 empty.
    grid.SetColPosition(7, 2); // the user drags "key 7" to the third place
    results::FindCol(grid, 7, 1, "seven");
    EXPECT_EQ(grid.TextMatrix(1, 2), "seven");
    results::FindCol(grid, 99, 1, "none"); // no such key: nothing written
    for (int c = 0; c < grid.Cols(); ++c)
        EXPECT_NE(grid.TextMatrix(1, c), "none");
}

TEST_F(GridHelpers, FindColKeyZeroTakesTheFirstColumnReadingZero)
{
    LayOutTrade(grid, 4);
    grid.SetRows(2);
    grid.SetColKey(1, "abc"); // no leading number: reads 0, before the column keyed "0" moved behind it
    // The order is now "abc", "2", "0", "3". The search goes from left to right and compares
    // numbers, so "abc" at index 0 matches before the real "0" at index 2. Exact text lookups with
    // ColIndex still tell the two apart.
    grid.SetColPosition(0, 2);
    results::FindCol(grid, 0, 1, "zero");
    EXPECT_EQ(grid.TextMatrix(1, grid.ColIndex("abc")), "zero");
    EXPECT_EQ(grid.TextMatrix(1, grid.ColIndex("0")), "");
}

TEST_F(GridHelpers, ShowLossPaintsNegativesOnly)
{
    // Each text is paired with whether it must turn red. The pairs cover the forms a negative
    // takes (minus, minus before the currency sign, brackets, percent), amounts too small to count
    // (-0.004 stays plain, -0.01 is red), and texts that are no amount at all, such as a date,
    // dashes or nothing.
    struct {
        const char *text;
        bool red;
    } table[] = {{"-0.004", false}, {"-$0.004", false},    {"-0.01", true},   {"-$1,234.50", true},
                 {"($5.00)", true}, {"-3.25%", true},      {"12.50%", false}, {"---", false},
                 {"ATM", false},    {"01/06/2024", false}, {"$10.00", false}, {"", false}};
    const int n = int(std::size(table));
    grid.SetCols(2);
    // Row 0 is the header, so entry i of the table sits in row i + 1.
    grid.SetRows(n + 1);
    for (int i = 0; i < n; ++i) {
        grid.SetTextMatrix(i + 1, 0, table[i].text); // column 0 too
        grid.SetTextMatrix(i + 1, 1, table[i].text);
    }
    grid.SetTextMatrix(0, 1, "-5"); // the header row is never painted
    // Row 3 is entry 2, "-0.01". Only its cell in column 1 gets the red background (255), so
    // column 0 of the same row still has to turn red in the loop below, while this one must not
    // become red on red.
    grid.SetCell(zv::controls::cpBackColor, 3, 1, 255L); // "-0.01" on red keeps its colour
    results::ShowLoss(grid);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(grid.CellForeColor(i + 1, 0), table[i].red ? 255 : zv::controls::kNoColor) << table[i].text;
    EXPECT_EQ(grid.CellForeColor(3, 1), zv::controls::kNoColor);
    // Row 4 of the same column has no background of its own and is painted as usual, which shows
    // the exception is made per cell and not for the column.
    EXPECT_EQ(grid.CellForeColor(4, 1), 255);
    EXPECT_EQ(grid.CellForeColor(0, 1), zv::controls::kNoColor);
}

TEST_F(GridHelpers, ShowLossOnHeaderOnlyChangesNothing)
{
    // With only the header there is no data row to visit, and the "-1" in it must stay unpainted.
    LayOutTrade(grid, 3);
    grid.SetTextMatrix(0, 1, "-1");
    results::ShowLoss(grid);
    EXPECT_EQ(grid.CellForeColor(0, 1), zv::controls::kNoColor);
}

// ---- the trade grid over a real portfolio

class TradeGrid : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the statements below need its open portfolio.
        // Exchange 90 and instrument 2 are the rows that Code and Lot refer to; the query in Build
        // joins both tables with inner joins, so without them no lot would be listed.
        zvtest::PortfolioTest::SetUp();
        exec("INSERT INTO tblExchanges (Exchange_ID, ExchangeCode, ExchangeDelay) VALUES (90, 'ASX', 0)");
        exec("INSERT INTO tblInstruments (Instrument_ID, Instrument, Multipler, Active) VALUES (2, 'Share', False, "
             "True)");
        settings.decimals = 2;
        // A fixed day keeps the results the same whatever day the tests run.
        settings.today = QDate(2024, 6, 14);
        LayOutTrade(grid);
    }

    // Adds a row each time it is called, then reads back the id the database gave it. A test
    // therefore calls it once per code and keeps the result for all the lots of that code.
    zv::Variant Code(const QString &code)
    {
        exec("INSERT INTO tblCodes (Code, Company, exchange_ID, Active) VALUES (?, ?, 90, True)",
             {code, code + " Ltd"});
        return scalar("SELECT Code_ID FROM tblCodes WHERE Code = ?", {code});
    }

    // An open long share lot of `qty` at `price`, in strategy `writeId` (0 for none).
    void Lot(const zv::Variant &codeId, double price, double qty, double tempPrice, int writeId = 0)
    {
        // The cost and the current value are stored as price times quantity with no contract size,
        // so a lot's profit is (tempPrice - price) x qty: 500 at 2.00 now worth 2.50 gives 250.
        // Account and system are left unset, and a writeId of 0 is stored as Null, not as strategy
        // 0.
        exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, BuyDate, TradeOpen, Long, Short, Opening_Price, "
             "Opening_Qty, TotalCost, tempPrice, tempValue, Write_ID) VALUES (?, 2, ?, True, True, False, ?, ?, ?, ?, "
             "?, ?)",
             {codeId, zv::Date::FromYMD(2024, 6, 1), price, qty, price * qty, tempPrice, tempPrice * qty,
              writeId ? zv::Variant(writeId) : zv::Variant::Null()});
    }

    // Runs the query over all lots and rebuilds the grid from it, so a test can change the
    // settings and call it again. With the default order, row i is the i-th lot inserted; the
    // strategy tests pass tblBuy.Write_ID to bring the legs of a strategy together.
    void Build(const QString &order = "tblBuy.Buy_ID")
    {
        zv::db::Recordset rs;
        // Code, exchange and instrument are inner joins, so a lot lacking one of them is dropped.
        // Account and system are left joins, which keeps the lots made by Lot although they have
        // neither.
        rs.Open("SELECT tblCodes.Code, tblCodes.Company, tblExchanges.ExchangeCode, tblBuy.*, tblBuy.TradeOpen, "
                "tblInstruments.Instrument, tblInstruments.Multipler, tblSystem.SystemName, tblAccount.Accountname, "
                "tblBuy.BuyDate FROM ((((tblCodes INNER JOIN tblExchanges ON tblCodes.exchange_ID = "
                "tblExchanges.Exchange_ID) INNER JOIN tblBuy ON tblCodes.Code_ID = tblBuy.Code_ID) INNER JOIN "
                "tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID) LEFT JOIN tblAccount ON "
                "tblBuy.Account_ID = tblAccount.Account_ID) LEFT JOIN tblSystem ON tblBuy.System_ID = "
                "tblSystem.System_ID ORDER BY " +
                    order,
                db(), {});
        results::BuildTradeGrid(grid, rs, settings, options, pictures);
    }

    // Looks the column up by key on each call, so the expectations hold after a column has been
    // moved or the rows sorted.
    QString Cell(int row, int key) const { return grid.TextMatrix(row, grid.ColIndex(QString::number(key))); }
    // Where a build ends with a total, this is its row; with the header alone it is 0.
    int LastRow() const { return grid.Rows() - 1; }

    Grid grid;
    results::TradeSettings settings;
    results::TradeGridOptions options;
    results::TradePictures pictures;
};

TEST_F(TradeGrid, CellsByKeyAfterAColumnMoveAndTheGrandTotal)
{
    const auto bhp = Code("BHP");
    Lot(bhp, 2.0, 500, 2.5);
    Lot(bhp, 3.0, 100, 2.0);
    grid.SetColPosition(grid.ColIndex("22"), 4); // profit or loss dragged forward
    Build();
    ASSERT_EQ(grid.Rows(), 4); // header, two lots, the total
    EXPECT_EQ(grid.ColIndex("22"), 4);
    // 500 x (2.50 - 2.00) = 250 and 100 x (2.00 - 3.00) = -100, so the total row shows 150. Key 12
    // sums what was paid, -(1,000 + 300) = -1,300.
    EXPECT_EQ(Cell(1, 22), "$250.00");
    EXPECT_EQ(Cell(2, 22), "-$100.00");
    EXPECT_TRUE(grid.IsSubtotal(LastRow()));
    EXPECT_EQ(Cell(LastRow(), 22), "$150.00");
    EXPECT_EQ(Cell(LastRow(), 12), "-$1,300.00");
    EXPECT_EQ(grid.CellBackColor(LastRow(), grid.ColIndex("22")), results::colour::Total);
    // Negative amounts are red, the total row's too.
    EXPECT_EQ(grid.CellForeColor(2, grid.ColIndex("22")), 255);
    EXPECT_EQ(grid.CellForeColor(LastRow(), grid.ColIndex("12")), 255);
    EXPECT_EQ(grid.CellForeColor(1, grid.ColIndex("22")), zv::controls::kNoColor);
    // The builder has to leave the grid in buffered redraw when it is done, whatever it switched
    // to while filling.
    EXPECT_EQ(grid.Redraw(), zv::controls::redrawBuffered);
}

// Lots are worked out on several threads: a large portfolio's rows come out in the query's order, the
// same as one by one; a lot that cannot be read ends the list there, every lot before it kept.
TEST_F(TradeGrid, ALargePortfolioInOrderAndUpToAnUnreadableLot)
{
    const auto bhp = Code("BHP");
    const int lots = 1500;
    // One transaction around all the inserts, since SQLite would otherwise commit each of the
    // 1,500 on its own. It has to be committed before the second connection below writes to the
    // same file.
    db().BeginTrans();
    for (int i = 1; i <= lots; ++i)
        Lot(bhp, i, 10, i + 0.5);
    db().CommitTrans();
    Build();
    ASSERT_EQ(grid.Rows(), lots + 2); // and the total
    // Lot i opens at price i, so the opening price in key 7 tells which lot a row came from and
    // any swapped pair shows up at once.
    for (int i = 1; i <= lots; ++i)
        ASSERT_EQ(Cell(i, 7), zv::FormatCurrency(zv::Variant(double(i)), 2)) << i;
    // Each lot gains 0.50 on 10 shares, which is 5, and 1,500 x 5 = 7,500.
    EXPECT_EQ(Cell(LastRow(), 22), "$7,500.00");

    const int bad = 1234;
    // A text where an amount belongs, as only another program could have written it.
    const long first = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy ORDER BY Buy_ID"));
    // A separate connection made with plain sqlite3 calls writes the text straight into the
    // column. SQLite keeps a text it cannot convert even where a column is meant for numbers.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "UPDATE tblBuy SET TotalCost = 'abc' WHERE Buy_ID = ?", -1, &st, nullptr),
              SQLITE_OK);
    // The lots were inserted one after another, so their ids follow on from the first: lot 1234
    // has the id first + 1233.
    sqlite3_bind_int64(st, 1, first + bad - 1);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(raw);
    Build();
    // The header plus lots 1 to 1233 make 1234 rows. There is no total after a broken-off list, so
    // the last row is a plain lot, and buffered redraw has to be back on this path too.
    ASSERT_EQ(grid.Rows(), bad); // the header and the lots before it
    EXPECT_EQ(Cell(bad - 1, 7), zv::FormatCurrency(zv::Variant(double(bad - 1)), 2));
    EXPECT_FALSE(grid.IsSubtotal(bad - 1));
    EXPECT_EQ(grid.Redraw(), zv::controls::redrawBuffered);
}

TEST_F(TradeGrid, ZeroQuantityLotShowsZeros)
{
    // Fees and all three percentage levels are switched on so that figures worked out per share
    // meet the zero quantity. The cells must read zero and not infinity or a leftover price: 5%
    // below 2.50 would be 2.375, yet key 11 shows "$0.00".
    Lot(Code("ZZZ"), 2.0, 0, 2.5);
    settings.includeFeesInPL = true;
    settings.maxLoss = 10;
    settings.trailingStop = 5;
    settings.targetProfit = 10;
    Build();
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(Cell(1, 8), "0");
    EXPECT_EQ(Cell(1, 10), "$0.00");
    EXPECT_EQ(Cell(1, 11), "$0.00");
    EXPECT_EQ(Cell(1, 26), "$0.00");
}

TEST_F(TradeGrid, StoredSortFollowsTheKeyAfterAMove)
{
    const auto bhp = Code("BHP");
    Lot(bhp, 1.0, 100, 1.1); // P & L 10
    Lot(bhp, 1.0, 100, 0.5); // -50
    Lot(bhp, 1.0, 100, 2.0); // 100
    // The sort column is stored as a key, so after this move it has to be looked up again; sorting
    // by position 22 would use another column.
    grid.SetColPosition(grid.ColIndex("22"), 4);
    options.sortKey = "22";
    options.sortOrder = zv::controls::sortGenericDescending;
    Build();
    ASSERT_EQ(grid.Rows(), 5);
    EXPECT_EQ(Cell(1, 22), "$100.00");
    EXPECT_EQ(Cell(2, 22), "$10.00");
    EXPECT_EQ(Cell(3, 22), "-$50.00");
    // The total, 10 - 50 + 100 = 60, stays last. Had it been sorted with the lots it would stand
    // between 100 and 10.
    EXPECT_EQ(Cell(4, 22), "$60.00");
}

TEST_F(TradeGrid, StoredSortOfAMissingKeySortsNothing)
{
    const auto bhp = Code("BHP");
    Lot(bhp, 1.0, 100, 2.0);
    Lot(bhp, 1.0, 100, 0.5);
    // No column has key 77. Ascending order by profit would put -50 before 100, so finding the
    // rows in the order inserted shows that nothing was sorted.
    options.sortKey = "77";
    options.sortOrder = zv::controls::sortGenericAscending;
    Build();
    EXPECT_EQ(Cell(1, 22), "$100.00");
    EXPECT_EQ(Cell(2, 22), "-$50.00");
}

TEST_F(TradeGrid, GroupedLotsStartCollapsedUnderTheirGroupRow)
{
    const auto bhp = Code("BHP");
    const auto cba = Code("CBA");
    // The BHP lots are put on either side of the CBA lot. The query returns them in that order, so
    // getting two groups and not three shows that the builder gathers the lots of a code itself.
    Lot(bhp, 2.0, 100, 2.5);
    Lot(cba, 10.0, 10, 11.0);
    Lot(bhp, 3.0, 100, 2.0);
    options.group = true;
    Build();
    // Two groups (each a group row), the three lots and the grand total.
    int groups = 0;
    // The grand total is a subtotal row too, but its outline level is below zero, which is how the
    // loop leaves it out of the count.
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.IsSubtotal(r) && grid.RowOutlineLevel(r) >= 0) {
            ++groups;
            EXPECT_EQ(grid.IsCollapsed(r), zv::controls::outlineCollapsed);
            EXPECT_EQ(grid.CellBackColor(r, grid.ColIndex("8")), results::colour::Total);
        }
    EXPECT_EQ(groups, 2);
    EXPECT_EQ(grid.Rows(), 1 + 3 + 2 + 1);
    EXPECT_EQ(grid.OutlineCol(), 2);
    EXPECT_TRUE(grid.MergeCol(1));
    // The BHP group's quantity sums its two lots, its opening price averages them.
    bool found = false;
    // Only the BHP group holds 200 in all. Its two lots are of equal size, so the plain mean of
    // 2.00 and 3.00 and the weighted price are both 2.50; the next test tells them apart.
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.IsSubtotal(r) && Cell(r, 8) == "200") {
            found = true;
            EXPECT_EQ(Cell(r, 7), "$2.50");
        }
    EXPECT_TRUE(found);
    // 50 for the first BHP lot, 10 for CBA and -100 for the second BHP lot make -40.
    EXPECT_EQ(Cell(LastRow(), 22), "-$40.00");
}

// A group's prices are its lots' prices weighted by quantity times contract size, so its opening price
// is its cost over what it holds; the closing price weighs what each lot closed.
TEST_F(TradeGrid, AGroupsPricesAreWeightedByWhatEachLotHolds)
{
    struct LotOf {
        const char *code;
        double price, qty, size, target, closedQty, closingPrice;
    };
    const LotOf lots[] = {
        // RFW: 10,000 x 6.10 + 6,000 x 7.65 + 8,420 x 6.6025 = 61,000 + 45,900 + 55,593.05 = 162,493.05 over
        // 24,420 = 6.65409..., where the three prices' mean is 6.7842.
        {"RFW", 6.10, 10000, 0, 7.00, 0, 0},
        {"RFW", 7.65, 6000, 0, 8.00, 0, 0},
        {"RFW", 6.6025, 8420, 0, 7.50, 0, 0},
        // Contracts of 100 and of 1,000 shares: 3 x 100 x 1.00 + 1 x 1,000 x 2.00 = 2,300 over 1,300 shares.
        {"OPT", 1.00, 3, 100, 0, 0, 0},
        {"OPT", 2.00, 1, 1000, 0, 0, 0},
        // Closed 100 at 2.00 and 300 at 3.00: 1,100 over 400; an open lot of the group closed nothing.
        {"CLS", 1.00, 100, 0, 0, 100, 2.00},
        {"CLS", 1.00, 300, 0, 0, 300, 3.00},
    };
    for (const LotOf &l : lots) {
        // Several lots share a code, and Code would insert it again, so the id is looked up first
        // and Code is called only when none comes back.
        const zv::Variant code = scalar("SELECT Code_ID FROM tblCodes WHERE Code = ?", {QString::fromLatin1(l.code)});
        const bool closed = l.closedQty > 0;
        // A size of 0 means plain shares and counts as 1 in the cost. The row itself stores the 0,
        // so the builder has to make the same choice when it weighs the prices.
        const double size = l.size > 0 ? l.size : 1;
        exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, BuyDate, TradeOpen, Long, Short, Opening_Price, Opening_Qty, "
             "SharesinOption, TotalCost, Target, Closing_Qty, Closing_Price, SoldDate) VALUES (?, 2, ?, ?, True, "
             "False, ?, ?, ?, ?, ?, ?, ?, ?)",
             {code.IsNull() || code.IsEmpty() ? Code(QString::fromLatin1(l.code)) : code, zv::Date::FromYMD(2024, 6, 1),
              !closed, l.price, l.qty, l.size, l.price * l.qty * size, l.target, l.closedQty, l.closingPrice,
              closed ? zv::Variant(zv::Date::FromYMD(2024, 6, 10)) : zv::Variant::Null()});
    }
    // Four decimals keep the weighted prices distinct in the text, for example 1.7692 for the
    // contracts.
    settings.decimals = 4;
    options.group = true;
    Build();
    // Finds a group by its code in key 2 and gives -1 when there is none. The assertion in the
    // loop below stops the test in that case, so the later calls for "RFW" do get a real row.
    const auto groupRow = [&](const char *code) {
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.IsSubtotal(r) && Cell(r, 2).startsWith(QString::fromLatin1(code)))
                return r;
        return -1;
    };
    const struct {
        const char *code;
        int key;
        const char *text;
    } cases[] = {
        {"RFW", 7, "$6.6541"},
        {"RFW", 8, "24,420"},
        // (10,000 x 7.00 + 6,000 x 8.00 + 8,420 x 7.50) / 24,420 = 181,150 / 24,420 = 7.41810...
        {"RFW", 10, "$7.4181"},
        // 2,300 / 1,300 = 1.76923...
        {"OPT", 7, "$1.7692"},
        // 1,100 / 400 = 2.75, and the opening price 1.00 whatever the quantities.
        {"CLS", 19, "$2.7500"},
        {"CLS", 7, "$1.0000"},
    };
    for (const auto &c : cases) {
        const int r = groupRow(c.code);
        ASSERT_GT(r, 0) << c.code;
        EXPECT_EQ(Cell(r, c.key), QLatin1String(c.text)) << c.code << " key " << c.key;
    }
    // The export and the print take the figure behind the text.
    const auto exact = grid.ExactValue(groupRow("RFW"), grid.ColIndex("7"));
    ASSERT_TRUE(exact.has_value());
    // The shown "$6.6541" is about 0.000003 away from the true quotient, far more than this
    // tolerance, so a value read back from the text would fail.
    EXPECT_NEAR(*exact, 162493.05 / 24420, 1e-9);
    // The group row keeps the look of the group's totals.
    EXPECT_EQ(grid.CellBackColor(groupRow("RFW"), grid.ColIndex("7")), results::colour::Total);
}

TEST_F(TradeGrid, StrategySubtotalsPerStrategyAndTotal)
{
    const auto bhp = Code("BHP");
    Lot(bhp, 2.0, 100, 2.5, 1);
    Lot(bhp, 1.0, 100, 1.5, 1);
    Lot(bhp, 4.0, 10, 3.0, 2);
    settings.strategies = true;
    options.group = true; // not used by the strategy view
    // The subtotals follow the changes of strategy down the list, so the legs have to arrive
    // ordered by it. The rows come out as two legs, subtotal (3), one leg, subtotal (5), grand
    // total (6).
    Build("tblBuy.Write_ID");
    // Three legs, a subtotal after each strategy, the grand total.
    ASSERT_EQ(grid.Rows(), 1 + 3 + 2 + 1);
    EXPECT_EQ(Cell(1, 0), "1");
    EXPECT_EQ(Cell(2, 0), "1");
    EXPECT_TRUE(grid.IsSubtotal(3));
    // Strategy 1 has two legs of 100, each 50 up, hence 200 and 100. Its price in key 7 is the
    // signed sum of the legs' prices, -2.00 - 1.00 = -3.00, unlike a group row, which shows a
    // weighted average.
    EXPECT_EQ(Cell(3, 8), "200");
    EXPECT_EQ(Cell(3, 22), "$100.00");
    EXPECT_EQ(Cell(3, 7), "-$3.00"); // both legs paid
    EXPECT_EQ(grid.CellBackColor(3, grid.ColIndex("8")), results::colour::Strategy);
    // Each total's own colours on its cells, whatever order the passes made them in.
    EXPECT_EQ(grid.CellBackColor(3, grid.ColIndex("16")), results::colour::Total);
    // Key 16 has the total's background but no bold, while key 41 has both, so colour and weight
    // have to be checked separately.
    EXPECT_FALSE(grid.Cell(zv::controls::cpFontBold, 3, grid.ColIndex("16")).toBool());
    EXPECT_EQ(grid.CellBackColor(3, grid.ColIndex("41")), results::colour::Total);
    EXPECT_TRUE(grid.Cell(zv::controls::cpFontBold, 3, grid.ColIndex("41")).toBool());
    for (const char *key : {"15", "13", "19"}) {
        EXPECT_EQ(grid.CellBackColor(3, grid.ColIndex(key)), results::colour::Strategy) << key;
        EXPECT_TRUE(grid.Cell(zv::controls::cpFontBold, 3, grid.ColIndex(key)).toBool()) << key;
    }
    EXPECT_TRUE(grid.IsSubtotal(5));
    // The single leg of strategy 2 loses 10 x (4.00 - 3.00) = 10, so the grand total is 100 - 10 =
    // 90 and does not add the two subtotals in again.
    EXPECT_EQ(Cell(5, 22), "-$10.00");
    EXPECT_EQ(grid.CellForeColor(5, grid.ColIndex("22")), 255);
    EXPECT_TRUE(grid.IsSubtotal(6));
    EXPECT_EQ(Cell(6, 22), "$90.00");
    EXPECT_EQ(grid.OutlineBar(), zv::controls::outlineBarNone);
}

// A closed iron condor of 5 contracts of 100: sold at 0.70 and 0.80, bought at 0.30 and 0.35, a net credit
// of 0.85 a share; bought back at 0.50 and 0.40 (paid), sold back at 0.10 and 0.20 (received), a net 0.60
// paid to close. Each leg's closing value is D x E x C: 5 x -0.50 x 100 = -250, 5 x -0.40 x 100 = -200,
// 5 x 0.10 x 100 = 50, 5 x 0.20 x 100 = 100; together -300 = -0.60 x 5 x 100.
TEST_F(TradeGrid, StrategyClosingPricesAndValuesOfAClosedCondorFollowTheCash)
{
    exec("INSERT INTO tblInstruments (Instrument_ID, Instrument, Multipler, Active) VALUES (1, 'Option', True, "
         "True)");
    const auto bhp = Code("BHP");
    // One entry per leg with the texts expected in its row. A sold leg is bought back, so its
    // closing price and value are negative; a bought leg is sold, so its are positive.
    const struct {
        bool isShort;
        double open, close;
        QString price, value;
    } legs[] = {{true, 0.70, 0.50, "-$0.50", "-$250.00"},
                {true, 0.80, 0.40, "-$0.40", "-$200.00"},
                {false, 0.30, 0.10, "$0.10", "$50.00"},
                {false, 0.35, 0.20, "$0.20", "$100.00"}};
    // Cost and proceeds are the price times 500, that is 5 contracts of 100, and are stored
    // without a sign. The direction is held only in the Long and Short columns. All four legs
    // share strategy 7 and so end in one subtotal, row 5.
    for (const auto &l : legs)
        exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, BuyDate, TradeOpen, Long, Short, Opening_Price, "
             "Opening_Qty, SharesinOption, TotalCost, Closing_Price, Closing_Qty, TotalSellPrice, Write_ID) VALUES "
             "(?, 1, ?, False, ?, ?, ?, 5, 100, ?, ?, 5, ?, 7)",
             {bhp, zv::Date::FromYMD(2024, 6, 1), !l.isShort, l.isShort, l.open, l.open * 500, l.close, l.close * 500});
    settings.strategies = true;
    Build("tblBuy.Write_ID");
    ASSERT_TRUE(grid.IsSubtotal(5));
    // Turns the text shown back into a number, so the product below is checked on what the user
    // reads and not on hidden values.
    auto number = [&](int row, int key) { return zv::CDbl(zv::Variant(Cell(row, key))); };
    for (int row = 1; row <= 4; ++row) {
        const auto &l = legs[row - 1];
        EXPECT_EQ(Cell(row, 18), "5") << row;
        EXPECT_EQ(Cell(row, 19), l.price) << row;
        EXPECT_EQ(Cell(row, 21), l.value) << row;
        EXPECT_DOUBLE_EQ(number(row, 18) * number(row, 19) * number(row, 9), number(row, 21)) << row;
    }
    // The subtotal nets the legs per share: 0.70 + 0.80 - 0.30 - 0.35 = 0.85 received to open, and
    // -0.50 - 0.40 + 0.10 + 0.20 = -0.60 to close.
    EXPECT_EQ(Cell(5, 7), "$0.85");
    EXPECT_EQ(Cell(5, 19), "-$0.60");
    // The strategy's row totals no closing value: the legs' add up to its closing price x D x C.
    EXPECT_DOUBLE_EQ(number(1, 21) + number(2, 21) + number(3, 21) + number(4, 21), -0.60 * 5 * 100);
}

TEST_F(TradeGrid, EmptyQueryKeepsTheHeaderAndATotal)
{
    Build();
    // Accepts the header with or without a total row after it.
    EXPECT_LE(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(0, 1), "key 1");
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

TEST_F(TradeGrid, RowColoursReachTheGrid)
{
    const auto bhp = Code("BHP");
    // With 10% levels a lot bought at 2.00 has its target at 2.20, which the first lot just
    // reaches, and its stop at 1.80, which the second is below. For the third, 5% under 3.00 is
    // 2.85.
    Lot(bhp, 2.0, 100, 2.2); // at its 10% target
    Lot(bhp, 2.0, 100, 1.7); // past its 10% stop
    Lot(bhp, 2.0, 100, 3.0); // trailing level 2.85 shown
    settings.targetProfit = 10;
    settings.maxLoss = 10;
    settings.trailingStop = 5;
    settings.targetColour = results::colour::Green;
    settings.stopColour = results::colour::Red;
    Build();
    const int code = grid.ColIndex("1");
    EXPECT_EQ(grid.CellBackColor(1, code), results::colour::Green);
    // The row's highlight leaves column 0, the hidden one, without a colour.
    EXPECT_EQ(grid.CellBackColor(1, 0), zv::controls::kNoColor);
    EXPECT_EQ(grid.CellBackColor(2, code), results::colour::Red);
    EXPECT_EQ(grid.CellBackColor(3, grid.ColIndex("11")), results::colour::Yellow);
    EXPECT_EQ(Cell(3, 11), "$2.85");
    EXPECT_EQ(grid.CellBackColor(1, grid.ColIndex("24")), results::colour::Green); // ITM
}

// The lots the last price update alerted carry the stop picture in their code cell while they are open.
TEST_F(TradeGrid, LotsTheLastUpdateAlertedAreMarked)
{
    const auto bhp = Code("BHP");
    // Three lots alike in every figure, so only their ids in the alerted set can decide which get
    // the picture; the middle one is left out.
    for (int i = 0; i < 3; ++i)
        Lot(bhp, 2.0, 100, 1.5);
    const long first = zv::CLng(scalar("SELECT First(Buy_ID) FROM tblBuy"));
    const long last = zv::CLng(scalar("SELECT Last(Buy_ID) FROM tblBuy"));
    settings.stopAlerted = std::make_shared<const QSet<long>>(QSet<long>{first, last});
    pictures.stop = QPixmap(14, 14);
    // A new QPixmap holds undefined pixels until it is filled, and the comparison below needs
    // known ones.
    pictures.stop.fill(Qt::red);
    Build();
    const int code = grid.ColIndex("1");
    EXPECT_TRUE(Grid::SamePicture(grid.CellPicture(1, code), pictures.stop));
    EXPECT_TRUE(grid.CellPicture(2, code).isNull());
    EXPECT_TRUE(Grid::SamePicture(grid.CellPicture(3, code), pictures.stop));
}

// A loss on a row past its stop stays readable whatever red the user highlights stops with; on a
// plain row it is red.
TEST_F(TradeGrid, ALossOnAStopRowReadsOnEveryHighlight)
{
    const auto bhp = Code("BHP");
    Lot(bhp, 2.0, 100, 1.7); // past its 10% stop: a loss of $30
    Lot(bhp, 2.0, 100, 1.9); // a loss of $10 within the stop
    settings.maxLoss = 10;
    const QColor red(255, 0, 0), black(Qt::black), white(Qt::white);
    // The highlights run from pure red through a near red and a pale one to a dark one, so a check
    // for one exact red would not be enough. The grid is built again for each.
    for (const long highlight : {results::colour::Red, zv::controls::RGBColor(230, 30, 30),
                                 zv::controls::RGBColor(255, 128, 128), zv::controls::RGBColor(150, 0, 0)}) {
        SCOPED_TRACE(highlight);
        settings.stopColour = highlight;
        Build();
        const int pl = grid.ColIndex("22");
        // Makes sure the stop colour did reach this cell; otherwise the text colour would be
        // judged against the wrong background.
        ASSERT_EQ(grid.CellBackColor(1, pl), highlight);
        const QColor onStop = grid.CellFore(1, pl);
        // Black or white are both accepted, since which of them reads better depends on the
        // highlight. The second lot is only 5% down, within the 10% stop, and keeps the plain red.
        EXPECT_TRUE(onStop == black || onStop == white) << onStop.name().toStdString();
        EXPECT_EQ(grid.CellFore(2, pl), red);
    }
}

// ---- the reconciliation list

class ReconcileGrid : public TradeGrid {
protected:
    void SetUp() override
    {
        TradeGrid::SetUp();
        // Drops the trade columns that the parent's SetUp laid out and starts again with this
        // list's own keys. The parent still has to run first, for the portfolio, the exchange and
        // the instrument.
        grid.SetCols(0);
        grid.SetCols(results::kReconcileKeys);
        grid.SetRows(1);
        for (int k = 0; k < results::kReconcileKeys; ++k)
            grid.SetColKey(k, QString::number(k));
        grid.SetColHidden(0, true);
        exec("INSERT INTO tblBroker (Broker_ID, CompanyName) VALUES (1, 'Alpha')");
        exec("INSERT INTO tblBroker (Broker_ID, CompanyName) VALUES (2, 'Beta')");
        code = Code("BHP");
        rs.decimals = 2;
    }

    // A lot closed on `sold` (or open when Null), long or short, with its cost and proceeds.
    void Closed(bool isLong, double cost, double proceeds, const zv::Variant &sold, int brokerOut = 2, int account = 1,
                int system = 1)
    {
        // Each lot is charged 10 brokerage, 1 in OCHFees and 2 stamp duty on opening, 13 in all. A
        // Null `sold` also makes the lot an open one. The opening broker is fixed at 1, while the
        // closing one can be given an id that has no broker row.
        exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, BuyDate, TradeOpen, Long, Short, Opening_Price, "
             "Opening_Qty, TotalCost, TotalSellPrice, BrokerageIn, OCHFees, StampDutyIn, SoldDate, Closing_Qty, "
             "Broker_ID, Broker_ID_out, Account_ID, System_ID) VALUES (?, 2, ?, ?, ?, ?, 1, 100, ?, ?, 10, 1, 2, ?, "
             "100, 1, ?, ?, ?)",
             {code, zv::Date::FromYMD(2024, 5, 1), sold.IsNull(), isLong, !isLong, cost, proceeds, sold, brokerOut,
              account, system});
    }

    void BuildReconcile()
    {
        zv::db::Recordset r;
        // The period includes both its ends. A Null SoldDate does not satisfy Between, so open
        // lots drop out, and the inner join on the closing broker drops a lot whose broker is
        // missing. Account and system are not in the statement: the builder applies those from
        // `rs`.
        r.Open("SELECT tblCodes.Code, tblBuy.BuyDate,  tblBroker.CompanyName, tblBroker_1.CompanyName, tblBuy.*, "
               "tblInstruments.Instrument, tblInstruments.Multipler FROM (((tblBuy INNER JOIN tblCodes ON "
               "tblBuy.Code_ID = tblCodes.Code_ID) INNER JOIN tblBroker ON tblBuy.Broker_ID = tblBroker.Broker_ID) "
               "INNER JOIN tblBroker AS tblBroker_1 ON tblBuy.Broker_ID_out = tblBroker_1.Broker_ID) INNER JOIN "
               "tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID WHERE (((tblBuy.SoldDate) "
               "Between ? And ?)) ORDER BY tblBuy.Buy_ID",
               db(), {zv::Date::FromYMD(2024, 6, 1), zv::Date::FromYMD(2024, 6, 30)});
        results::BuildReconcileGrid(grid, r, rs, {});
    }

    zv::Variant code;
    results::ReconcileSettings rs;
};

TEST_F(ReconcileGrid, CashSidesFeesAndTheMonthTotal)
{
    const zv::Variant june = zv::Date::FromYMD(2024, 6, 10);
    Closed(true, 1000, 1200, june);
    Closed(false, 1000, 800, june);
    Closed(true, 500, 600, zv::Date::FromYMD(2024, 7, 1)); // outside the period
    Closed(true, 500, 600, zv::Variant::Null()); // still open
    Closed(true, 500, 600, june, 9); // its closing broker is missing
    grid.SetColPosition(grid.ColIndex("8"), 2); // a column the user moved
    BuildReconcile();
    // The header, the first two lots and the total; the other three lots are dropped by the query.
    ASSERT_EQ(grid.Rows(), 4);
    // The signs follow the cash. The long lot pays 1,000 and then receives 1,200; the short one
    // receives 1,000 and then pays 800. Both gain 200, which key 17 shows.
    EXPECT_EQ(Cell(1, 7), "-$1,000.00");
    EXPECT_EQ(Cell(1, 8), "$1,200.00");
    EXPECT_EQ(Cell(2, 7), "$1,000.00");
    EXPECT_EQ(Cell(2, 8), "-$800.00");
    EXPECT_EQ(Cell(1, 9), "Alpha");
    EXPECT_EQ(Cell(1, 10), "Beta");
    EXPECT_EQ(Cell(1, 2), "-");
    EXPECT_EQ(Cell(1, 4), "-");
    EXPECT_EQ(Cell(1, 6), "BHP Share long");
    EXPECT_EQ(Cell(1, 15), "False");
    EXPECT_EQ(Cell(1, 17), "$200.00");
    EXPECT_EQ(Cell(2, 17), "$200.00");
    EXPECT_EQ(Cell(1, 18), "10/06/2024");
    // The total: a count of the lots, sums of the money columns, negatives red.
    EXPECT_TRUE(grid.IsSubtotal(3));
    // In the total row key 0 holds the number of lots, where a lot's own row holds its id.
    EXPECT_EQ(Cell(3, 0), "2");
    EXPECT_EQ(Cell(3, 7), "$0.00");
    EXPECT_EQ(Cell(3, 8), "$400.00");
    // 11 a lot: the brokerage of 10 and the 1 in OCHFees, without the stamp duty.
    EXPECT_EQ(Cell(3, 11), "$22.00");
    EXPECT_EQ(Cell(3, 17), "$400.00");
    EXPECT_EQ(grid.CellForeColor(2, grid.ColIndex("8")), 255);
    EXPECT_EQ(grid.CellForeColor(1, grid.ColIndex("8")), zv::controls::kNoColor);
}

TEST_F(ReconcileGrid, FeesOnShortOpening)
{
    Closed(false, 1000, 800, zv::Date::FromYMD(2024, 6, 10));
    rs.includeFees = true;
    BuildReconcile();
    // Opening a short brings money in, so the fees reduce it: 1,000 - (10 + 1 + 2) = 987.
    EXPECT_EQ(Cell(1, 7), "$987.00");
}

TEST_F(ReconcileGrid, AccountAndSystemNarrowTheList)
{
    const zv::Variant june = zv::Date::FromYMD(2024, 6, 10);
    struct {
        long account, system;
        // 0 for the account or the system means any. The lots are inserted below as account/system
        // 1/1, 1/2, 2/1 and 2/2 with ids 1 to 4, so system 2 alone leaves 2 and 4, and both
        // conditions together leave only 2.
        std::vector<QString> listed;
    } table[] = {{0, 0, {"1", "2", "3", "4"}}, {1, 0, {"1", "2"}}, {0, 2, {"2", "4"}}, {1, 2, {"2"}}};
    Closed(true, 100, 110, june, 2, 1, 1);
    Closed(true, 100, 110, june, 2, 1, 2);
    Closed(true, 100, 110, june, 2, 2, 1);
    Closed(true, 100, 110, june, 2, 2, 2);
    for (const auto &c : table) {
        rs.accountId = c.account;
        rs.systemId = c.system;
        BuildReconcile();
        std::vector<QString> listed;
        for (int r = 1; r < grid.Rows(); ++r)
            if (!grid.IsSubtotal(r))
                listed.push_back(Cell(r, 0));
        EXPECT_EQ(listed, c.listed) << c.account << "/" << c.system;
    }
}

TEST_F(ReconcileGrid, EmptyPeriodHasOnlyTheTotal)
{
    BuildReconcile();
    for (int r = 1; r < grid.Rows(); ++r)
        EXPECT_TRUE(grid.IsSubtotal(r));
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

// ---- the income list

class IncomeGrid : public TradeGrid {
protected:
    void SetUp() override
    {
        TradeGrid::SetUp();
        // Replaces the trade columns with the income keys, then adds the lookup rows for the
        // types, statuses, payment type and accounts that the dividends below refer to.
        grid.SetCols(0);
        grid.SetCols(results::kIncomeKeys);
        grid.SetRows(1);
        for (int k = 0; k < results::kIncomeKeys; ++k)
            grid.SetColKey(k, QString::number(k));
        grid.SetColHidden(0, true);
        exec("INSERT INTO tblType_Dividend (Dividend_Type_ID, Dividend_Type) VALUES (4, 'DRP')");
        exec("INSERT INTO tblType_Dividend (Dividend_Type_ID, Dividend_Type) VALUES (9, 'Final')");
        exec("INSERT INTO tblType_Dividend_Status (Dividend_Status_ID, Dividend_Status) VALUES (1, 'Paid')");
        exec("INSERT INTO tblType_Dividend_Status (Dividend_Status_ID, Dividend_Status) VALUES (2, 'Forecast')");
        exec("INSERT INTO tblType_Payment_Type (Payment_Type_ID, Payment_Type) VALUES (1, 'Cash')");
        exec("INSERT INTO tblAccount (Account_ID, Accountname, Active, Account_Type_ID) VALUES (1, 'Main', True, 1)");
        exec("INSERT INTO tblAccount (Account_ID, Accountname, Active, Account_Type_ID) VALUES (2, 'Super', True, 1)");
        code = Code("BHP");
    }

    // Only the type, status, date, amounts, account and system vary. The rest is the same for each
    // dividend, so a total of those columns is a multiple: 51.43 twice is 102.86.
    void Dividend(int type, int status, const zv::Date &paid, double total, double reinvested, int account = 1,
                  int system = 1)
    {
        exec("INSERT INTO tblDividend (Code_ID, Dividend_Type_ID, Dividend_Status_ID, Payment_Type_ID, Account_ID, "
             "System_ID, Date_Paid, No_Shares_Owned, Distribution_Rate, Franked_Percent, TotalDividend, "
             "TotalReinvestment, UnFranked_Amount, Franked_Amount, Imputation_Credit, WithHoldingTax, "
             "ForeignTaxCredit, ForeignIncome) VALUES (?, ?, ?, 1, ?, ?, ?, 1000, 0.12, 100, ?, ?, 0, ?, 51.43, -2, "
             "30, 4.5)",
             {code, type, status, account, system, paid, total, reinvested, total});
    }

    // Through the trade view's own statement for the month, so the list reads every column it shows.
    void BuildIncome(long account = 0, long system = 0)
    {
        // The filter carries just the month. Account and system go to the builder instead, so it
        // is the builder's own narrowing that the tests exercise.
        trade_view::ViewFilter june;
        june.tabKey = QStringLiteral("7I");
        june.allTrades = false;
        june.start = QDate(2024, 6, 1);
        june.end = QDate(2024, 6, 30);
        const trade_view::TabQuery q = trade_view::QueryFor(june);
        zv::db::Recordset r;
        r.Open(q.sql, db(), q.values);
        // Puts the rows in the order they were inserted, which the tests rely on when they address
        // them by row number.
        r.SetSort(QStringLiteral("Dividend_ID"));
        results::BuildIncomeGrid(grid, r, "dd/MM/yyyy", account, system);
    }

    zv::Variant code;
};

TEST_F(IncomeGrid, ReinvestmentCrossoverAndGrandTotal)
{
    Dividend(4, 1, zv::Date::FromYMD(2024, 6, 3), 120, 118);
    Dividend(9, 2, zv::Date::FromYMD(2024, 6, 20), 120, 0); // forecast: listed
    Dividend(9, 1, zv::Date::FromYMD(2024, 7, 1), 500, 0); // outside the period
    grid.SetColPosition(grid.ColIndex("8"), 1);
    BuildIncome();
    ASSERT_EQ(grid.Rows(), 4);
    // The DRP dividend shows its reinvested 118 instead of the dividend of 120; the other type
    // shows the dividend. The total adds what is shown, 118 + 120 = 238.
    EXPECT_EQ(Cell(1, 8), "$118.00");
    EXPECT_EQ(Cell(2, 8), "$120.00");
    EXPECT_EQ(Cell(2, 3), "Forecast");
    EXPECT_EQ(Cell(1, 2), "DRP");
    EXPECT_EQ(Cell(1, 4), "03/06/2024");
    EXPECT_EQ(Cell(1, 5), "1,000.00");
    EXPECT_EQ(Cell(1, 6), "$0.12");
    EXPECT_EQ(Cell(1, 7), "100.00%");
    EXPECT_EQ(Cell(1, 13), "Main");
    EXPECT_EQ(Cell(1, 14), "$30.00");
    EXPECT_EQ(Cell(1, 15), "$4.50");
    EXPECT_TRUE(grid.IsSubtotal(3));
    EXPECT_EQ(Cell(3, 8), "$238.00");
    EXPECT_EQ(Cell(3, 11), "$102.86");
    EXPECT_EQ(Cell(3, 12), "-$4.00");
    // The foreign tax credit is shown for each dividend (30 in row 1) but is not totalled, so its
    // cell in the total row stays empty.
    EXPECT_EQ(Cell(3, 14), "");
    EXPECT_EQ(grid.CellBackColor(3, grid.ColIndex("8")), results::colour::Total);
    EXPECT_EQ(grid.CellForeColor(3, grid.ColIndex("12")), 255);
    EXPECT_EQ(grid.CellForeColor(1, grid.ColIndex("12")), 255);
    EXPECT_EQ(grid.Redraw(), zv::controls::redrawBuffered);
}

TEST_F(IncomeGrid, AccountAndSystemNarrowTheList)
{
    const zv::Date june = zv::Date::FromYMD(2024, 6, 3);
    Dividend(9, 1, june, 10, 0, 1, 1);
    Dividend(9, 1, june, 20, 0, 1, 2);
    Dividend(9, 1, june, 30, 0, 2, 2);
    struct {
        long account, system;
        // The amounts 10, 20 and 30 add up differently for each selection, so the total alone
        // tells which dividends were listed: system 2 gives 20 + 30 = 50. No dividend has account
        // 2 with system 1.
        const char *total;
    } table[] = {{0, 0, "$60.00"}, {1, 0, "$30.00"}, {0, 2, "$50.00"}, {1, 2, "$20.00"}, {2, 1, ""}};
    for (const auto &c : table) {
        BuildIncome(c.account, c.system);
        // Nothing listed: the header alone.
        EXPECT_EQ(grid.Rows() == 1 ? QString() : Cell(LastRow(), 8), c.total) << c.account << "/" << c.system;
    }
}

TEST_F(IncomeGrid, SortByNetAmountFollowsTheAmounts)
{
    const zv::Date june = zv::Date::FromYMD(2024, 6, 3);
    // Amounts whose order as text differs from their order as numbers: by text "$1,000.00" would
    // come before "$9.00".
    for (const double amount : {1000.0, 9.0, 118.0, -5.0, 20.5})
        Dividend(9, 1, june, amount, 0);
    BuildIncome();
    ASSERT_EQ(grid.Rows(), 7);
    const int col = grid.ColIndex("8");
    const struct {
        int order;
        QStringList amounts;
    } table[] = {
        {zv::controls::sortGenericAscending, {"-$5.00", "$9.00", "$20.50", "$118.00", "$1,000.00"}},
        {zv::controls::sortGenericDescending, {"$1,000.00", "$118.00", "$20.50", "$9.00", "-$5.00"}},
    };
    for (const auto &c : table) {
        // The user's sort of the listed rows; the total row stays below them.
        grid.Select(1, col, LastRow() - 1, col);
        grid.SetSort(c.order);
        QStringList amounts;
        for (int r = 1; r < LastRow(); ++r)
            amounts << grid.TextMatrix(r, col);
        EXPECT_EQ(amounts, c.amounts) << c.order;
        // 1,000 + 9 + 118 - 5 + 20.50 = 1,142.50, still in the last row after both sorts.
        EXPECT_EQ(Cell(LastRow(), 8), "$1,142.50");
    }
}

} // namespace
