// How the grid keeps its texts: repeated down the columns and side by side in a row, changed one cell at a
// time, sorted, totalled, saved, read back and exported.
#include "GridTestSupport.h"

#include "TempDir.h"
#include "ZipMember.h"

#include <QFile>
#include <QPixmap>
#include <gtest/gtest.h>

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
    g->SaveGrid(dir.file("before.zsf"), fileAll);
    g->SaveGrid(dir.file("before.xlsx"), fileExcel, true);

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
    g->SaveGrid(dir.file("after.zsf"), fileAll);
    g->SaveGrid(dir.file("after.xlsx"), fileExcel, true);
    EXPECT_EQ(FileBytes(dir.file("after.zsf")), FileBytes(dir.file("before.zsf")));
    for (const char *member : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"})
        EXPECT_EQ(zvtest::ZipMember(dir.file("after.xlsx"), member), zvtest::ZipMember(dir.file("before.xlsx"), member))
            << member;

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
