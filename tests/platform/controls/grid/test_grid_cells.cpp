// Structure, cells, formats and columns of the grid.
#include "GridTestSupport.h"

#include "runtime/Error.h"
#include "runtime/Regional.h"

#include <QEventLoop>
#include <QHeaderView>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace zv::controls;
using gridtest::ShownGrid;

TEST(GridStructure, RowsColsFixedAndAddRemove)
{
    auto g = ShownGrid(1, 3);
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->FixedCols(), 1);
    g->AddItem("7\tABC\tfirst");
    g->AddItem("8\tXYZ"); // fewer fields than columns
    g->AddItem("6\tDEF\tx\textra field dropped", 1);
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->TextMatrix(1, 1), "DEF");
    EXPECT_EQ(g->TextMatrix(2, 2), "first");
    EXPECT_EQ(g->TextMatrix(3, 2), "");
    EXPECT_EQ(g->View()->model()->rowCount(), 3);
    g->RemoveItem(1);
    EXPECT_EQ(g->TextMatrix(1, 1), "ABC");
    EXPECT_EQ(g->View()->model()->rowCount(), 2);

    g->SetRows(1); // cut to the header row
    EXPECT_EQ(g->View()->model()->rowCount(), 0);
    g->SetRows(3);
    EXPECT_EQ(g->TextMatrix(2, 1), ""); // rows come back empty

    try {
        g->TextMatrix(3, 0);
        FAIL() << "row 3 of 3 read";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), zv::err::SubscriptRange);
    }
}

// Rows added while the grid is shown can be scrolled to at once, before the view has laid them out.
TEST(GridStructure, TopRowRightAfterRowsAreAdded)
{
    auto g = ShownGrid(1, 3);
    for (int r = 0; r < 200; ++r)
        g->AddItem(QStringLiteral("\t%1").arg(r));
    g->SetTopRow(120);
    EXPECT_EQ(g->TopRow(), 120);
}

TEST(GridStructure, ColsZeroWipesColumnSettings)
{
    auto g = ShownGrid(2, 3);
    g->SetColKey(2, "22");
    g->SetColHidden(1, true);
    g->SetColDataType(2, dtDate);
    g->SetColWidth(2, 3000);
    g->SetColComboList(2, "a|b");
    g->SetCols(0);
    g->SetCols(3);
    EXPECT_EQ(g->ColKey(2), "");
    EXPECT_FALSE(g->ColHidden(1));
    EXPECT_EQ(g->ColDataType(2), dtEmpty);
    EXPECT_EQ(g->ColComboList(2), "");
    EXPECT_NE(g->ColWidth(2), 3000);
}

TEST(GridStructure, ClearEmptiesTextsAndFormatsWhereAsked)
{
    auto g = ShownGrid(3, 3);
    g->SetTextMatrix(0, 1, "Head");
    g->SetTextMatrix(1, 1, "a");
    g->SetCell(cpFontBold, 0, 1, true);
    g->SetCell(cpBackColor, 1, 1, RGBColor(255, 0, 0));
    g->Clear(clearScrollable, clearText);
    EXPECT_EQ(g->TextMatrix(0, 1), "Head");
    EXPECT_EQ(g->TextMatrix(1, 1), "");
    EXPECT_EQ(g->CellBackColor(1, 1), RGBColor(255, 0, 0));
    g->Clear();
    EXPECT_EQ(g->TextMatrix(0, 1), "");
    EXPECT_FALSE(g->Cell(cpFontBold, 0, 1).toBool());
    EXPECT_EQ(g->CellBackColor(1, 1), kNoColor);
}

TEST(GridCells, SettingsOnACellOrARangeReadBackAsSet)
{
    auto g = ShownGrid(4, 4);
    g->SetCell(cpBackColor, 1, 1, 3, 3, RGBColor(252, 255, 225));
    g->SetCell(cpForeColor, 2, 2, 0x80000008L); // a system colour keeps its number
    g->SetCell(cpFontBold, 1, 1, 1, 3, true);
    g->SetCell(cpFontUnderline, 2, 1, true);
    g->SetCell(cpFontStrikethru, 3, 1, true);
    g->SetCell(cpFontSize, 0, 1, 8.0);
    g->SetCell(cpAlignment, 0, 1, 0, 3, alignCenterCenter);
    g->SetCell(cpCustomFormat, 3, 3, "##0.00#");

    EXPECT_EQ(g->Cell(cpBackColor, 3, 3).toLongLong(), RGBColor(252, 255, 225));
    EXPECT_EQ(g->Cell(cpForeColor, 2, 2).toLongLong(), 0x80000008L);
    EXPECT_EQ(g->Cell(cpBackColor, 0, 0).toLongLong(), FromQColor(g->CellBack(0, 0))); // not set: the grid's own
    EXPECT_TRUE(g->Cell(cpFontBold, 1, 3).toBool());
    EXPECT_FALSE(g->Cell(cpFontBold, 2, 3).toBool());
    EXPECT_TRUE(g->Cell(cpFontUnderline, 2, 1).toBool());
    EXPECT_TRUE(g->Cell(cpFontStrikethru, 3, 1).toBool());
    EXPECT_DOUBLE_EQ(g->Cell(cpFontSize, 0, 1).toDouble(), 8.0);
    EXPECT_EQ(g->Cell(cpAlignment, 0, 2).toInt(), alignCenterCenter);
    EXPECT_EQ(g->Cell(cpCustomFormat, 3, 3).toString(), "##0.00#");
    // The view draws what the grid holds.
    const QModelIndex idx = g->View()->model()->index(0, 0); // grid cell (1, 1)
    EXPECT_EQ(idx.data(Qt::BackgroundRole).value<QColor>(), QColor(252, 255, 225));
    EXPECT_TRUE(idx.data(Qt::FontRole).value<QFont>().bold());
}

// Scattered cells take one setting and keep their others; a text can carry its exact figure.
TEST(GridCells, ScatteredCellsAndTextsWithTheirFigures)
{
    auto g = ShownGrid(5, 4);
    g->SetCell(cpBackColor, 1, 1, 1, 3, RGBColor(0, 255, 0));
    g->SetCell(cpFontBold, 3, 2, true);
    g->SetCells(cpForeColor, {{1, 1}, {1, 3}, {3, 2}, {4, 0}}, QVariant(qlonglong(255)));
    for (const auto &[r, c] : {std::pair{1, 1}, {1, 3}, {3, 2}, {4, 0}})
        EXPECT_EQ(g->CellForeColor(r, c), 255) << r << " " << c;
    EXPECT_EQ(g->CellForeColor(1, 2), kNoColor);
    EXPECT_EQ(g->CellBackColor(1, 1), RGBColor(0, 255, 0));
    EXPECT_EQ(g->CellBackColor(1, 2), RGBColor(0, 255, 0));
    EXPECT_TRUE(g->Cell(cpFontBold, 3, 2).toBool());
    // Changing one of the cells later changes it alone.
    g->SetCell(cpForeColor, 1, 1, 0L);
    EXPECT_EQ(g->CellForeColor(1, 3), 255);
    EXPECT_THROW(g->SetCells(cpForeColor, {{1, 1}, {5, 0}}, QVariant(qlonglong(255))), zv::Error);
    EXPECT_THROW(g->SetCells(cpText, {{1, 1}}, QVariant(QStringLiteral("x"))), zv::Error);

    g->SetTextMatrix(2, 1, QStringLiteral("$1.23"), 1.23456);
    EXPECT_EQ(g->TextMatrix(2, 1), "$1.23");
    EXPECT_EQ(g->ExactValue(2, 1), std::optional<double>(1.23456));
    g->SetTextMatrix(2, 2, QStringLiteral("-"), std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(g->ExactValue(2, 2).has_value());
    g->SetTextMatrix(2, 1, QStringLiteral("$2.00"));
    EXPECT_FALSE(g->ExactValue(2, 1).has_value());
}

TEST(GridCells, PictureIsKnownByIdentity)
{
    auto g = ShownGrid(3, 3);
    QPixmap button(16, 16), note(16, 16);
    button.fill(Qt::red);
    note.fill(Qt::red);
    g->SetCell(cpPicture, 1, 1, button);
    g->SetCell(cpPictureAlignment, 1, 1, alignCenterCenter);
    EXPECT_TRUE(Grid::SamePicture(g->CellPicture(1, 1), button));
    EXPECT_FALSE(Grid::SamePicture(g->CellPicture(1, 1), note)); // same pixels, another picture
    EXPECT_TRUE(Grid::SamePicture(g->Cell(cpPicture, 1, 1).value<QPixmap>(), button));
    EXPECT_TRUE(g->CellPicture(2, 2).isNull());
    g->SetCell(cpPicture, 1, 1, QPixmap());
    EXPECT_TRUE(g->CellPicture(1, 1).isNull());
}

TEST(GridCells, FormatsApplyToNumbersAndDatesOnly)
{
    auto g = ShownGrid(4, 3);
    g->SetColFormat(1, "Currency");
    g->SetTextMatrix(1, 1, "1234.5");
    g->SetTextMatrix(2, 1, "n/a");
    g->SetColDataType(2, dtDate);
    g->SetColFormat(2, "yyyy/mm/dd");
    g->SetTextMatrix(1, 2, "15/03/2024");
    g->SetCell(cpCustomFormat, 3, 1, "0.00");
    g->SetTextMatrix(3, 1, "2");
    // A cell's own format shows a date in a column of other kinds; a text that is neither stays.
    g->SetCell(cpCustomFormat, 1, 0, 2, 0, "mmm dd yyyy");
    g->SetTextMatrix(1, 0, "22/01/2027");
    g->SetTextMatrix(2, 0, "soon");
    EXPECT_EQ(g->TextDisplay(1, 1), "$1,234.50");
    EXPECT_EQ(g->TextMatrix(1, 1), "1234.5"); // the text itself stays as written
    EXPECT_EQ(g->TextDisplay(2, 1), "n/a");
    EXPECT_EQ(g->TextDisplay(1, 2), "2024/03/15");
    EXPECT_EQ(g->TextDisplay(3, 1), "2.00"); // a cell's format wins over the column's
    EXPECT_EQ(g->TextDisplay(1, 0), "Jan 22 2027");
    EXPECT_EQ(g->TextMatrix(1, 0), "22/01/2027");
    EXPECT_EQ(g->TextDisplay(2, 0), "soon");
    EXPECT_DOUBLE_EQ(g->Cell(cpValue, 1, 1).toDouble(), 1234.5);
}

// A cell's own date picture shows a date text as that date in every locale, also where the text would
// read as a number grouped by points; a number picture still shows numbers.
TEST(GridCells, ADatePictureShowsItsDateInEveryLocale)
{
    const struct {
        const char *locale;
        const char *picture;
        const char *date; // 17 January 2027 as the locale writes it
        const char *two; // "2" under "0.00"
    } cases[] = {
        {"C", "dd/MM/yyyy", "17/01/2027", "2.00"},
        {"de_DE", "dd.MM.yyyy", "17.01.2027", "2,00"},
        {"de_CH", "dd.MM.yyyy", "17.01.2027", "2.00"},
        {"fr_FR", "dd/MM/yyyy", "17/01/2027", "2,00"},
    };
    for (const auto &c : cases) {
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        auto g = ShownGrid(3, 3);
        g->SetCell(cpCustomFormat, 1, 1, QString::fromLatin1(c.picture));
        g->SetTextMatrix(1, 1, c.date);
        g->SetCell(cpCustomFormat, 2, 1, "0.00");
        g->SetTextMatrix(2, 1, "2");
        EXPECT_EQ(g->TextDisplay(1, 1).toStdString(), c.date) << c.locale;
        EXPECT_EQ(g->TextDisplay(2, 1).toStdString(), c.two) << c.locale;
    }
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// Text stays readable on every fill the windows give their rows: a colour that clashes with its
// fill is drawn black or white instead, whichever stands out; the others are drawn as set.
TEST(GridCells, TextIsDrawnReadablyOnEveryRowColour)
{
    const long red = RGBColor(255, 0, 0), white = RGBColor(255, 255, 255), black = RGBColor(0, 0, 0);
    const struct {
        const char *row;
        long back, fore;
        long drawn; // the colour drawn
    } cases[] = {
        {"plain", kNoColor, red, red},
        {"stop-loss red", red, red, black},
        {"stop-loss red, white text", red, white, white},
        {"pink highlight", RGBColor(255, 128, 128), red, black},
        {"dark red highlight", RGBColor(150, 0, 0), red, white},
        {"profit green", RGBColor(0, 255, 0), red, red},
        {"trailing yellow", RGBColor(255, 255, 0), red, red},
        {"yellow, white text", RGBColor(255, 255, 0), white, black},
        {"total", 14811132, red, red},
        {"strategy", 12640511, red, red},
        {"group grey", 12632256, red, red},
        {"status blue, white text", RGBColor(0, 0, 255), white, white},
        {"black, default text", black, kNoColor, white},
        {"black, black text", black, black, white},
    };
    const int n = int(std::size(cases));
    auto g = ShownGrid(n + 1, 2);
    for (int i = 0; i < n; ++i) {
        g->SetTextMatrix(i + 1, 1, "-$12.50");
        if (cases[i].back != kNoColor)
            g->SetCell(cpBackColor, i + 1, 1, cases[i].back);
        if (cases[i].fore != kNoColor)
            g->SetCell(cpForeColor, i + 1, 1, cases[i].fore);
    }
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].row);
        EXPECT_EQ(g->CellFore(i + 1, 1), ToQColor(cases[i].drawn)); // the printout and the fixed cells
        const QModelIndex index = g->View()->model()->index(i, 0);
        EXPECT_EQ(g->View()->model()->data(index, Qt::ForegroundRole).value<QColor>(), ToQColor(cases[i].drawn));
        EXPECT_EQ(g->CellForeColor(i + 1, 1), cases[i].fore); // the setting itself stays as set
    }
}

TEST(GridCells, CurrentCellSelectionAndRectangle)
{
    auto g = ShownGrid(10, 5);
    g->SetRowHeight(0, 800);
    g->Select(2, 3);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->View()->currentIndex().row(), 1);
    EXPECT_EQ(g->View()->currentIndex().column(), 2);
    g->Select(0, 2, 0, 2); // a header cell may be current
    EXPECT_EQ(g->Row(), 0);
    EXPECT_EQ(g->ColSel(), 2);
    g->Select(1, 1);
    EXPECT_EQ(g->CellTop(), PixelsToTwips(TwipsToPixels(800) + g->View()->frameWidth()));
    EXPECT_EQ(g->CellHeight(), g->RowHeight(1));
    EXPECT_EQ(g->CellWidth(), g->ColWidth(1));
    // Another cell's rectangle reads without that cell becoming current.
    const int left = g->CellLeft(), top = g->CellTop();
    g->Select(2, 3);
    EXPECT_EQ(g->Cell(cpLeft, 1, 1).toInt(), left);
    EXPECT_EQ(g->Cell(cpTop, 1, 1).toInt(), top);
    EXPECT_EQ(g->Cell(cpWidth, 1, 1).toInt(), g->ColWidth(1));
    EXPECT_EQ(g->Cell(cpHeight, 1, 1).toInt(), g->RowHeight(1));
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->Col(), 3);
}

TEST(GridColumns, KeyFollowsAColumnDraggedByItsHeader)
{
    auto g = ShownGrid(3, 5);
    g->SetExplorerBar(ebMove);
    for (int c = 0; c < 5; ++c) {
        g->SetColKey(c, QString::number(c));
        g->SetTextMatrix(0, c, QString("Head %1").arg(c));
        g->SetTextMatrix(1, c, QString("v%1").arg(c));
    }
    g->SetColWidth(1, 2000);
    int before = -1, after = -1;
    QObject::connect(g.get(), &Grid::BeforeMoveColumn, [&](int col, int &) { before = col; });
    QObject::connect(g.get(), &Grid::AfterMoveColumn, [&](int col, int &) { after = col; });
    // The user drags "Head 1" (model section 0) to the far right.
    g->View()->horizontalHeader()->moveSection(0, 3);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 4);
    EXPECT_EQ(g->ColKey(4), "1");
    EXPECT_EQ(g->TextMatrix(0, 4), "Head 1");
    EXPECT_EQ(g->TextMatrix(1, 4), "v1");
    EXPECT_EQ(g->ColWidth(4), 2000);
    EXPECT_EQ(g->ColIndex("1"), 4);
    EXPECT_EQ(g->ColKey(1), "2");
    EXPECT_EQ(g->ColIndex("99"), -1);
    // The header shows columns in grid order again: visual and logical agree.
    EXPECT_EQ(g->View()->horizontalHeader()->visualIndex(3), 3);
}

TEST(GridColumns, HiddenRowsAndColumnsLeaveTheView)
{
    auto g = ShownGrid(20, 6);
    g->SetColHidden(2, true);
    g->SetRowHidden(5, true);
    EXPECT_TRUE(g->View()->isColumnHidden(1));
    EXPECT_TRUE(g->View()->isRowHidden(4));
    g->SetColHidden(0, true); // the fixed column hidden: no left header
    EXPECT_FALSE(g->View()->verticalHeader()->isVisible());
    g->SetRedraw(redrawNone);
    g->SetRows(1);
    g->SetRows(30);
    g->SetRowHidden(7, true);
    g->SetRedraw(redrawBuffered); // the view catches up with everything at once
    EXPECT_TRUE(g->View()->isRowHidden(6));
    EXPECT_FALSE(g->View()->isRowHidden(4));
    EXPECT_TRUE(g->View()->isColumnHidden(1));
    EXPECT_EQ(g->View()->model()->rowCount(), 29);
}

TEST(GridColumns, MergedRowsShowAsOneCell)
{
    auto g = ShownGrid(4, 3);
    g->SetFixedRows(0);
    g->SetFixedCols(0);
    g->SetTextMatrix(0, 0, "Title");
    g->SetTextMatrix(0, 1, "Title");
    g->SetTextMatrix(1, 0, "a");
    g->SetTextMatrix(1, 1, "a");
    g->SetMergeCells(mergeRestrictRows);
    g->SetMergeRow(0, true);
    QApplication::processEvents();
    EXPECT_EQ(g->View()->columnSpan(0, 0), 2);
    EXPECT_EQ(g->View()->columnSpan(1, 0), 1); // row 1 is not flagged
}

TEST(GridRelease, AHeldReleaseGoesOnWhenLetGoOrAtItsLimit)
{
    using zv::controls::detail::ReleaseGate;
    ReleaseGate gate;
    gate.Pass(); // not held: straight through

    // Let go from another thread: the worker, which would wait an hour, goes on.
    gate.Hold();
    std::thread worker([&] { gate.Pass(std::chrono::hours(1)); });
    gate.Go();
    worker.join();

    // Never let go: it goes on at its limit, and is not held after.
    gate.Hold();
    std::thread late([&] { gate.Pass(std::chrono::milliseconds(10)); });
    late.join();
    gate.Pass(std::chrono::hours(1));
}

TEST(GridRelease, ASmallBuildAfterALargeOneKeepsItsRowsAndTheGridMayGoMeanwhile)
{
    auto g = ShownGrid(1, 20);
    g->SetRows(30001);
    for (int r = 1; r < g->Rows(); ++r)
        for (int c = 1; c < 20; ++c)
            g->SetTextMatrix(r, c, QStringLiteral("lot %1").arg(r));
    // A rebuild: the old rows go to a worker, the small list written meanwhile holds it back.
    g->SetRedraw(redrawNone);
    g->SetRows(1);
    g->SetRows(11);
    for (int r = 1; r < 11; ++r)
        g->SetTextMatrix(r, 1, QStringLiteral("dividend %1").arg(r));
    g->SetRedraw(redrawBuffered);
    EXPECT_EQ(g->TextMatrix(10, 1), "dividend 10");
    EXPECT_EQ(g->TextMatrix(10, 2), "");
    // The grid goes before the window idles; the idle after it finds nothing of it.
    g.reset();
    QEventLoop idle;
    QTimer::singleShot(10, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
}
