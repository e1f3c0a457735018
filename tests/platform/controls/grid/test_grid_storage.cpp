// How the grid keeps its texts: repeated down the columns and side by side in a row, changed one cell at a
// time, sorted, totalled, saved, read back and exported.
#include "GridTestSupport.h"

#include "TempDir.h"
#include "ZipMember.h"
#include "runtime/Error.h"

#include <QFile>
#include <QPixmap>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <vector>

using namespace zv::controls;
using gridtest::ShownGrid;

namespace {

// A trade list: most texts stand again in the rows above and below.
const char *const kTrades[][4] = {
    {"Long", "ASX", "-", "1,250.00"}, {"Short", "ASX", "-", "-310.50"}, {"Long", "NYSE", "-", "99.95"},
    {"Long", "LSE", "Closed", "-"},   {"Long", "NYSE", "-", "40.05"},
};
constexpr int kRows = int(std::size(kTrades));
constexpr int kCols = 4;

std::unique_ptr<Grid> TradeGrid()
{
    auto g = ShownGrid(kRows + 1, kCols);
    g->SetFixedCols(0);
    for (int c = 0; c < kCols; ++c)
        g->SetTextMatrix(0, c, QStringLiteral("Head %1").arg(c));
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            g->SetTextMatrix(r + 1, c, QString::fromLatin1(kTrades[r][c]));
    return g;
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The grid saved whole and exported, as `name`.zsf and `name`.xlsx.
void SaveAndExport(Grid &g, const zvtest::TempDir &dir, const char *name)
{
    g.SaveGrid(dir.file(QStringLiteral("%1.zsf").arg(QLatin1String(name))), fileAll);
    g.SaveGrid(dir.file(QStringLiteral("%1.xlsx").arg(QLatin1String(name))), fileExcel, true);
}

// Saved and exported now, the grid's file and its sheet are byte for byte those it had as "before".
void ExpectSavedAsBefore(Grid &g, const zvtest::TempDir &dir)
{
    SaveAndExport(g, dir, "after");
    EXPECT_EQ(FileBytes(dir.file("after.zsf")), FileBytes(dir.file("before.zsf")));
    for (const char *member : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"})
        EXPECT_EQ(zvtest::ZipMember(dir.file("after.xlsx"), member), zvtest::ZipMember(dir.file("before.xlsx"), member))
            << member;
}

} // namespace

TEST(GridStorage, ATextChangedInOneCellLeavesEveryOtherCellAsItWas)
{
    struct Edit {
        const char *name;
        int row, col;
        QString text;
    };
    const QString longText = QStringLiteral("Long Strangle, rolled twice");
    const Edit edits[] = {
        {"same length", 2, 1, "LSE"},
        {"shorter", 2, 0, "S"},
        {"longer", 2, 0, longText},
        {"emptied", 1, 2, ""},
        {"first of a row", 1, 0, "-"},
        {"last of a row", 5, 3, "1,000,000.01"},
        {"a header", 0, 2, "Status now"},
        {"the same text", 3, 1, "NYSE"},
        {"over 32,767 characters", 4, 2, QString(70000, QLatin1Char('n'))},
    };
    for (const Edit &e : edits) {
        auto g = TradeGrid();
        g->SetTextMatrix(e.row, e.col, e.text);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const QString expected = r == e.row && c == e.col ? e.text : QString::fromLatin1(kTrades[r - 1][c]);
                EXPECT_EQ(g->TextMatrix(r, c), expected) << e.name << " at " << r << "," << c;
            }
        for (int c = 0; c < kCols; ++c)
            EXPECT_EQ(g->TextMatrix(0, c), e.row == 0 && c == e.col ? e.text : QStringLiteral("Head %1").arg(c))
                << e.name;
    }

    // One cell rewritten over and over, longer each time, then back: its row's other texts stay.
    auto g = TradeGrid();
    for (int n = 1; n <= 300; ++n)
        g->SetTextMatrix(2, 1, QString(n, QLatin1Char('x')));
    g->SetTextMatrix(2, 1, QStringLiteral("ASX"));
    for (int c = 0; c < kCols; ++c)
        EXPECT_EQ(g->TextMatrix(2, c), QString::fromLatin1(kTrades[1][c])) << c;

    // Texts about 32,768 characters long, shortened and lengthened in one cell.
    for (const int n : {70000, 32768, 32767, 40, 32768, 0, 65536})
        g->SetTextMatrix(3, 2, QString(n, QLatin1Char('z')));
    EXPECT_EQ(g->TextMatrix(3, 2), QString(65536, QLatin1Char('z')));
    for (int c : {0, 1, 3})
        EXPECT_EQ(g->TextMatrix(3, c), QString::fromLatin1(kTrades[2][c])) << c;

    // A cleared row takes new texts again.
    g->Clear(clearEverywhere, clearText);
    EXPECT_EQ(g->TextMatrix(3, 3), QString());
    g->SetTextMatrix(3, 3, longText);
    g->SetTextMatrix(3, 0, QStringLiteral("Short"));
    EXPECT_EQ(g->TextMatrix(3, 3), longText);
    EXPECT_EQ(g->TextMatrix(3, 0), QStringLiteral("Short"));
    EXPECT_EQ(g->TextMatrix(3, 1), QString());
}

TEST(GridStorage, EveryCellMayHaveAStyleOfItsOwn)
{
    // More styles than cells of one grid ever share, each cell its own colour, then one changed.
    constexpr int rows = 400, cols = 200;
    auto g = ShownGrid(rows, cols);
    const auto colour = [](int r, int c) { return long(r * cols + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            g->SetCell(cpBackColor, r, c, colour(r, c));
    g->SetCell(cpFontBold, 7, 9, true);
    g->SetCell(cpBackColor, 0, 0, rows - 1, 0, RGBColor(1, 2, 3));
    {
        // A second grid's styles come and go meanwhile.
        auto other = ShownGrid(50, 50);
        other->SetCell(cpForeColor, 0, 0, 49, 49, RGBColor(9, 9, 9));
        for (int r = 0; r < 50; ++r)
            other->SetCell(cpBackColor, r, r, long(r));
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            ASSERT_EQ(g->CellBackColor(r, c), c == 0 ? RGBColor(1, 2, 3) : colour(r, c)) << r << "," << c;
            ASSERT_EQ(g->Cell(cpFontBold, r, c).toBool(), r == 7 && c == 9) << r << "," << c;
        }
}

namespace {

// The formats a saved grid lists, one for each style its cells hold.
int SavedFormats(Grid &g, const QString &path, int setting)
{
    g.SaveGrid(path, setting);
    return int(FileBytes(path).count("\nfmt\t"));
}

} // namespace

TEST(GridStorage, RowsStyledOneByOneShareTheirStylesAndEachCellStillChangesAlone)
{
    zvtest::TempDir dir;
    constexpr int rows = 300;
    auto g = ShownGrid(rows, 3);
    QPixmap button(8, 8);
    button.fill(Qt::blue);
    for (int r = 1; r < rows; ++r) {
        // A row at a time, as a list is written.
        g->SetCell(cpBackColor, r, 1, RGBColor(255, 255, 0));
        g->SetCell(cpFontBold, r, 1, true);
        g->SetCell(cpPicture, r, 2, button);
    }
    g->SetCell(cpBackColor, 5, 1, RGBColor(255, 0, 0));
    g->SetCell(cpFontBold, 6, 1, false);
    g->SetCell(cpPicture, 7, 2, QPixmap());
    for (int r = 1; r < rows; ++r) {
        ASSERT_EQ(g->CellBackColor(r, 1), r == 5 ? RGBColor(255, 0, 0) : RGBColor(255, 255, 0)) << r;
        ASSERT_EQ(g->Cell(cpFontBold, r, 1).toBool(), r != 6) << r;
        ASSERT_EQ(g->Cell(cpPicture, r, 2).value<QPixmap>().isNull(), r == 7) << r;
    }
    // Yellow and bold, the picture, red and bold, yellow alone.
    EXPECT_EQ(SavedFormats(*g, dir.file("all.zsf"), fileAll), 4);
    // The heading's cells were made bold one by one, each its own style, as a layout has always listed them.
    auto h = ShownGrid(3, 4);
    h->SetFixedCols(0);
    for (int c = 0; c < 4; ++c)
        h->SetCell(cpFontBold, 0, c, true);
    EXPECT_EQ(SavedFormats(*h, dir.file("layout.zsf"), fileLayout), 4);
}

TEST(GridStorage, AnExactFigureGoesOnlyWithItsOwnCellsText)
{
    auto g = TradeGrid();
    g->SetTextMatrix(1, 3, QStringLiteral("1,250.00"), 1250.004);
    g->SetTextMatrix(2, 3, QStringLiteral("-310.50"), -310.496);
    // A neighbour's new text, longer than its old one, moves the row's texts but not the figure.
    g->SetTextMatrix(1, 2, QStringLiteral("Closed and banked"));
    EXPECT_EQ(g->Cell(cpValue, 1, 3).toDouble(), 1250.004);
    EXPECT_EQ(g->TextMatrix(1, 3), QStringLiteral("1,250.00"));
    // The cell's own new text drops its figure: it reads as the text.
    g->SetTextMatrix(2, 3, QStringLiteral("-310.75"));
    EXPECT_FALSE(g->ExactValue(2, 3).has_value());
    EXPECT_EQ(g->Cell(cpValue, 2, 3).toDouble(), -310.75);
}

TEST(GridStorage, SortAndSubtotalsReadTheRepeatedTextsOfEachRow)
{
    auto g = TradeGrid();
    // Sorted on the exchange, the rows of one exchange in the order they had.
    g->Select(1, 1, 1, 1);
    g->SetSort(sortStringAscending);
    const char *const sorted[][2] = {
        {"ASX", "1,250.00"}, {"ASX", "-310.50"}, {"LSE", "-"}, {"NYSE", "99.95"}, {"NYSE", "40.05"},
    };
    for (int r = 0; r < kRows; ++r) {
        EXPECT_EQ(g->TextMatrix(r + 1, 1), QString::fromLatin1(sorted[r][0])) << r;
        EXPECT_EQ(g->TextMatrix(r + 1, 3), QString::fromLatin1(sorted[r][1])) << r;
    }
    // A total under each exchange: ASX 1,250.00 - 310.50 = 939.50; LSE has no figure; NYSE 99.95 + 40.05 = 140.
    g->Subtotal(stSum, 1, 3, QStringLiteral("#,##0.00"), kNoColor, kNoColor, -1, QString(), 1);
    const char *const totalled[][2] = {
        {"ASX", "1,250.00"}, {"ASX", "-310.50"}, {"ASX", "939.50"}, {"LSE", "-"},
        {"LSE", "0.00"},     {"NYSE", "99.95"},  {"NYSE", "40.05"}, {"NYSE", "140.00"},
    };
    ASSERT_EQ(g->Rows(), 1 + int(std::size(totalled)));
    for (int r = 0; r < int(std::size(totalled)); ++r) {
        EXPECT_EQ(g->TextMatrix(r + 1, 1), QString::fromLatin1(totalled[r][0])) << r;
        EXPECT_EQ(g->TextMatrix(r + 1, 3), QString::fromLatin1(totalled[r][1])) << r;
        EXPECT_EQ(g->IsSubtotal(r + 1), r == 2 || r == 4 || r == 7) << r;
    }
    // One detail row renamed: only its own cell changes, its group's others keep the text.
    g->SetTextMatrix(2, 1, QStringLiteral("ASX Options"));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("ASX"));
    EXPECT_EQ(g->TextMatrix(3, 1), QStringLiteral("ASX"));
    EXPECT_EQ(g->TextMatrix(2, 3), QStringLiteral("-310.50"));
}

TEST(GridStorage, AGridRewrittenCellByCellSavesReadsBackAndExportsAsBefore)
{
    zvtest::TempDir dir;
    auto g = TradeGrid();
    g->SetTextMatrix(4, 3, QStringLiteral("12.25"), 12.2468);
    g->SetCell(cpForeColor, 2, 3, RGBColor(255, 0, 0));
    SaveAndExport(*g, dir, "before");

    // Every text made longer, emptied and put back, and a column moved away and back.
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const QString text = g->TextMatrix(r, c);
            const auto exact = g->ExactValue(r, c);
            g->SetTextMatrix(r, c, text + QStringLiteral(" and a good deal more"));
            g->SetTextMatrix(r, c, QString());
            if (exact)
                g->SetTextMatrix(r, c, text, *exact);
            else
                g->SetTextMatrix(r, c, text);
        }
    g->SetColPosition(0, 3);
    g->SetColPosition(3, 0);
    ExpectSavedAsBefore(*g, dir);

    // Read back into another grid, which saves the same file again.
    auto h = ShownGrid(2, 2);
    h->LoadGrid(dir.file("before.zsf"), fileAll);
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            EXPECT_EQ(h->TextMatrix(r, c), g->TextMatrix(r, c)) << r << "," << c;
    h->SaveGrid(dir.file("again.zsf"), fileAll);
    EXPECT_EQ(FileBytes(dir.file("again.zsf")), FileBytes(dir.file("before.zsf")));

    // Only the texts read from the file: the grid's own formats stay.
    auto k = TradeGrid();
    k->SetCell(cpBackColor, 3, 0, RGBColor(0, 255, 0));
    k->SetTextMatrix(3, 0, QStringLiteral("Flat"));
    k->LoadGrid(dir.file("before.zsf"), fileData);
    EXPECT_EQ(k->TextMatrix(3, 0), QStringLiteral("Long"));
    EXPECT_EQ(k->CellBackColor(3, 0), RGBColor(0, 255, 0));
}

namespace {

// Figures a cell may be given: fractions, -0 (its sign kept), a denormal, a date's serial, the extremes,
// whole numbers about 2^31 either side.
const double kFigures[] = {
    -310.496, 42.125, -0.0, 4.9e-324,     45291.0,       1e300,         -std::numeric_limits<double>::infinity(),
    0.1,      1250.0, -7.0, 2147483647.0, -2147483647.0, -2147483648.0, 21474.83647,
    1e-4};

// The figure as it was given, to the bit.
::testing::AssertionResult SameFigure(const std::optional<double> &got, double want)
{
    if (!got)
        return ::testing::AssertionFailure() << "no figure, " << want << " expected";
    if (std::memcmp(&*got, &want, sizeof want) != 0)
        return ::testing::AssertionFailure() << *got << " for " << want;
    return ::testing::AssertionSuccess();
}

// Each cell of the trade grid's figure column given its text's figure, a little off, as the trade view
// gives them.
double TradeFigure(int row)
{
    return 1000.0 + row + 0.001;
}

std::unique_ptr<Grid> FiguredGrid()
{
    auto g = TradeGrid();
    for (int r = 1; r <= kRows; ++r)
        g->SetTextMatrix(r, 3, QString::fromLatin1(kTrades[r - 1][3]), TradeFigure(r));
    return g;
}

} // namespace

TEST(GridStorage, AFigureWithoutATextIsNoTextToAnyReader)
{
    zvtest::TempDir dir;
    auto g = TradeGrid();
    g->SetColFormat(2, QStringLiteral("#,##0.00"));
    g->SetTextMatrix(3, 2, QString());
    g->SaveGrid(dir.file("plain.zsf"), fileAll);
    // Given to a cell emptied in a row of texts and to one of a row never written.
    g->SetRows(kRows + 2);
    for (const int row : {3, kRows + 1}) {
        g->SetCell(cpValue, row, 2, 7.5);
        EXPECT_TRUE(SameFigure(g->ExactValue(row, 2), 7.5)) << row;
        EXPECT_EQ(g->Cell(cpValue, row, 2).toDouble(), 7.5) << row;
        EXPECT_EQ(g->TextMatrix(row, 2), QString()) << row;
        EXPECT_EQ(g->Cell(cpText, row, 2).toString(), QString()) << row;
        EXPECT_EQ(g->TextDisplay(row, 2), QString()) << row;
    }
    g->SetRows(kRows + 1);
    EXPECT_EQ(g->TextMatrix(3, 1), QStringLiteral("NYSE"));
    EXPECT_EQ(g->TextMatrix(3, 3), QStringLiteral("99.95"));
    // The file keeps no figure, and writes no cell that has no text.
    g->SaveGrid(dir.file("figured.zsf"), fileAll);
    EXPECT_EQ(FileBytes(dir.file("figured.zsf")), FileBytes(dir.file("plain.zsf")));

    // Sorted on the column, the cell sorts with the empty ones, before any number; its figure goes along.
    g->Select(1, 2, 1, 2);
    g->SetSort(sortNumericDescending);
    EXPECT_EQ(g->TextMatrix(kRows, 1), QStringLiteral("NYSE"));
    EXPECT_EQ(g->TextMatrix(kRows, 3), QStringLiteral("99.95"));
    EXPECT_TRUE(SameFigure(g->ExactValue(kRows, 2), 7.5));

    // A text given: the plain write drops the figure, the write with a figure keeps the one it gives.
    g->SetTextMatrix(kRows, 2, QStringLiteral("Open"));
    EXPECT_FALSE(g->ExactValue(kRows, 2).has_value());
    g->SetCell(cpValue, kRows, 2, 7.5);
    g->SetTextMatrix(kRows, 2, QStringLiteral("7.50"), 7.499);
    EXPECT_TRUE(SameFigure(g->ExactValue(kRows, 2), 7.499));
    EXPECT_EQ(g->TextMatrix(kRows, 2), QStringLiteral("7.50"));
    // An empty text with a figure is a figure without a text; a figure taken away from it leaves nothing.
    g->SetTextMatrix(kRows, 2, QString(), 3.25);
    EXPECT_TRUE(SameFigure(g->ExactValue(kRows, 2), 3.25));
    EXPECT_EQ(g->TextMatrix(kRows, 2), QString());
    g->SetCell(cpValue, kRows, 2, QStringLiteral("no figure"));
    EXPECT_FALSE(g->ExactValue(kRows, 2).has_value());
    EXPECT_EQ(g->Cell(cpValue, kRows, 2).toDouble(), 0.0);
}

TEST(GridStorage, AFigureGivenAfterItsTextLeavesTheRowsOtherCellsAsTheyWere)
{
    for (const double figure : kFigures)
        for (int col = 0; col < kCols; ++col) {
            auto g = FiguredGrid();
            // The text first, then its figure: the entry needs room it did not have.
            g->SetCell(cpValue, 2, col, figure);
            for (int c = 0; c < kCols; ++c) {
                EXPECT_EQ(g->TextMatrix(2, c), QString::fromLatin1(kTrades[1][c])) << figure << " " << col << "," << c;
                if (c == col) {
                    EXPECT_TRUE(SameFigure(g->ExactValue(2, c), figure)) << col;
                } else if (c == 3) {
                    EXPECT_TRUE(SameFigure(g->ExactValue(2, c), TradeFigure(2))) << col;
                } else {
                    EXPECT_FALSE(g->ExactValue(2, c).has_value()) << col << "," << c;
                }
            }
            // Changed in its room, then taken away: the text stays, and so does the neighbour's figure.
            g->SetCell(cpValue, 2, col, -2.5);
            EXPECT_TRUE(SameFigure(g->ExactValue(2, col), -2.5));
            g->SetCell(cpValue, 2, col, QVariant());
            EXPECT_FALSE(g->ExactValue(2, col).has_value());
            for (int c = 0; c < kCols; ++c)
                EXPECT_EQ(g->TextMatrix(2, c), QString::fromLatin1(kTrades[1][c])) << figure << " " << col << "," << c;
            if (col != 3) {
                EXPECT_TRUE(SameFigure(g->ExactValue(2, 3), TradeFigure(2))) << col;
            }
            EXPECT_TRUE(SameFigure(g->ExactValue(1, 3), TradeFigure(1))) << col;
        }
}

TEST(GridStorage, FiguresSurviveTheirRowsPackingAgainAndItsCellsComingAndGoing)
{
    constexpr int cols = 6;
    auto g = ShownGrid(2, cols);
    const auto textOf = [](int c, int n) {
        return c % 2 ? QString() : QString(n % 40, QChar(c == 2 ? u'\u20ac' : u'x'));
    };
    // Every figure rewritten with a longer or shorter text, one cell growing beside them, so the row's
    // block fills with unused room and is packed again and again.
    for (int n = 1; n <= 300; ++n) {
        g->SetTextMatrix(1, 0, QString(n, QLatin1Char('g')));
        for (int c = 1; c < cols; ++c) {
            const double figure = kFigures[std::size_t(n + c) % std::size(kFigures)];
            if (n % 3 == 0) {
                g->SetTextMatrix(1, c, textOf(c, n));
                g->SetCell(cpValue, 1, c, figure);
            } else {
                g->SetTextMatrix(1, c, textOf(c, n), figure);
            }
        }
    }
    for (int c = 1; c < cols; ++c) {
        EXPECT_EQ(g->TextMatrix(1, c), textOf(c, 300)) << c;
        EXPECT_TRUE(SameFigure(g->ExactValue(1, c), kFigures[std::size_t(300 + c) % std::size(kFigures)])) << c;
    }
    EXPECT_EQ(g->TextMatrix(1, 0), QString(300, QLatin1Char('g')));

    // Columns let go at the end and made again are empty; a column moved takes its figure with it.
    g->SetCols(3);
    g->SetCols(cols);
    for (int c = 3; c < cols; ++c) {
        EXPECT_EQ(g->TextMatrix(1, c), QString()) << c;
        EXPECT_FALSE(g->ExactValue(1, c).has_value()) << c;
    }
    g->SetColPosition(1, 4);
    EXPECT_TRUE(SameFigure(g->ExactValue(1, 4), kFigures[301 % std::size(kFigures)]));
    EXPECT_TRUE(SameFigure(g->ExactValue(1, 1), kFigures[302 % std::size(kFigures)]));
    EXPECT_EQ(g->TextMatrix(1, 1), textOf(2, 300));
    EXPECT_FALSE(g->ExactValue(1, 2).has_value());
}

TEST(GridStorage, FiguresGoWithTheirRowsWhenSortedTotalledAddedAndRemoved)
{
    auto g = FiguredGrid();
    // Each row's figure read back through its text, wherever the row has gone.
    const auto expectFigures = [&](const char *step) {
        for (int r = 1; r < g->Rows(); ++r) {
            if (g->IsSubtotal(r)) {
                EXPECT_FALSE(g->ExactValue(r, 3).has_value()) << step << " " << r;
                continue;
            }
            int trade = 0;
            while (trade < kRows && QString::fromLatin1(kTrades[trade][3]) != g->TextMatrix(r, 3))
                ++trade;
            ASSERT_LT(trade, kRows) << step << " " << r;
            EXPECT_TRUE(SameFigure(g->ExactValue(r, 3), TradeFigure(trade + 1))) << step << " " << r;
        }
    };
    // The exchanges too have figures, each its own: the groups are still of the texts alone.
    for (int r = 1; r <= kRows; ++r)
        g->SetCell(cpValue, r, 1, double(r));
    g->Select(1, 3, 1, 3);
    g->SetSort(sortNumericAscending);
    EXPECT_EQ(g->TextMatrix(1, 3), QStringLiteral("-310.50"));
    expectFigures("sorted on the figures");
    g->Select(1, 1, 1, 1);
    g->SetSort(sortStringAscending);
    g->Subtotal(stSum, 1, 3, QStringLiteral("#,##0.00"), kNoColor, kNoColor, -1, QString(), 1);
    ASSERT_EQ(g->Rows(), kRows + 4);
    expectFigures("totalled");
    // A row added among them, one removed above it, then the added one.
    g->AddItem(QStringLiteral("Long\tASX\t-\t5.00"), 2);
    g->SetCell(cpValue, 2, 3, 5.004);
    g->RemoveItem(1);
    EXPECT_TRUE(SameFigure(g->ExactValue(1, 3), 5.004));
    g->RemoveItem(1);
    g->Subtotal(stClear);
    ASSERT_EQ(g->Rows(), kRows);
    expectFigures("rows added and removed, totals cleared");
    // Rows added at the end hold no figure.
    g->SetRows(kRows + 3);
    for (int r = kRows; r < kRows + 3; ++r)
        EXPECT_FALSE(g->ExactValue(r, 3).has_value()) << r;
}

TEST(GridStorage, AGridOfFiguresRewrittenSavesAndExportsTheSameBytes)
{
    zvtest::TempDir dir;
    auto g = FiguredGrid();
    g->SetCell(cpValue, 2, 1, 99.0); // a figure beside a text that is none
    g->SetTextMatrix(4, 2, QString());
    g->SetCell(cpValue, 4, 2, 12.5); // and one without a text
    SaveAndExport(*g, dir, "before");

    // Every cell written again several ways, its figure put back each way.
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const QString text = g->TextMatrix(r, c);
            const auto exact = g->ExactValue(r, c);
            g->SetTextMatrix(r, c, text + QStringLiteral(" \u20ac and a good deal more"), 1.0);
            g->SetCell(cpValue, r, c, QVariant());
            g->SetTextMatrix(r, c, QString());
            g->SetTextMatrix(r, c, text);
            if (exact)
                g->SetCell(cpValue, r, c, *exact);
        }
    EXPECT_TRUE(SameFigure(g->ExactValue(4, 2), 12.5));
    ExpectSavedAsBefore(*g, dir);
    // The figures reach the export whole, not as their rounded texts.
    const QByteArray sheet = zvtest::ZipMember(dir.file("after.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains(QByteArray::number(TradeFigure(1), 'g', 17))) << sheet.constData();

    // Read back: the texts, no figures (the file keeps none), saved to the same bytes again.
    auto h = ShownGrid(2, 2);
    h->LoadGrid(dir.file("after.zsf"), fileAll);
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            EXPECT_EQ(h->TextMatrix(r, c), g->TextMatrix(r, c)) << r << "," << c;
            EXPECT_FALSE(h->ExactValue(r, c).has_value()) << r << "," << c;
        }
    h->SaveGrid(dir.file("again.zsf"), fileAll);
    EXPECT_EQ(FileBytes(dir.file("again.zsf")), FileBytes(dir.file("before.zsf")));
}

namespace {

// Texts of one byte a character and of two side by side: Latin-1 above 0x7f, the first character past it,
// a currency sign, CJK, a NUL inside a text.
const QString kMixed[] = {
    QStringLiteral("Long"),         QStringLiteral("Caf\u00e9 \u00ff"), QStringLiteral("\u20ac12.50"),
    QStringLiteral("\u6771\u4eac"), QStringLiteral("\u0100"),           QString::fromUtf16(u"x\u0000y", 3),
    QStringLiteral("ASX"),
};
constexpr int kMixedCols = int(std::size(kMixed));

std::unique_ptr<Grid> MixedGrid(int rows = 3)
{
    auto g = ShownGrid(rows, kMixedCols);
    g->SetFixedCols(0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kMixedCols; ++c)
            g->SetTextMatrix(r, c, kMixed[(r + c) % kMixedCols]);
    return g;
}

void ExpectMixedBut(const Grid &g, int row, int col, const QString &text, const char *name)
{
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < kMixedCols; ++c) {
            const QString expected = r == row && c == col ? text : kMixed[(r + c) % kMixedCols];
            ASSERT_EQ(g.TextMatrix(r, c), expected) << name << " at " << r << "," << c;
            ASSERT_EQ(g.Cell(cpText, r, c).toString(), expected) << name << " at " << r << "," << c;
        }
}

} // namespace

TEST(GridStorage, TextsOfOneAndTwoBytesACharacterReplaceEachOtherInARow)
{
    const auto repeat = [](int n, char16_t c) { return QString(n, QChar(c)); };
    struct Edit {
        const char *name;
        int col;
        QString text;
    };
    const Edit edits[] = {
        {"Latin-1 to wide of the same length", 5, QStringLiteral("A\u20acX")},
        {"wide to Latin-1 of the same length", 2, QStringLiteral("\u00e9\u00e9")},
        {"Latin-1 to wide in the same bytes", 6, QStringLiteral("\u20ac\u20ac")},
        {"Latin-1 to wide, longer", 6, QStringLiteral("\u20ac\u20ac\u20ac")},
        {"wide to U+00FF", 3, QStringLiteral("\u00ff")},
        {"the first wide character", 0, QStringLiteral("Caf\u00e9 \u0100")},
        // The euro and the narrow space are kept a byte each, in the bytes of Latin-1's control characters.
        {"money of a byte a character", 2, QStringLiteral("-1\u202f234,56 \u20ac")},
        {"a control character beside the euro", 2, QStringLiteral("\u0080\u20ac\u009f\u202f")},
        {"control characters alone", 3, QStringLiteral("\u0080\u009f")},
        {"emptied", 1, QString()},
        {"63 characters", 4, repeat(63, u'\u00e9')},
        {"64 characters", 4, repeat(64, u'a')},
        {"8,192 wide characters", 5, repeat(8192, u'\u4e00')},
        {"32,768 Latin-1 characters", 5, repeat(32768, u'\u00e9')},
        {"70,000 wide characters", 6, repeat(70000, u'\u20ac')},
    };
    for (const Edit &e : edits) {
        auto g = MixedGrid();
        g->SetTextMatrix(1, e.col, e.text);
        ExpectMixedBut(*g, 1, e.col, e.text, e.name);
    }

    // One cell through both kinds and every head size, up and down: the rest of its row keeps its texts.
    auto g = MixedGrid();
    QString last;
    for (const int n : {1, 63, 64, 70000, 8191, 8192, 0, 40, 32768, 2})
        for (const char16_t c : {u'z', u'\u00e9', u'\u20ac'}) {
            last = repeat(n, c);
            g->SetTextMatrix(1, 2, last);
            ASSERT_EQ(g->TextMatrix(1, 2), last) << n;
        }
    ExpectMixedBut(*g, 1, 2, last, "after many");

    // Many replacements growing one cell after another make the row pack its texts again and again.
    for (int n = 1; n <= 200; ++n)
        for (int c = 0; c < kMixedCols; ++c)
            g->SetTextMatrix(2, c, n % 2 ? repeat(n, u'\u00e9') : repeat(n, u'\u6771'));
    for (int c = 0; c < kMixedCols; ++c)
        g->SetTextMatrix(2, c, kMixed[(2 + c) % kMixedCols]);
    ExpectMixedBut(*g, 1, 2, last, "after packing");

    // A row's texts in one step, over texts of the other kind.
    const std::vector<int> cols = {0, 3, 6};
    const std::vector<QString> texts = {QStringLiteral("\u4e00\u4e01"), QStringLiteral("Short"),
                                        QStringLiteral("\u00c9cole")};
    const std::vector<double> exact = {std::nan(""), std::nan(""), std::nan("")};
    g->SetRowTexts(0, cols, texts, exact);
    for (std::size_t i = 0; i < cols.size(); ++i)
        EXPECT_EQ(g->TextMatrix(0, cols[i]), texts[i]) << i;
    EXPECT_EQ(g->TextMatrix(0, 1), kMixed[1]);

    // What the grid shows: as stored, or formatted where the text reads as a number.
    g->SetColFormat(2, QStringLiteral("#,##0.00"));
    g->SetTextMatrix(1, 2, QStringLiteral("1234.5"));
    EXPECT_EQ(g->TextDisplay(1, 2), QStringLiteral("1,234.50"));
    g->SetTextMatrix(1, 2, QStringLiteral("\u20ac5"));
    EXPECT_EQ(g->TextDisplay(1, 2), QStringLiteral("\u20ac5"));
    EXPECT_EQ(g->TextDisplay(1, 3), kMixed[4]);
    EXPECT_EQ(g->TextDisplay(2, 3), kMixed[5]);
}

TEST(GridStorage, SortAndSubtotalsOverAColumnOfBothKinds)
{
    // Texts whose order differs by case, by Latin-1 letters above 0x7f and by wide ones that fold alike
    // (U+00B5 and U+03BC), and an empty one; each row tagged so its moves show.
    const QStringList texts = QStringLiteral("zulu,Apple,\u00e9t\u00e9,\u00b5m,\u20ac5,apple,Zulu,\u00c9t\u00e9,"
                                             "\u03bcm,\u00df,ss,\u00ff,\u0178,\u6771\u4eac,a,ab,B,\u00e0,,\u00c0x,"
                                             "\u0080,\u009f5,\u202f5,5\u2019,\u20ac,\u20aca")
                                  .split(QLatin1Char(','));
    const int n = int(texts.size());
    const auto fill = [&] {
        auto g = ShownGrid(n + 1, 2);
        g->SetFixedCols(0);
        for (int r = 0; r < n; ++r) {
            g->SetTextMatrix(r + 1, 0, texts[r]);
            g->SetTextMatrix(r + 1, 1, QString::number(r));
        }
        return g;
    };
    struct Order {
        int order;
        Qt::CaseSensitivity cs;
        bool descending;
    };
    for (const Order o :
         {Order{sortStringAscending, Qt::CaseSensitive, false}, Order{sortStringDescending, Qt::CaseSensitive, true},
          Order{sortStringNoCaseAscending, Qt::CaseInsensitive, false},
          Order{sortStringNoCaseDescending, Qt::CaseInsensitive, true}}) {
        std::vector<int> expected(texts.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const int cmp = texts[a].compare(texts[b], o.cs);
            return o.descending ? cmp > 0 : cmp < 0;
        });
        auto g = fill();
        g->Select(1, 0, 1, 0);
        g->SetSort(o.order);
        for (int r = 0; r < n; ++r) {
            EXPECT_EQ(g->TextMatrix(r + 1, 0), texts[expected[std::size_t(r)]]) << o.order << " row " << r;
            EXPECT_EQ(g->TextMatrix(r + 1, 1), QString::number(expected[std::size_t(r)])) << o.order << " row " << r;
        }
    }

    // Groups of both kinds, next to texts that differ from them in one character only.
    const char16_t *const rows[][2] = {
        {u"Z\u00fcrich", u"10.50"},    {u"Z\u00fcrich", u"1.25"}, {u"Zurich", u"100"},
        {u"\u6771\u4eac", u"2"},       {u"\u6771\u4eac", u"3"},   {u"\u6771\u4eac\u00e9", u"\u2014"},
        {u"\u6771\u4eac\u00e9", u"7"},
    };
    auto g = ShownGrid(int(std::size(rows)) + 1, 2);
    g->SetFixedCols(0);
    for (int r = 0; r < int(std::size(rows)); ++r)
        for (int c = 0; c < 2; ++c)
            g->SetTextMatrix(r + 1, c, QString::fromUtf16(rows[r][c]));
    g->Subtotal(stSum, 0, 1, QStringLiteral("#,##0.00"), kNoColor, kNoColor, -1, QString(), 0);
    const QString zu = QStringLiteral("Z\u00fcrich"), zo = QStringLiteral("Zurich"),
                  tk = QStringLiteral("\u6771\u4eac"), tke = QStringLiteral("\u6771\u4eac\u00e9");
    const QStringList column0 = {zu, zu, zu, zo, zo, tk, tk, tk, tke, tke, tke};
    const QStringList column1 = {"10.50", "1.25", "11.75", "100", "100.00", "2", "3", "5.00", "\u2014", "7", "7.00"};
    ASSERT_EQ(g->Rows(), 1 + int(column0.size()));
    for (int r = 0; r < int(column0.size()); ++r) {
        EXPECT_EQ(g->TextMatrix(r + 1, 0), column0[r]) << r;
        EXPECT_EQ(g->TextMatrix(r + 1, 1), column1[r]) << r;
    }
}

TEST(GridStorage, AGridOfBothKindsSavesReadsBackAndExportsAsBefore)
{
    zvtest::TempDir dir;
    auto g = MixedGrid(4);
    SaveAndExport(*g, dir, "before");

    // Every text replaced by one of the other kind, then by its own again.
    for (int r = 0; r < g->Rows(); ++r)
        for (int c = 0; c < kMixedCols; ++c) {
            const QString text = g->TextMatrix(r, c);
            g->SetTextMatrix(r, c, text + QStringLiteral("\u20ac and more"));
            g->SetTextMatrix(r, c, QString(text.size(), QLatin1Char('q')));
            g->SetTextMatrix(r, c, text);
        }
    ExpectSavedAsBefore(*g, dir);
    const QString shared = QString::fromUtf8(zvtest::ZipMember(dir.file("after.xlsx"), "xl/sharedStrings.xml"));
    for (const QString &text : {kMixed[1], kMixed[2], kMixed[3], kMixed[4]})
        EXPECT_TRUE(shared.contains(text)) << text.toStdString();

    // Read back, every text as it was written, and saved to the same file again.
    auto h = ShownGrid(2, 2);
    h->LoadGrid(dir.file("before.zsf"), fileAll);
    ExpectMixedBut(*h, -1, -1, QString(), "read back");
    h->SaveGrid(dir.file("again.zsf"), fileAll);
    EXPECT_EQ(FileBytes(dir.file("again.zsf")), FileBytes(dir.file("before.zsf")));

    // Only the texts, into a grid of other texts; and only the formats, the grid's own texts kept.
    auto k = ShownGrid(4, kMixedCols);
    for (int c = 0; c < kMixedCols; ++c)
        k->SetTextMatrix(2, c, QStringLiteral("\u4e00 old"));
    k->LoadGrid(dir.file("before.zsf"), fileData);
    ExpectMixedBut(*k, -1, -1, QString(), "texts read");
    auto m = MixedGrid(4);
    m->SetTextMatrix(3, 3, QStringLiteral("\u4e00 kept"));
    m->LoadGrid(dir.file("before.zsf"), fileFormat);
    ExpectMixedBut(*m, 3, 3, QStringLiteral("\u4e00 kept"), "formats read");
}

// A large build's rows lie together in a few blocks of memory. Each stays a row of its own: edited, grown,
// moved, sorted, totalled, let go in part or whole, built again in the memory let go.
TEST(GridStorage, ALargeBuildsRowsEachKeepTheirOwnTextsToTheLast)
{
    constexpr int rows = 10000, cols = 5; // 50,000 cells: a build large enough to be packed
    const auto textOf = [](int build, int r, int c) { return QStringLiteral("b%1 r%2 c%3").arg(build).arg(r).arg(c); };
    auto g = ShownGrid(1, cols);
    g->SetFixedCols(0);
    const auto build = [&](int n) {
        g->SetRedraw(redrawNone);
        g->SetRows(1);
        g->SetRows(rows + 1);
        std::vector<int> at(cols);
        std::iota(at.begin(), at.end(), 0);
        std::vector<QString> texts(cols);
        const std::vector<double> exact(cols, std::nan(""));
        for (int r = 1; r <= rows; ++r) {
            for (int c = 0; c < cols; ++c)
                texts[std::size_t(c)] = textOf(n, r, c);
            // A row in one step, or a cell at a time, the row's room growing as it goes.
            if (n % 2)
                g->SetRowTexts(r, at, texts, exact);
            else
                for (int c = 0; c < cols; ++c)
                    g->SetTextMatrix(r, c, texts[std::size_t(c)]);
        }
        g->SetCell(cpValue, 7, 2, 7.25);
        g->SetRedraw(redrawBuffered);
    };
    build(1);
    EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("b1 r1 c0"));
    EXPECT_EQ(g->TextMatrix(rows, cols - 1), QStringLiteral("b1 r10000 c4"));
    EXPECT_DOUBLE_EQ(g->ExactValue(7, 2).value_or(0), 7.25);

    // A text grown past its row's room, and a row emptied, leave their neighbours as they were.
    const QString longer(300, QLatin1Char('a'));
    g->SetTextMatrix(2, 1, longer);
    for (int c = 0; c < cols; ++c)
        g->SetTextMatrix(3, c, QString());
    EXPECT_EQ(g->TextMatrix(2, 1), longer);
    EXPECT_EQ(g->TextMatrix(2, 2), QStringLiteral("b1 r2 c2"));
    EXPECT_EQ(g->TextMatrix(3, 4), QString());
    EXPECT_EQ(g->TextMatrix(4, 1), QStringLiteral("b1 r4 c1"));

    // A column moved to the front, the rows sorted last to first on the old second column: "b1 r9999 c1"
    // first, then "b1 r9998 c1"; the long "aaa..." below every "b1 ...", the emptied row last.
    g->SetColPosition(4, 0);
    EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("b1 r1 c4"));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("b1 r1 c0"));
    EXPECT_DOUBLE_EQ(g->ExactValue(7, 3).value_or(0), 7.25);
    g->Select(1, 2, rows, 2);
    g->SetSort(sortStringDescending);
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("b1 r9999 c1"));
    EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("b1 r9999 c4"));
    EXPECT_EQ(g->TextMatrix(2, 3), QStringLiteral("b1 r9998 c2"));
    EXPECT_EQ(g->TextMatrix(rows - 1, 2), longer);
    EXPECT_EQ(g->TextMatrix(rows - 1, 3), QStringLiteral("b1 r2 c2"));
    EXPECT_EQ(g->TextMatrix(rows, 0), QString());
    g->Subtotal(stCount, -1, 2, QString(), kNoColor, kNoColor, -1, QStringLiteral("All"), 1);
    ASSERT_EQ(g->Rows(), rows + 2);
    g->Subtotal(stClear);

    // Half the rows let go on a worker, the others still read.
    g->SetRows(rows / 2 + 1);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("b1 r9999 c1"));
    EXPECT_EQ(g->TextMatrix(2, 4), QStringLiteral("b1 r9998 c3"));

    // Built again, twice, each in the memory the last build let go.
    for (int n : {2, 3}) {
        build(n);
        QThreadPool::globalInstance()->waitForDone();
        for (int r : {1, 2, 3, 5000, rows})
            for (int c = 0; c < cols; ++c)
                EXPECT_EQ(g->TextMatrix(r, c), textOf(n, r, c)) << n << " " << r << " " << c;
    }
    g.reset();
    QThreadPool::globalInstance()->waitForDone();
}

// The columns whose texts hold a sign are found where the texts lie, of a byte a character or two, short
// or long, with a figure beside them or without a text at all.
TEST(GridStorage, TheColumnsHoldingACharacterAreFoundInEitherKindOfText)
{
    struct Case {
        const char16_t *text;
        double figure; // NaN: none
        bool holds; // a '-' or a '('
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {u"-310.50", -310.5, true},
        {u"1,250.00", 1250, false},
        {u"(12.00)", none, true},
        {u"-1.234,56\u00a0\u20ac", none, true}, // a byte a character, the euro among the extras
        {u"1\u202f234,56 \u20ac", none, false},
        {u"\u2212"
         u"5",
         none, false}, // the minus sign is no hyphen
        {u"\u65e5-", none, true}, // two bytes a character
        {u"\u65e5\u672c", none, false},
        {u"\u0100\u012d", none, false}, // two bytes whose low bytes are '-' and '\0' next to each other
        {u"", 7.5, false}, // a figure without a text
        {u"", none, false},
        {u"a text well over thirty-one characters long", none, true},
        {u"a text well over thirty one characters long", none, false},
    };
    const int cols = int(std::size(cases));
    auto g = ShownGrid(2, cols);
    for (int c = 0; c < cols; ++c)
        g->SetTextMatrix(1, c, QString::fromUtf16(cases[c].text), cases[c].figure);
    std::vector<int> expected;
    for (int c = 0; c < cols; ++c)
        if (cases[c].holds)
            expected.push_back(c);
    std::vector<int> found = {99}; // what was there before goes
    g->ColsHolding(1, "-(", found);
    EXPECT_EQ(found, expected);
    g->ColsHolding(1, "", found);
    EXPECT_TRUE(found.empty());
    EXPECT_THROW(g->ColsHolding(2, "-", found), zv::Error);
}
