// Sorting, subtotals and the outline, on a fixture of lots with negative amounts in the program's
// own currency forms ("-$300.25", "($45.10)").
#include "GridTestSupport.h"
#include "runtime/Regional.h"

#include "controls/grid/GridValues.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "runtime/Value.h"

#include <QFile>
#include <QFontMetrics>
#include <QTextStream>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

using namespace zv::controls;
using gridtest::ShownGrid;

namespace {

constexpr int kId = 0, kCode = 1, kDesc = 2, kQty = 3, kPnl = 4;
constexpr long kTotal = 14811132, kStrategy = 12640511, kGroup = 12632256;

std::unique_ptr<Grid> LotsGrid()
{
    auto g = ShownGrid(1, 5);
    g->SetColHidden(kId, true);
    const char *heads[] = {"Trade #", "Code", "Description", "(B) Qty", "P & L $"};
    for (int c = 0; c < 5; ++c) {
        g->SetTextMatrix(0, c, heads[c]);
        g->SetColKey(c, QString::number(c));
    }
    QFile f(QStringLiteral(ZV_TEST_FIXTURES "/grid/lots.tsv"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty())
            g->AddItem(line);
    }
    return g;
}

QStringList Column(const Grid &g, int col)
{
    QStringList out;
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        out << g.TextMatrix(r, col);
    return out;
}

// The grouped trade view: sort on the description, one group row per description, totals into it.
void Group(Grid &g)
{
    g.SetRedraw(redrawNone);
    g.Select(0, kDesc, 0, kDesc);
    g.SetSort(sortGenericDescending);
    g.SetOutlineCol(kDesc);
    g.SetOutlineBar(outlineBarComplete);
    g.Subtotal(stNone, kDesc, -1, "currency", kGroup, 0, 0, QString(), kDesc);
    g.Subtotal(stSum, kDesc, kPnl, "currency", kTotal, 0, 0, QString(), kDesc);
    g.Subtotal(stAverage, kDesc, kQty, "number", kTotal, 0, 0, QString(), kDesc);
}

} // namespace

TEST(GridSubtotal, GroupsSumAndAverageTheCellTextsExactly)
{
    auto g = LotsGrid();
    Group(*g);
    g->Subtotal(stSum, -1, kPnl, "currency", kTotal, 0, 0, "Trade Total");
    g->Subtotal(stSum, -1, kQty, "number", kTotal, 0, 0, "Month Totals");
    g->SetRedraw(redrawBuffered);

    // Descending on the description; the two separate BHP runs became one run by the sort.
    const QStringList desc = {"Wesfarmers", "Wesfarmers", "Commonwealth", "Commonwealth", "Commonwealth",
                              "BHP Group",  "BHP Group",  "BHP Group",    "BHP Group",    "Month Totals"};
    EXPECT_EQ(Column(*g, kDesc), desc); // group rows are captioned by their group; the grand total by the last caption
    const QStringList pnl = {"$0.05",     "$0.05",    "($45.10)", "-$1,000.00", "-$1,045.10",
                             "$1,250.50", "-$300.25", "$10.00",   "$960.25",    "-$84.80"};
    EXPECT_EQ(Column(*g, kPnl), pnl);
    EXPECT_EQ(g->TextMatrix(5, kQty), "15");
    EXPECT_EQ(g->TextMatrix(9, kQty), "60");
    EXPECT_EQ(g->TextMatrix(10, kQty), "215");

    std::vector<int> subtotalRows;
    for (int r = 0; r < g->Rows(); ++r)
        if (g->IsSubtotal(r))
            subtotalRows.push_back(r);
    EXPECT_EQ(subtotalRows, (std::vector<int>{2, 5, 9, 10}));
    EXPECT_EQ(g->RowOutlineLevel(5), kDesc);
    EXPECT_EQ(g->RowOutlineLevel(10), -1);
    // The row the outline call made is grey; the cells later calls filled take their own colour.
    EXPECT_EQ(g->CellBackColor(5, kCode), kGroup);
    EXPECT_EQ(g->CellBackColor(5, kPnl), kTotal);
    EXPECT_EQ(g->CellBackColor(10, kCode), kTotal);
    EXPECT_EQ(g->CellBackColor(3, kPnl), kNoColor);
}

TEST(GridSubtotal, CollapsedGroupsShowOnlyTheirTotalRow)
{
    auto g = LotsGrid();
    Group(*g);
    g->SetRedraw(redrawBuffered);
    for (int r = 0; r < g->Rows(); ++r)
        if (g->IsSubtotal(r))
            g->SetIsCollapsed(r, outlineCollapsed);
    std::vector<int> shown;
    for (int r = 1; r < g->Rows(); ++r)
        if (!g->View()->isRowHidden(r - 1))
            shown.push_back(r);
    EXPECT_EQ(shown, (std::vector<int>{2, 5, 9}));
    g->SetIsCollapsed(5, outlineExpanded);
    EXPECT_FALSE(g->View()->isRowHidden(3 - 1));
    EXPECT_TRUE(g->View()->isRowHidden(6 - 1));
}

TEST(GridSubtotal, SortInsideAnOutlineKeepsEachGroupWithItsTotal)
{
    auto g = LotsGrid();
    Group(*g);
    g->Subtotal(stSum, -1, kPnl, "currency", kTotal, 0, 0, "Trade Total");
    int sortedCol = -1, sortedOrder = -1;
    QObject::connect(g.get(), &Grid::AfterSort, [&](int col, int &order) {
        sortedCol = col;
        sortedOrder = order;
    });
    g->Select(0, kPnl, 0, kPnl);
    g->SetSort(sortGenericAscending);
    g->SetRedraw(redrawBuffered);
    EXPECT_EQ(sortedCol, kPnl);
    EXPECT_EQ(sortedOrder, sortGenericAscending);
    const QStringList pnl = {"-$1,000.00", "($45.10)", "-$1,045.10", "$0.05",   "$0.05",
                             "-$300.25",   "$10.00",   "$1,250.50",  "$960.25", "-$84.80"};
    EXPECT_EQ(Column(*g, kPnl), pnl);
    EXPECT_TRUE(g->IsSubtotal(3));
    EXPECT_TRUE(g->IsSubtotal(10));

    // Descending, the group order turns round too; the grand total stays last.
    g->SetSort(sortGenericDescending);
    EXPECT_EQ(Column(*g, kPnl).first(), "$1,250.50");
    EXPECT_EQ(Column(*g, kPnl).last(), "-$84.80");
}

TEST(GridSubtotal, HiddenGroupColumnPutsTheCaptionInTheFirstShownColumn)
{
    auto g = LotsGrid();
    for (int r = 1; r < g->Rows(); ++r) // strategy ids: lots 1-2, 3-4, 5-6
        g->SetTextMatrix(r, kId, QString::number((r + 1) / 2));
    g->Subtotal(stSum, kId, kQty, "number", kStrategy, 0, 1, "Strategy Total:");
    g->Subtotal(stSum, kId, kPnl, "currency", kStrategy, 0, 1);
    ASSERT_EQ(g->Rows(), 10);
    EXPECT_TRUE(g->IsSubtotal(3));
    EXPECT_EQ(g->TextMatrix(3, kCode), "Strategy Total:");
    EXPECT_EQ(g->TextMatrix(3, kQty), "150");
    EXPECT_EQ(g->TextMatrix(3, kPnl), "$950.25");
    EXPECT_EQ(g->TextMatrix(6, kPnl), "-$1,045.10");
    EXPECT_TRUE(g->Cell(cpFontBold, 9, kPnl).toBool());

    g->Subtotal(stClear);
    EXPECT_EQ(g->Rows(), 7);
    for (int r = 0; r < g->Rows(); ++r)
        EXPECT_FALSE(g->IsSubtotal(r));
}

TEST(GridSubtotal, CountMaxMinAndTotalsAbove)
{
    auto g = LotsGrid();
    g->SetTextMatrix(2, kPnl, ""); // an empty cell is neither counted nor summed
    g->SetSubtotalPosition(stAbove);
    g->Subtotal(stCount, -1, kPnl, "number");
    g->Subtotal(stMax, -1, kQty, "number");
    EXPECT_TRUE(g->IsSubtotal(1));
    EXPECT_EQ(g->TextMatrix(1, kPnl), "5");
    EXPECT_EQ(g->TextMatrix(1, kQty), "100");
    EXPECT_EQ(g->TextMatrix(1, kCode), "Grand Total");
    g->Subtotal(stMin, -1, kPnl, "currency");
    EXPECT_EQ(g->TextMatrix(1, kPnl), "-$1,000.00");
}

TEST(GridSort, OrdersNumbersDatesAndTextByTheirKind)
{
    auto g = ShownGrid(1, 3);
    g->SetColDataType(2, dtDate);
    const char *rows[] = {"1\t10\t02/01/2024", "2\t9\t15/12/2023", "3\tabc\t01/01/2024", "4\t-$5.00\t"};
    for (const char *r : rows)
        g->AddItem(r);
    g->Select(0, 1);
    g->SetSort(sortGenericAscending);
    EXPECT_EQ(Column(*g, 1), (QStringList{"-$5.00", "9", "10", "abc"}));
    g->Select(0, 2);
    g->SetSort(sortGenericDescending);
    EXPECT_EQ(Column(*g, 2), (QStringList{"02/01/2024", "01/01/2024", "15/12/2023", ""}));
    g->Select(0, 1);
    g->SetSort(sortStringAscending); // as text "-$5.00" < "10" < "9" < "abc"
    EXPECT_EQ(Column(*g, 1), (QStringList{"-$5.00", "10", "9", "abc"}));
}

// Totals on several columns at once are the totals one call per column makes: the same rows, texts and
// colours, for a total row made by the call and for group rows already there.
TEST(GridSubtotal, SeveralColumnsAtOnceAreTheCallsOneByOne)
{
    const struct {
        int function, groupOn;
        bool grouped; // group rows made before
    } cases[] = {{stSum, -1, false}, {stMax, -1, true}, {stSum, kDesc, true}, {stCount, kDesc, true}};
    for (const auto &c : cases) {
        auto one = LotsGrid(), both = LotsGrid();
        for (Grid *g : {one.get(), both.get()})
            if (c.grouped)
                Group(*g);
        for (const int col : {kQty, kPnl})
            one->Subtotal(c.function, c.groupOn, col, "currency", kStrategy, 0, 1, "Total:", kDesc);
        both->Subtotal(c.function, c.groupOn, std::vector<int>{kQty, kPnl}, "currency", kStrategy, 0, 1,
                       "Total:", kDesc);
        ASSERT_EQ(both->Rows(), one->Rows()) << c.function;
        for (int r = 0; r < one->Rows(); ++r)
            for (int col = 0; col < one->Cols(); ++col) {
                EXPECT_EQ(both->TextMatrix(r, col), one->TextMatrix(r, col)) << c.function << " " << r << " " << col;
                EXPECT_EQ(both->CellBackColor(r, col), one->CellBackColor(r, col)) << r << " " << col;
                EXPECT_EQ(both->Cell(cpFontBold, r, col).toBool(), one->Cell(cpFontBold, r, col).toBool()) << r;
                EXPECT_EQ(both->IsSubtotal(r), one->IsSubtotal(r)) << r;
            }
    }
}

// Several totals of one grouping in one pass are the calls one after another: each call's caption, texts
// and colours, where a later call writes a cell an earlier one wrote, on rows the pass makes and on rows
// there before; with few groups and with many.
TEST(GridSubtotal, OnePassMakesWhatTheCallsOneAfterAnotherMake)
{
    using Call = Grid::SubtotalCall;
    const std::vector<Call> calls = {
        {stSum, {kPnl}, "currency", kTotal, kNoColor, -1, "Total:"},
        {stAverage, {kQty, kPnl}, "number", kStrategy, 0, 1, "Mean:"},
        {stCount, {kDesc}, "#", kNoColor, kNoColor, 0, QString()},
        {stNone, {-1}, QString(), kGroup, kNoColor, -1, "Last:"},
        {stPercent, {kQty}, "0.0", kStrategy, 255, 1, QString()},
    };
    const auto many = [] {
        auto g = ShownGrid(1, 5);
        g->SetRedraw(redrawNone);
        for (int r = 0; r < 40 * 3; ++r)
            g->AddItem(QStringLiteral("%1\tC\tgroup %2\t%3\t$%4.25").arg(r).arg(r / 3).arg(r % 7).arg(r * 3));
        return g;
    };
    for (const bool lots : {true, false})
        for (const int groupOn : {-1, int(kDesc)})
            for (const bool grouped : {false, true}) {
                auto one = lots ? LotsGrid() : many(), both = lots ? LotsGrid() : many();
                for (Grid *g : {one.get(), both.get()})
                    if (grouped && lots)
                        Group(*g);
                for (const Call &s : calls)
                    one->Subtotal(s.function, groupOn, s.totalOn, s.format, s.backColor, s.foreColor, s.bold, s.caption,
                                  kDesc);
                both->Subtotal(groupOn, kDesc, calls);
                const auto where = [&](int r, int c) {
                    return QStringLiteral("lots %1 on %2 grouped %3, cell %4,%5")
                        .arg(lots)
                        .arg(groupOn)
                        .arg(grouped)
                        .arg(r)
                        .arg(c)
                        .toStdString();
                };
                ASSERT_EQ(both->Rows(), one->Rows()) << where(0, 0);
                for (int r = 0; r < one->Rows(); ++r) {
                    EXPECT_EQ(both->IsSubtotal(r), one->IsSubtotal(r)) << where(r, 0);
                    for (int c = 0; c < one->Cols(); ++c) {
                        EXPECT_EQ(both->TextMatrix(r, c), one->TextMatrix(r, c)) << where(r, c);
                        EXPECT_EQ(both->CellBackColor(r, c), one->CellBackColor(r, c)) << where(r, c);
                        EXPECT_EQ(both->CellForeColor(r, c), one->CellForeColor(r, c)) << where(r, c);
                        EXPECT_EQ(both->Cell(cpFontBold, r, c).toBool(), one->Cell(cpFontBold, r, c).toBool())
                            << where(r, c);
                    }
                }
            }
}

// Hundreds of groups are summed on several threads: each total is the sum of its own rows' texts, as
// read one by one, written in the total's format; a later call restyles only the cells it writes.
TEST(GridSubtotal, ManyGroupsAreSummedRowByRow)
{
    auto g = ShownGrid(1, 5);
    g->SetRedraw(redrawNone);
    const int groups = 600, legs = 5;
    g->SetRows(1 + groups * legs);
    std::vector<double> pnl(groups, 0), qty(groups, 0);
    for (int s = 0; s < groups; ++s)
        for (int l = 0; l < legs; ++l) {
            const int r = 1 + s * legs + l;
            g->SetTextMatrix(r, kId, QString::number(s));
            // Amounts in the program's forms, a text that is no number, and a leg left empty.
            const double amount = (l % 2 ? -1 : 1) * (s * 13.37 + l * 0.0125);
            const QString text = l == 3   ? QStringLiteral("n/a")
                                 : l == 4 ? QString()
                                          : zv::FormatCurrency(zv::Variant(amount), 4);
            g->SetTextMatrix(r, kPnl, text);
            if (l < 3)
                pnl[std::size_t(s)] += zv::Round(amount, 4, zv::Rounding::HalfAwayFromZero);
            g->SetTextMatrix(r, kQty, QString::number(l + 1));
            qty[std::size_t(s)] += l + 1;
        }
    g->Subtotal(stSum, kId, std::vector<int>{kPnl, kQty}, "currency", kStrategy, 0, 1, "Strategy Total:");
    g->Subtotal(stSum, kId, kQty, "number", kTotal, 0, 0);
    ASSERT_EQ(g->Rows(), 1 + groups * (legs + 1));
    for (int s = 0; s < groups; ++s) {
        const int total = 1 + s * (legs + 1) + legs;
        ASSERT_TRUE(g->IsSubtotal(total)) << s;
        EXPECT_EQ(g->TextMatrix(total, kPnl), zv::Format(zv::Variant(pnl[std::size_t(s)]), "currency")) << s;
        EXPECT_EQ(g->TextMatrix(total, kQty), QString::number(qty[std::size_t(s)])) << s;
        EXPECT_EQ(g->CellBackColor(total, kPnl), kStrategy);
        EXPECT_TRUE(g->Cell(cpFontBold, total, kPnl).toBool());
        EXPECT_EQ(g->CellBackColor(total, kQty), kTotal);
        EXPECT_FALSE(g->Cell(cpFontBold, total, kQty).toBool());
    }
}

// Totals read texts as numbers on several threads at once; each reads what one thread alone reads.
TEST(GridSubtotal, TextsReadAsNumbersOnSeveralThreadsAtOnce)
{
    // Forms past the short cut for the program's own texts, which the full reader reads.
    std::vector<QString> texts;
    for (int i = 0; i < 40000; ++i) {
        const QString amount = zv::FormatCurrency(zv::Variant(i * 1.25 + 0.5), 2);
        texts.push_back(i % 2 ? QLatin1Char('(') + amount + QLatin1Char(')') : QLatin1Char(' ') + amount);
    }
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = std::size_t(t); i < texts.size(); i += 3) {
                double v = 0;
                const double expected = (i % 2 ? -1 : 1) * (double(i) * 1.25 + 0.5);
                if (!detail::ReadNumber(texts[i], v) || std::abs(v - expected) > 0.006)
                    ++wrong;
            }
        });
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Group rows and the grand total add up the amounts shown above them in the regional money forms: the
// symbol after the amount, a point or a narrow space between thousands; a dash and a word add nothing.
// BHP: 1,234.56 - 7.69 + 0.05 = 1,226.92; CBA: -1,000.00 - 0.01 = -1,000.01; all: 1,226.92 - 1,000.01 = 226.91.
TEST(GridSubtotal, RegionalMoneyFormsAddUpAsShown)
{
    const struct {
        const char *locale;
        const char *bhp, *cba, *total;
    } cases[] = {
        {"de_DE", "1.226,92 €", "-1.000,01 €", "226,91 €"},
        {"fr_FR", "1\u202F226,92 €", "-1\u202F000,01 €", "226,91 €"},
        {"en_US", "$1,226.92", "-$1,000.01", "$226.91"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        auto g = ShownGrid(1, 5);
        const double amounts[] = {1234.56, -7.69, 0.05, -1000, -0.01};
        const char *codes[] = {"BHP", "BHP", "BHP", "CBA", "CBA"};
        for (std::size_t i = 0; i < std::size(amounts); ++i) {
            const int r = g->Rows();
            g->SetRows(r + 1);
            g->SetTextMatrix(r, kCode, QString::fromLatin1(codes[i]));
            g->SetTextMatrix(r, kPnl, zv::FormatCurrency(zv::Variant(amounts[i])));
        }
        for (const char *other : {"-", "n/a"}) {
            const int r = g->Rows();
            g->SetRows(r + 1);
            g->SetTextMatrix(r, kCode, QStringLiteral("CBA"));
            g->SetTextMatrix(r, kPnl, QString::fromLatin1(other));
        }
        g->Subtotal(stSum, kCode, kPnl, "currency", kTotal, 0, 0, QString(), kCode);
        g->Subtotal(stSum, -1, kPnl, "currency", kTotal, 0, 0, "Trade Total");
        ASSERT_EQ(g->Rows(), 11);
        EXPECT_EQ(g->TextMatrix(4, kPnl), QString::fromUtf8(c.bhp));
        EXPECT_EQ(g->TextMatrix(9, kPnl), QString::fromUtf8(c.cba));
        EXPECT_EQ(g->TextMatrix(10, kPnl), QString::fromUtf8(c.total));
    }
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// Columns widen to the texts of their first rows and of the grand total at the end, and never narrow;
// a row further down is not read.
TEST(GridWiden, TheFirstRowsAndTheGrandTotalWidenTheirColumns)
{
    auto g = ShownGrid(1, 3);
    g->SetFixedCols(0);
    g->SetColWidth(0, 3000);
    for (int r = 1; r <= 60; ++r)
        g->AddItem(QStringLiteral("a\t1\tx"));
    const QString further = QStringLiteral("a text far longer than its column");
    g->SetTextMatrix(45, 2, further);
    g->Subtotal(stSum, -1, 1, "number", kNoColor, 0, 0, "Total");
    const int total = g->Rows() - 1;
    const QString sum = QStringLiteral("-$1,234,567,890.00");
    g->SetTextMatrix(total, 1, sum);
    const int narrow = g->ColWidthPx(2);

    g->WidenColumnsToText(30);
    EXPECT_GE(g->ColWidthPx(1), QFontMetrics(g->CellFont(total, 1)).horizontalAdvance(sum));
    EXPECT_EQ(g->ColWidthPx(2), narrow);
    EXPECT_EQ(g->ColWidth(0), 3000);
}

// Wherever a figure stands and in whatever font, far below the rows whose texts are read, its column shows
// it whole at the regional settings' length (de_CH: "617.2800 CHF"); a figure shown through a format is
// measured as shown. Words and dates below those rows widen nothing, and no column narrows.
TEST(GridWiden, EveryFigureIsReadWholeWhereverItStands)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QStringLiteral("de_CH")));
    struct Restore {
        ~Restore() { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    } restore;
    auto g = ShownGrid(1, 5);
    g->SetFixedCols(0);
    g->SetColDataType(2, dtDate);
    g->SetColFormat(3, QStringLiteral("Currency"));
    for (int r = 1; r <= 200; ++r)
        g->AddItem(QStringLiteral("1.5000 CHF\tLong\t05.01.2015\t2.5\t1"));
    g->SetTextMatrix(150, 0, QStringLiteral("617.2800 CHF"));
    g->SetCell(cpFontBold, 150, 0, true);
    g->SetTextMatrix(150, 1, QStringLiteral("Long Short Long Short Long Short"));
    g->SetTextMatrix(150, 2, QStringLiteral("Wednesday 05.01.2015"));
    g->SetTextMatrix(170, 3, QStringLiteral("-1234567.5"));
    g->SetTextMatrix(190, 4, QStringLiteral("-1’234’567.50 CHF"));
    for (int c = 0; c < 4; ++c)
        g->SetColWidth(c, 600);
    g->SetColWidth(4, 6000);
    const int wide = g->ColWidthPx(4), narrow = g->ColWidthPx(1);

    g->WidenColumnsToText(0); // no row but the header read for its texts
    EXPECT_EQ(g->ColWidthPx(0), QFontMetrics(g->CellFont(150, 0)).horizontalAdvance("617.2800 CHF") + 8);
    EXPECT_EQ(g->ColWidthPx(1), narrow);
    EXPECT_EQ(g->ColWidthPx(2), narrow);
    ASSERT_EQ(g->TextDisplay(170, 3), "-1’234’567.50 CHF");
    EXPECT_EQ(g->ColWidthPx(3), QFontMetrics(g->CellFont(170, 3)).horizontalAdvance("-1’234’567.50 CHF") + 8);
    EXPECT_EQ(g->ColWidthPx(4), wide);
}

// The outline column draws its texts clear of the outline's buttons: it widens by their room, on the
// group rows and on the rows inside them alike; a column beside it does not.
TEST(GridWiden, TheOutlineColumnWidensByTheButtonsRoom)
{
    const QString text = QStringLiteral("BDU BDU Holdings Ltd Share Long");
    auto g = ShownGrid(1, 2);
    g->SetFixedCols(0);
    for (int r = 1; r <= 4; ++r)
        g->AddItem(text + QLatin1Char('\t') + text);
    g->SetOutlineBar(outlineBarSimple);
    g->SetOutlineCol(0);
    g->SetColWidth(0, -1);
    g->SetColWidth(1, -1);
    g->WidenColumnsToText(30, true);
    const int plain = QFontMetrics(g->CellFont(1, 0)).horizontalAdvance(text) + 8;
    // The outline's button and its margin take 14 pixels at the cell's left.
    EXPECT_EQ(g->ColWidthPx(0), plain + 14);
    EXPECT_EQ(g->ColWidthPx(1), plain);
}

// A text repeated down a column is measured once; the same text in another column, in another font or in
// a row tall enough to wrap it is measured again, each widening its column as it alone would.
TEST(GridWiden, ARepeatedTextWidensEveryColumnItStandsIn)
{
    const QString text = QStringLiteral("Bench Broker Holdings Proprietary");
    auto g = ShownGrid(1, 3);
    g->SetFixedCols(0);
    g->SetWordWrap(true);
    for (int r = 1; r <= 6; ++r)
        g->AddItem(text + QLatin1Char('\t') + text + QLatin1Char('\t') + text);
    // Column 1: its fourth row in bold, after three plain ones. Column 2: its first row wraps the text.
    g->SetCell(cpFontBold, 4, 1, true);
    g->SetRowHeight(1, 1200);
    for (int c = 0; c < 3; ++c)
        g->SetColWidth(c, -1);
    g->WidenColumnsToText(30, true);

    const int plain = QFontMetrics(g->CellFont(2, 0)).horizontalAdvance(text) + 8;
    const int bold = QFontMetrics(g->CellFont(4, 1)).horizontalAdvance(text) + 8;
    ASSERT_GT(bold, plain);
    EXPECT_EQ(g->ColWidthPx(0), plain);
    EXPECT_EQ(g->ColWidthPx(1), bold);
    EXPECT_EQ(g->ColWidthPx(2), plain); // the rows below the wrapped one hold the text on one line
}
