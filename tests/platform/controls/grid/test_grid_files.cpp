// Grid files, spreadsheet export and printing.
#include "ErrorOf.h"
#include "GridTestSupport.h"
#include "Mutator.h"
#include "PdfText.h"

#include "TempDir.h"
#include "Workbook.h"
#include "ZipMember.h"
#include "runtime/Error.h"
#include "runtime/Regional.h"
#include "runtime/Value.h"
#include "ui/TestBackend.h"

#include <QBuffer>
#include <QFile>
#include <QFontInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

using namespace zv::controls;
using gridtest::ShownGrid;

namespace {

using zvtest::ErrorOf;
using zvtest::ZipMember;

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

std::unique_ptr<Grid> LayoutGrid()
{
    auto g = ShownGrid(4, 5);
    g->SetWordWrap(true);
    g->SetExplorerBar(ebMove);
    g->SetSelectionMode(selByRow);
    g->SetRowHeight(0, 800);
    for (int c = 0; c < 5; ++c) {
        g->SetColKey(c, QString::number(c * 10));
        g->SetTextMatrix(0, c, QString("Caption %1").arg(c));
    }
    g->SetColHidden(0, true);
    g->SetColWidth(2, 2500);
    g->SetColDataType(3, dtDate);
    g->SetColDataType(4, dtBoolean);
    g->SetColAlignment(2, alignLeftCenter);
    g->SetColFormat(1, "Currency");
    g->SetColComboList(2, "LAST|OPEN|HIGH|LOW");
    g->SetCell(cpFontSize, 0, 1, 0, 4, 8.0);
    g->SetCell(cpAlignment, 0, 1, 0, 4, alignCenterCenter);
    g->SetCell(cpFontBold, 0, 3, true);
    g->SetTextMatrix(1, 2, "tab\there, line\nbreak and back\\slash");
    g->SetTextMatrix(2, 1, "-$1,234.56");
    g->SetCell(cpBackColor, 2, 1, RGBColor(255, 0, 0));
    QPixmap pm(8, 8);
    pm.fill(Qt::blue);
    g->SetCell(cpPicture, 3, 2, pm);
    g->SetMergeRow(3, true);
    return g;
}

} // namespace

TEST(GridFile, SaveAndLoadBringBackLayoutFormatsAndCells)
{
    zvtest::TempDir dir;
    auto g = LayoutGrid();
    g->SetColPosition(1, 4); // moved columns come back in their new order
    g->SaveGrid(dir.file("Trade.zsf"), fileAll);

    auto h = ShownGrid(2, 2);
    h->LoadGrid(dir.file("Trade.zsf"), fileAll);
    ASSERT_EQ(h->Rows(), 4);
    ASSERT_EQ(h->Cols(), 5);
    EXPECT_EQ(h->FixedRows(), 1);
    EXPECT_EQ(h->FixedCols(), 1);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(h->ColKey(c), g->ColKey(c)) << c;
        EXPECT_EQ(h->ColWidth(c), g->ColWidth(c)) << c;
        EXPECT_EQ(h->ColHidden(c), g->ColHidden(c)) << c;
        EXPECT_EQ(h->ColDataType(c), g->ColDataType(c)) << c;
        EXPECT_EQ(h->ColAlignment(c), g->ColAlignment(c)) << c;
        EXPECT_EQ(h->ColFormat(c), g->ColFormat(c)) << c;
        EXPECT_EQ(h->ColComboList(c), g->ColComboList(c)) << c;
        EXPECT_EQ(h->TextMatrix(0, c), g->TextMatrix(0, c)) << c;
        EXPECT_EQ(h->Cell(cpFontBold, 0, c).toBool(), g->Cell(cpFontBold, 0, c).toBool()) << c;
        EXPECT_DOUBLE_EQ(h->Cell(cpFontSize, 0, c).toDouble(), g->Cell(cpFontSize, 0, c).toDouble()) << c;
        EXPECT_EQ(h->Cell(cpAlignment, 0, c).toInt(), g->Cell(cpAlignment, 0, c).toInt()) << c;
    }
    EXPECT_EQ(h->ColKey(4), "10");
    EXPECT_EQ(h->RowHeight(0), 800);
    EXPECT_TRUE(h->WordWrap());
    EXPECT_EQ(h->ExplorerBar(), ebMove);
    EXPECT_EQ(h->SelectionMode(), selByRow);
    EXPECT_EQ(h->TextMatrix(1, 1), "tab\there, line\nbreak and back\\slash");
    EXPECT_EQ(h->TextMatrix(2, 4), "-$1,234.56");
    EXPECT_EQ(h->CellBackColor(2, 4), RGBColor(255, 0, 0));
    EXPECT_EQ(h->CellPicture(3, 1).toImage().pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_TRUE(h->MergeRow(3));

    // The layout alone keeps the loading grid's texts.
    h->SetTextMatrix(1, 1, "kept");
    h->LoadGrid(dir.file("Trade.zsf"), fileFormat);
    EXPECT_EQ(h->TextMatrix(1, 1), "kept");
}

TEST(GridFile, AnythingButAGridFileRaises321AndLeavesTheGridAlone)
{
    zvtest::TempDir dir;
    auto g = LayoutGrid();
    g->SaveGrid(dir.file("good.zsf"));
    QFile good(dir.file("good.zsf"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    const QByteArray truncated = bytes.left(bytes.indexOf("\nend\n") + 1);
    QByteArray badCell = bytes;
    badCell.replace("cell\t1\t2\t", "cell\t99\t2\t");
    QByteArray newer = bytes;
    newer.replace("ZSF\t1\n", "ZSF\t2\n");

    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"foreign", QByteArray("VSFlex\x01\x02\x03 binary layout")},
        {"empty", QByteArray()},
        {"text", QByteArray("Caption 1\tCaption 2\n")},
        {"truncated", truncated},
        {"cell outside the grid", badCell},
        {"newer version", newer},
    };
    auto h = ShownGrid(3, 3);
    h->SetTextMatrix(1, 1, "unchanged");
    for (const auto &[name, content] : cases) {
        WriteFile(dir.file("bad.zsf"), content);
        EXPECT_EQ(ErrorOf([&] { h->LoadGrid(dir.file("bad.zsf")); }), 321) << name;
        EXPECT_EQ(h->Cols(), 3) << name;
        EXPECT_EQ(h->TextMatrix(1, 1), "unchanged") << name;
    }
    EXPECT_EQ(ErrorOf([&] { h->LoadGrid(dir.file("missing.zsf")); }), zv::err::FileNotFound);
    EXPECT_EQ(ErrorOf([&] { g->SaveGrid(dir.file("no/such/folder/x.zsf")); }), zv::err::PathNotFound);
}

TEST(GridExport, XlsxHoldsTheShownCellsWithOrWithoutTheHeaders)
{
    zvtest::TempDir dir;
    auto g = LayoutGrid();
    g->SetTextMatrix(1, 1, "12.5");
    g->SetTextMatrix(3, 2, "Shares");
    g->SetTextMatrix(2, 4, "True");
    g->SaveGrid(dir.file("export.xls"), fileExcel, true);
    ASSERT_TRUE(QFile::exists(dir.file("export.xlsx"))); // the workbook gets its real ending
    EXPECT_FALSE(QFile::exists(dir.file("export.xls")));
    const QString strings = QString::fromUtf8(ZipMember(dir.file("export.xlsx"), "xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(ZipMember(dir.file("export.xlsx"), "xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(strings.contains("Caption 1"));
    EXPECT_FALSE(strings.contains("Caption 0")); // hidden column left out
    EXPECT_TRUE(strings.contains("Shares"));
    EXPECT_TRUE(sheet.contains("<v>12.5</v>"));
    EXPECT_TRUE(sheet.contains("<v>-1234.56</v>")); // a currency text becomes its amount
    EXPECT_TRUE(sheet.contains("t=\"b\"")); // the check box as a Boolean
    EXPECT_TRUE(sheet.contains("r=\"A1\""));

    g->SaveGrid(dir.file("body.xlsx"), fileExcel);
    const QString bodyStrings = QString::fromUtf8(ZipMember(dir.file("body.xlsx"), "xl/sharedStrings.xml"));
    EXPECT_FALSE(bodyStrings.contains("Caption 1"));
    EXPECT_TRUE(bodyStrings.contains("Shares"));
}

// A spreadsheet gets what the grid stands for: the whole figure behind a rounded text, a date as a
// date, each shown the grid's way by its number format; what reads as neither stays text.
TEST(GridExport, XlsxWritesWholeFiguresAndDatesWithTheShownFormat)
{
    const double june5 = zv::Date::FromYMD(2024, 6, 5).Serial();
    const struct {
        const char *text;
        bool date; // a date column
        std::optional<double> exact; // set through cpValue
        const char *type, *value, *format;
    } cases[] = {
        {"$39.64", false, 39.6396, "n", "39.6396", "\"$\"#,##0.00;-\"$\"#,##0.00"},
        {"39.64", false, 39.6396, "n", "39.6396", "0.00"},
        {"-$1,234.57", false, -1234.5678, "n", "-1234.5678", "\"$\"#,##0.00;-\"$\"#,##0.00"},
        {"1,250", false, std::nullopt, "n", "1250", "#,##0"},
        {"12.5%", false, std::nullopt, "n", "0.125", "0.0%"},
        {"-", false, 5.0, "s", "-", ""},
        {"05/06/2024", true, june5, "n", "45448", "dd/mm/yyyy"},
        {"2024-06-05", true, std::nullopt, "n", "45448", "yyyy-mm-dd"},
        {"05-Jun-2024", true, june5, "n", "45448", "dd-mmm-yyyy"},
        {"-", true, std::nullopt, "s", "-", ""},
        {"25/06/2024", true, std::nullopt, "n", "45468", "dd/mm/yyyy"},
        {"05/06/2024", true, std::nullopt, "s", "05/06/2024", ""}, // read from its text, day and month may swap
    };
    // Each in a column of its own: a column's figures share one format.
    const int n = int(std::size(cases));
    auto g = ShownGrid(3, n + 1);
    for (int i = 0; i < n; ++i) {
        const int col = i + 1;
        if (cases[i].date)
            g->SetColDataType(col, dtDate);
        g->SetTextMatrix(1, col, cases[i].text);
        if (cases[i].exact)
            g->SetCell(cpValue, 1, col, *cases[i].exact);
    }
    // A new text drops the figure it replaced.
    g->SetCell(cpValue, 2, 1, 7.25);
    g->SetTextMatrix(2, 1, "");
    EXPECT_FALSE(g->ExactValue(2, 1));
    EXPECT_DOUBLE_EQ(g->Cell(cpValue, 1, 1).toDouble(), 39.6396);

    zvtest::TempDir dir;
    g->SaveGrid(dir.file("figures.xlsx"), fileExcel);
    const auto sheet = zvtest::ReadSheet(dir.file("figures.xlsx"));
    for (int i = 0; i < n; ++i) {
        const QString ref = QString("%1%2").arg(QChar('A' + i)).arg(1);
        SCOPED_TRACE(cases[i].text);
        ASSERT_TRUE(sheet.count(ref)) << ref.toStdString();
        EXPECT_EQ(sheet.at(ref).type, cases[i].type);
        EXPECT_EQ(sheet.at(ref).value, cases[i].value);
        EXPECT_EQ(sheet.at(ref).format, cases[i].format);
    }
}

// The sheet's number format shows money in the regional form: the symbol where it stands, each sign as
// written; a spreadsheet's own format always uses "," and "." (it shows them in its user's symbols).
TEST(GridExport, XlsxCurrencyFormatFollowsTheRegionalForm)
{
    const struct {
        const char *locale, *positive, *negative, *format;
    } cases[] = {
        {"de_DE", "1.234,56 €", "-1.234,56 €", "#,##0.00 \"€\";-#,##0.00 \"€\""},
        {"en_GB", "£1,234.56", "-£1,234.56", "\"£\"#,##0.00;-\"£\"#,##0.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        auto g = ShownGrid(3, 2);
        g->SetTextMatrix(1, 1, QString::fromUtf8(c.positive));
        g->SetTextMatrix(2, 1, QString::fromUtf8(c.negative));
        zvtest::TempDir dir;
        g->SaveGrid(dir.file("money.xlsx"), fileExcel);
        const auto sheet = zvtest::ReadSheet(dir.file("money.xlsx"));
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
        ASSERT_TRUE(sheet.count("A1") && sheet.count("A2"));
        EXPECT_EQ(sheet.at("A1").value, "1234.56");
        EXPECT_EQ(sheet.at("A2").value, "-1234.56");
        EXPECT_EQ(sheet.at("A1").format, QString::fromUtf8(c.format));
        EXPECT_EQ(sheet.at("A2").format, QString::fromUtf8(c.format));
    }
}

// Amounts go out as the money type keeps them, to the ten-thousandth, without what a sum of doubles
// leaves over; a column's figures share one format that shows every digit any of them shows.
TEST(GridExport, XlsxWritesAmountsAsKeptAndOneFormatAColumn)
{
    const QString money = "\"$\"#,##0.00;-\"$\"#,##0.00";
    const struct {
        const char *amount;
        std::optional<double> exact;
        const char *percent;
        const char *kept, *percentKept; // as the sheet holds them
    } rows[] = {
        {"$8,720.20", 8720.2, "12.5%", "8720.2", "0.125"},
        {"$0.04", 0.04, "0%", "0.04", "0"},
        {"$79.2100", 0.01 + 79.2, "-3.25%", "79.21", "-0.0325"}, // 79.21000000000001
        {"$8,720.24", 8720.2 + 0.04, "7%", "8720.24", "0.07"}, // 8720.240000000002
        {"$0.00125", 0.00125, "", "0.00125", ""}, // a price below the ten-thousandth stays whole
    };
    const int n = int(std::size(rows));
    auto g = ShownGrid(n + 1, 3);
    for (int i = 0; i < n; ++i) {
        g->SetTextMatrix(i + 1, 1, rows[i].amount);
        if (rows[i].exact)
            g->SetCell(cpValue, i + 1, 1, *rows[i].exact);
        g->SetTextMatrix(i + 1, 2, rows[i].percent);
    }
    ASSERT_NE(*g->ExactValue(4, 1), 8720.24); // what the sums leave over
    ASSERT_NE(*g->ExactValue(3, 1), 79.21);

    zvtest::TempDir dir;
    g->SaveGrid(dir.file("amounts.xlsx"), fileExcel);
    const auto sheet = zvtest::ReadSheet(dir.file("amounts.xlsx"));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(rows[i].amount);
        const QString a = QString("A%1").arg(i + 1), b = QString("B%1").arg(i + 1);
        ASSERT_TRUE(sheet.count(a));
        // The writer prints 16 digits, so compared as the spreadsheet reads them back.
        EXPECT_EQ(sheet.at(a).value.toDouble(), QString(rows[i].kept).toDouble());
        EXPECT_EQ(QString::number(sheet.at(a).value.toDouble(), 'g', 15), rows[i].kept);
        EXPECT_EQ(sheet.at(a).format, QString(money).replace("0.00", "0.00000"));
        if (*rows[i].percent) {
            ASSERT_TRUE(sheet.count(b));
            EXPECT_EQ(sheet.at(b).value.toDouble(), QString(rows[i].percentKept).toDouble());
            EXPECT_EQ(sheet.at(b).format, "0.00%");
        }
    }
}

// A totalled column goes out as the grid shows it, so its total row is the sum of the cells above it
// in the sheet as on screen; a column no total row totals keeps its whole figures.
TEST(GridExport, XlsxTotalsAddUpTheFiguresShownAboveThem)
{
    auto g = ShownGrid(1, 3);
    // Four amounts of 0.125 each shown as $0.13, each beside a price of 1.23456 shown to four places.
    for (int r = 1; r <= 4; ++r) {
        g->AddItem("Lot\t$0.13\t1.2346");
        g->SetCell(cpValue, r, 1, 0.125);
        g->SetCell(cpValue, r, 2, 1.23456);
    }
    g->Subtotal(stSum, -1, 1, "currency");
    ASSERT_EQ(g->Rows(), 6);
    ASSERT_TRUE(g->IsSubtotal(5));
    EXPECT_EQ(g->TextMatrix(5, 1), "$0.52"); // 4 x 0.13, the figures shown

    zvtest::TempDir dir;
    g->SaveGrid(dir.file("totals.xlsx"), fileExcel);
    const auto sheet = zvtest::ReadSheet(dir.file("totals.xlsx"));
    double cells = 0;
    for (int row = 1; row <= 4; ++row) {
        const QString a = QString("A%1").arg(row), b = QString("B%1").arg(row);
        ASSERT_TRUE(sheet.count(a) && sheet.count(b));
        EXPECT_EQ(sheet.at(a).type, "n");
        EXPECT_EQ(sheet.at(a).value.toDouble(), 0.13);
        EXPECT_EQ(sheet.at(b).value.toDouble(), 1.23456);
        cells += sheet.at(a).value.toDouble();
    }
    ASSERT_TRUE(sheet.count("A5"));
    EXPECT_EQ(sheet.at("A5").type, "n");
    EXPECT_NEAR(sheet.at("A5").value.toDouble(), 0.52, 1e-9);
    EXPECT_NEAR(cells, 0.52, 1e-9); // and not 4 x 0.125 = 0.50
}

TEST(GridPrint, PdfHoldsEveryShownRowOverSeveralPages)
{
    zvtest::TempDir dir;
    auto g = ShownGrid(1, 4);
    for (int c = 0; c < 4; ++c)
        g->SetTextMatrix(0, c, QString("Head %1").arg(c));
    for (int r = 1; r <= 150; ++r)
        g->AddItem(QString("%1\tcode%1\t%2\tx").arg(r).arg(r * 1.5));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file("grid.pdf"));
    ASSERT_TRUE(g->PrintGrid(printer, "View Trades", 2, 400, 400));
    EXPECT_EQ(printer.docName(), "View Trades");
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QFile f(dir.file("grid.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    const int pages = int(QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page[^s]")));
    // 150 rows of about 20 pixels on landscape pages of about 700 pixels: several pages, not one.
    EXPECT_GE(pages, 4);
    EXPECT_LE(pages, 8);

    // The rows folded away by the outline are not printed.
    g->SetRedraw(redrawNone);
    g->Subtotal(stSum, -1, 2, "number");
    g->SetIsCollapsed(g->Rows() - 1, outlineCollapsed);
    g->SetRedraw(redrawBuffered);
    printer.setOutputFileName(dir.file("folded.pdf"));
    ASSERT_TRUE(g->PrintGrid(printer, "Folded"));
    QFile folded(dir.file("folded.pdf"));
    ASSERT_TRUE(folded.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(folded.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]")), 1);
}

// The printout keeps the screen's proportions: a pixel on screen is a 96th of an inch on paper, the
// letters as tall beside their columns as on screen, the first column at the left margin.
TEST(GridPrint, PdfShowsColumnsRowsAndLettersAtTheirScreenSize)
{
    zvtest::TempDir dir;
    auto g = ShownGrid(1, 4);
    for (int c = 0; c < 4; ++c) {
        g->SetColAlignment(c, alignLeftCenter);
        g->SetTextMatrix(0, c, QString("H%1").arg(c));
    }
    g->SetColWidth(1, 2400);
    g->SetCell(cpFontSize, 0, 0, 0, 3, 14.0); // a larger heading keeps its size too
    for (int r = 1; r <= 60; ++r)
        g->AddItem(QString("id%1\tcode%1\tname%1\tnote%1").arg(r));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file("grid.pdf"));
    ASSERT_TRUE(g->PrintGrid(printer, "View Trades", 2, 400, 400));

    const QList<zvtest::PdfPage> pages = zvtest::PdfPages(dir.file("grid.pdf"));
    ASSERT_GE(pages.size(), 2);
    const double pt = zvtest::PaperPoints(1);
    const double bodyPx = QFontInfo(g->CellFont(1, 1)).pixelSize();
    QStringList words;
    for (int r = 1; r <= 60; ++r)
        for (const char *word : {"id", "code", "name", "note"})
            words << QString::fromLatin1(word) + QString::number(r);
    EXPECT_EQ(zvtest::WordsNotPrintedAt(pages, words, zvtest::PaperPoints(bodyPx)), QStringList());
    EXPECT_EQ(zvtest::WordsNotPrintedAt(pages, {"H0", "H1", "H2", "H3"},
                                        zvtest::PaperPoints(QFontInfo(g->CellFont(0, 0)).pixelSize())),
              QStringList());

    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const zvtest::PdfPage &page = pages[p];
        EXPECT_GT(page.size.width(), page.size.height()); // landscape
        const zvtest::PdfWord *head0 = page.Find("H0");
        const zvtest::PdfWord *head1 = page.Find("H1");
        const zvtest::PdfWord *head2 = page.Find("H2");
        ASSERT_TRUE(head0 && head1 && head2); // the fixed row heads every page
        EXPECT_NEAR(head0->box.left(), 20.0 + 2 * pt, 1.5); // 400 twips of margin, then the cell's inset
        EXPECT_NEAR(head1->box.left() - head0->box.left(), TwipsToPixels(g->ColWidth(0)) * pt, 1.0);
        EXPECT_NEAR(head2->box.left() - head1->box.left(), 2400 / 15.0 * pt, 1.0);
        int rows = 0;
        const zvtest::PdfWord *prev = nullptr;
        for (const zvtest::PdfWord &w : page.words) {
            if (!w.text.startsWith("code"))
                continue;
            EXPECT_TRUE(QRectF(QPointF(), page.size).contains(w.box)) << w.text.toStdString();
            if (prev) {
                EXPECT_NEAR(w.box.top() - prev->box.top(), TwipsToPixels(g->RowHeight(1)) * pt, 0.5)
                    << w.text.toStdString();
            }
            prev = &w;
            ++rows;
        }
        // A landscape page of about 530 points holds some 30 rows of 15 points, not a few giant letters.
        EXPECT_GT(rows, 15);
    }
}

namespace {

// The words of a grid printed to a PDF at `path`, when it printed on one page; none otherwise.
std::optional<QStringList> OnePagePrinted(Grid &g, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (!g.PrintGrid(printer, "Printed"))
        return std::nullopt;
    const QList<zvtest::PdfPage> pages = zvtest::PdfPages(path);
    if (pages.size() != 1)
        return std::nullopt;
    QStringList words;
    for (const zvtest::PdfWord &w : pages[0].words)
        words << w.text;
    return words;
}

} // namespace

// A text longer than its cell is cut short on one line, as the view shows it, rather than wrapped
// into lines the row cannot hold; a tall row keeps its wrapped lines.
TEST(GridPrint, ATextTooLongForItsCellIsCutShortOnOneLine)
{
    zvtest::TempDir dir;
    auto g = ShownGrid(3, 2);
    g->SetWordWrap(true);
    g->SetRowHeight(0, 900);
    g->SetTextMatrix(0, 1, "Total Opening Value");
    g->SetTextMatrix(1, 1, "alpha beta gamma delta epsilon");
    const std::optional<QStringList> printed = OnePagePrinted(*g, dir.file("cut.pdf"));
    ASSERT_TRUE(printed);
    const QStringList &words = *printed;
    EXPECT_TRUE(words.contains("alpha")) << words.join(' ').toStdString();
    EXPECT_FALSE(words.contains("epsilon")) << words.join(' ').toStdString();
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](const QString &w) { return w.endsWith(QChar(0x2026)); }))
        << words.join(' ').toStdString();
    for (const char *word : {"Total", "Opening", "Value"})
        EXPECT_TRUE(words.contains(word)) << word;
}

// A total's caption too wide for its cell runs on over the empty cells after it, on paper and on
// screen; where the next cell holds a figure it is cut short in its own.
TEST(GridPrint, ATotalsCaptionRunsOnOverTheEmptyCellsAfterIt)
{
    zvtest::TempDir dir;
    for (const bool figureBeside : {false, true}) {
        SCOPED_TRACE(figureBeside ? "a figure beside" : "empty beside");
        auto g = ShownGrid(1, 4);
        g->SetFixedCols(0);
        g->SetColWidth(0, 600); // 40 pixels: room for "Strategy" alone
        g->SetColWidth(1, 1800);
        g->AddItem("A\t\t5\tx");
        g->AddItem("B\t\t7\tx");
        g->Subtotal(stSum, -1, 2, "number", kNoColor, 0, 0, "Strategy Total:");
        const int total = g->Rows() - 1;
        if (figureBeside)
            g->SetTextMatrix(total, 1, "12");
        ASSERT_TRUE(g->IsSubtotal(total));
        ASSERT_EQ(g->TextMatrix(total, 0), "Strategy Total:");
        ASSERT_EQ(g->TextMatrix(total, 1).isEmpty(), !figureBeside);

        const std::optional<QStringList> printed = OnePagePrinted(*g, dir.file("caption.pdf"));
        ASSERT_TRUE(printed);
        const QStringList &words = *printed;
        EXPECT_EQ(words.count("Total:"), figureBeside ? 0 : 1) << words.join(' ').toStdString();
        EXPECT_EQ(std::any_of(words.begin(), words.end(), [](const QString &w) { return w.contains(QChar(0x2026)); }),
                  figureBeside)
            << words.join(' ').toStdString();

        // On screen: the empty cell beside shows the caption's letters, over its own background.
        QTableView *view = g->View();
        QApplication::processEvents();
        const QRect beside = view->visualRect(view->model()->index(total - g->FixedRows(), 1 - g->FixedCols()));
        const QImage shot = view->viewport()->grab().toImage();
        const QRgb back = shot.pixel(beside.right() - 2, beside.center().y());
        int inked = 0;
        for (int x = beside.left(); x < beside.left() + 30; ++x)
            for (int y = beside.top() + 2; y < beside.bottom() - 1; ++y)
                inked += shot.pixel(x, y) != back;
        if (figureBeside)
            EXPECT_EQ(inked, 0); // its figure stands at the right
        else
            EXPECT_GT(inked, 10);
    }
}

TEST(GridPrint, TheDialogIsAskedThroughTheSeamAndCancelPrintsNothing)
{
    zv::ui::TestBackend answers;
    answers.Push(zv::ui::Reply::Cancel());
    auto g = ShownGrid(5, 3);
    EXPECT_FALSE(g->PrintGrid("Banking", true, 2, 400, 400));
    ASSERT_EQ(answers.Requests().size(), 1u);
    EXPECT_EQ(answers.Last().kind, zv::ui::RequestKind::Print);
}

namespace {

QByteArray SavedBytes(const Grid &g, const QString &path)
{
    g.SaveGrid(path, fileAll);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a saved layout, with one line replaced (or added before "end" when none starts so).
QByteArray WithLine(const QByteArray &file, const QByteArray &start, const QByteArray &line)
{
    QList<QByteArray> lines = file.split('\n');
    for (QByteArray &l : lines)
        if (l.startsWith(start)) {
            l = line;
            return lines.join('\n');
        }
    lines.insert(lines.indexOf("end"), line);
    return lines.join('\n');
}

QByteArray PngBase64(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

} // namespace

// A count is refused before the grid's storage is allocated: beyond the limits no saved layout reaches, or
// more columns than the file's column lines carry. Some of these once allocated gigabytes.
TEST(GridFile, CountsAreCheckedBeforeAnythingIsAllocated)
{
    zvtest::TempDir dir;
    QByteArray fiveCols;
    for (int c = 0; c < 5; ++c)
        fiveCols += "col\t" + QByteArray::number(c) + "\t\t-1\t0\t0\t10\t\t\t0\n";
    const QByteArray damageBelow = "cell\t0\t0\tx\t0\nbad\n";
    const std::vector<std::pair<const char *, QByteArray>> refused = {
        {"50,000,000 rows in 30 bytes", "ZSF\t1\ngrid\t50000000\t1\t0\t0\nend\n"},
        {"100,000 columns", "ZSF\t1\ngrid\t500\t100000\t0\t0\nend\n"},
        {"rows past the limit", "ZSF\t1\ngrid\t1048577\t1\t0\t0\nend\n"},
        {"columns past the limit", "ZSF\t1\ngrid\t1\t16385\t0\t0\nend\n"},
        {"cells past the limit", "ZSF\t1\ngrid\t1048576\t5\t0\t0\nend\n"},
        {"8,100,001 rows, damage further down", "ZSF\t1\ngrid\t8100001\t5\t1\t1\n" + fiveCols + damageBelow},
        {"damage after a large grid line", "ZSF\t1\ngrid\t800000\t5\t1\t1\n" + fiveCols + damageBelow + "end\n"},
        {"more columns than column lines", "ZSF\t1\ngrid\t2\t6\t0\t0\n" + fiveCols + "end\n"},
        {"a second grid line", "ZSF\t1\ngrid\t2\t2\t0\t0\ngrid\t800000\t5\t0\t0\nend\n"},
        {"a picture too large to decode", "ZSF\t1\ngrid\t1\t1\t0\t0\nfmt\t1\t-1\t-1\t-1\t-1\t-1\t-1\t-1\t-1\t0\t\t\t" +
                                              PngBase64(4097, 1) + "\ncell\t0\t0\t\t1\nend\n"},
    };
    auto h = ShownGrid(3, 3);
    h->SetTextMatrix(1, 1, "unchanged");
    const QByteArray before = SavedBytes(*h, dir.file("before.zsf"));
    for (const auto &[name, content] : refused) {
        WriteFile(dir.file("bad.zsf"), content);
        EXPECT_EQ(ErrorOf([&] { h->LoadGrid(dir.file("bad.zsf")); }), 321) << name;
        EXPECT_EQ(SavedBytes(*h, dir.file("after.zsf")), before) << name;
    }
    // Within the limits: a text-only file with many empty rows, and a picture at the largest side.
    WriteFile(dir.file("big.zsf"), "ZSF\t1\ngrid\t200000\t3\t1\t0\ncell\t199999\t2\tlast\t0\nend\n");
    h->LoadGrid(dir.file("big.zsf"));
    EXPECT_EQ(h->Rows(), 200000);
    EXPECT_EQ(h->TextMatrix(199999, 2), "last");
    WriteFile(dir.file("pic.zsf"), "ZSF\t1\ngrid\t1\t1\t0\t0\nfmt\t1\t-1\t-1\t-1\t-1\t-1\t-1\t-1\t-1\t0\t\t\t" +
                                       PngBase64(4096, 1) + "\ncell\t0\t0\t\t1\nend\n");
    h->LoadGrid(dir.file("pic.zsf"));
    EXPECT_EQ(h->CellPicture(0, 0).width(), 4096);
}

// What the writer never writes is damage, not a value stored and written back.
TEST(GridFile, ValuesOutsideTheFormatAreRefused)
{
    zvtest::TempDir dir;
    auto g = LayoutGrid();
    const QByteArray good = SavedBytes(*g, dir.file("good.zsf"));
    const QByteArray fmt = "fmt\t1\t-1\t-1\t4\t-1\t-1\t-1\t-1\t-1\t";
    const std::vector<std::pair<QByteArray, QByteArray>> replaced = {
        {"fmt\t1\t", fmt + "nan\t\t\t"},
        {"fmt\t1\t", fmt + "inf\t\t\t"},
        {"fmt\t1\t", fmt + "-1\t\t\t"},
        {"fmt\t1\t", fmt + "1001\t\t\t"},
        {"fmt\t1\t", fmt + "8.0\t\t\t"},
        {"fmt\t1\t", fmt + " 8\t\t\t"},
        {"fmt\t1\t", fmt + "8\t\t\t!!notbase64"},
        {"fmt\t1\t", "fmt\t1\t-1\t-1\t-1\t-1\t-1\t-1\t-1\t-1\t0\t\t\t"}, // a format that sets nothing
        {"fmt\t1\t", "fmt\t2\t-1\t-1\t4\t-1\t-1\t-1\t-1\t-1\t8\t\t\t"}, // numbered out of order
        {"set\tSelectionMode\t", "set\tSelectionMode\t999999"},
        {"set\tEditable\t", "set\tEditable\t77"},
        {"set\tExplorerBar\t", "set\tExplorerBar\t-1"},
        {"set\tFocusRect\t", "set\tFocusRect\t55"},
        {"set\tMergeCells\t", "set\tMergeCells\t-1"},
        {"set\tOutlineBar\t", "set\tOutlineBar\t999"},
        {"set\tOutlineCol\t", "set\tOutlineCol\t5"},
        {"set\tWordWrap\t", "set\tWordWrap\t2"},
        {"set\tWordWrap\t", "set\tNoSuchSetting\t1"},
        {"set\tWordWrap\t", "set\tWordWrap\t01"},
        {"set\tOutlineBar\t", "set\tWordWrap\t1"}, // twice
        {"set\tWordWrap\t", "set\tSelectionMode\t-0"},
        {"cell\t1\t2\t", "cell\t1\t2\tbad \xff byte\t0"},
        {"cell\t1\t2\t", "cell\t1\t2\toverlong \xc0\xaf\t0"},
        {"cell\t1\t2\t", "cell\t1\t2\tsurrogate \xed\xa0\x80\t0"},
        {"cell\t1\t2\t", "cell\t1\t2\traw \r return\t0"},
        {"cell\t1\t2\t", "cell\t2\t1\tthe same cell twice\t0"},
        {"cell\t1\t2\t", "cell\t1\t2\t\t0"}, // a cell that holds nothing
        {"col\t1\t", "col\t0\t0\t-1\t1\t0\t10\t\t\t0"}, // column 0 twice, 1 missing
        {"row\t0\t", "row\t0\t800\t0\t0\t0\t0\t0\t0"}, // a field too many
        {"row\t0\t", "row\t1\t-1\t0\t0\t0\t0\t0"}, // a row that sets nothing
        {"end", "end\t"},
        {"ZSF\t1", "ZSF\t1\tx"},
    };
    auto h = ShownGrid(3, 3);
    h->SetTextMatrix(1, 1, "unchanged");
    const QByteArray before = SavedBytes(*h, dir.file("before.zsf"));
    for (const auto &[start, line] : replaced) {
        const QByteArray bad = WithLine(good, start, line);
        ASSERT_NE(bad, good) << line.constData();
        WriteFile(dir.file("bad.zsf"), bad);
        EXPECT_EQ(ErrorOf([&] { h->LoadGrid(dir.file("bad.zsf")); }), 321) << line.constData();
        EXPECT_EQ(SavedBytes(*h, dir.file("after.zsf")), before) << line.constData();
    }
    // Every form the grid writes reads back: texts only, formats only, a format holding only cell data
    // (which the file does not keep).
    g->SetCell(cpData, 2, 2, 42);
    for (int setting : {fileData, fileFormat, fileAll}) {
        g->SaveGrid(dir.file("own.zsf"), setting);
        EXPECT_EQ(ErrorOf([&] { h->LoadGrid(dir.file("own.zsf"), setting); }), 0) << setting;
        EXPECT_EQ(ErrorOf([&] { h->LoadGrid(dir.file("own.zsf"), fileAll); }), 0) << setting;
    }
    EXPECT_EQ(h->TextMatrix(1, 2), g->TextMatrix(1, 2));
    // A font size keeps every digit it has, and the bounds of each setting are read.
    g->SetCell(cpFontSize, 1, 1, 8.123456789);
    g->SetOutlineCol(4);
    g->SetFocusRect(focusHeavy);
    g->SaveGrid(dir.file("exact.zsf"));
    h->LoadGrid(dir.file("exact.zsf"));
    EXPECT_EQ(h->Cell(cpFontSize, 1, 1).toDouble(), 8.123456789);
    EXPECT_EQ(h->OutlineCol(), 4);
    EXPECT_EQ(h->FocusRect(), focusHeavy);
}

// A few thousand damaged copies of a layout the grid saved: each is refused with 321 and the grid unchanged,
// or accepted with every record it holds, and then written in a form that reads back the same.
TEST(GridFile, DamagedCopiesOfItsOwnLayoutAreRefusedOrReadExactly)
{
    zvtest::TempDir dir(true);
    auto source = LayoutGrid();
    QPixmap half(4, 4);
    half.fill(QColor(0, 128, 255, 100));
    source->SetCell(cpPicture, 2, 3, half);
    source->SetCell(cpFontSize, 3, 0, 9.75);
    source->SetRowHeight(2, 400);
    const QByteArray own = SavedBytes(*source, dir.file("own.zsf"));
    zvtest::Mutator damage(own, '\n',
                           {"0",
                            "-1",
                            "1",
                            "-0",
                            "01",
                            "2",
                            "11",
                            "12",
                            "4096",
                            "4097",
                            "16384",
                            "16385",
                            "1048576",
                            "1048577",
                            "4194304",
                            "8100001",
                            "50000000",
                            "999999999999999999",
                            "9999999999999999999",
                            "nan",
                            "inf",
                            "1e308",
                            "4294967295",
                            "4294967296"});
    auto h = std::make_unique<Grid>();
    h->SetCols(3);
    h->SetRows(3);
    h->SetTextMatrix(1, 1, "unchanged");
    const QByteArray before = SavedBytes(*h, dir.file("before.zsf"));
    h->SaveGrid(dir.file("reset.zsf"));
    const int kMutations = 3000;
    int accepted = 0;
    for (int n = 0; n < kMutations; ++n) {
        const QByteArray text = damage.Next();
        WriteFile(dir.file("damaged.zsf"), text);
        const long number = ErrorOf([&] { h->LoadGrid(dir.file("damaged.zsf")); });
        if (number != 0) {
            ASSERT_EQ(number, 321) << text.constData();
            ASSERT_EQ(SavedBytes(*h, dir.file("after.zsf")), before) << text.constData();
            continue;
        }
        ++accepted;
        const QByteArray written = SavedBytes(*h, dir.file("written.zsf"));
        // The records that need no renumbering come back line for line (formats and their cells may be
        // numbered anew, and a picture encoded anew).
        const QList<QByteArray> lines = written.split('\n');
        for (const QByteArray &line : text.split('\n')) {
            const bool kept = line.startsWith("grid\t") || line.startsWith("set\t") || line.startsWith("col\t") ||
                              line.startsWith("row\t") || (line.startsWith("cell\t") && line.endsWith("\t0"));
            if (kept) {
                ASSERT_TRUE(lines.contains(line)) << line.constData() << "\nin\n" << text.constData();
            }
        }
        auto k = std::make_unique<Grid>();
        ASSERT_EQ(ErrorOf([&] { k->LoadGrid(dir.file("written.zsf")); }), 0) << written.constData();
        ASSERT_EQ(SavedBytes(*k, dir.file("again.zsf")), written) << text.constData();
        h->LoadGrid(dir.file("reset.zsf"));
    }
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, kMutations);
    RecordProperty("mutations", kMutations);
    RecordProperty("accepted", accepted);
}

// A layout keeps the columns, the settings and the header, and no rows below it. Read as a layout, a file
// with rows (written in full, even one with more cells than a full load accepts) gives its columns and
// header; a grid a full load would refuse is not saved in full.
TEST(GridFile, ALayoutKeepsTheHeaderAndIsReadFromAFileWithRows)
{
    zvtest::TempDir dir;
    auto g = LayoutGrid();
    g->SetColPosition(1, 4);
    QByteArray fiveCols;
    for (int c = 0; c < 5; ++c)
        fiveCols +=
            "col\t" + QByteArray::number(c) + "\t" + QByteArray::number(40 - c * 10) + "\t-1\t0\t0\t10\t\t\t0\n";
    WriteFile(dir.file("huge.zsf"), "ZSF\t1\ngrid\t1048576\t5\t1\t1\n" + fiveCols +
                                        "cell\t0\t2\tCaption\t0\ncell\t1048575\t4\tlast\t0\nend\n");
    g->SaveGrid(dir.file("layout.zsf"), fileLayout);
    g->SaveGrid(dir.file("full.zsf"), fileAll);
    const struct {
        const char *file;
        const char *firstKey; // column 0's key
        bool fullLoadRefused;
    } cases[] = {{"layout.zsf", "0", false}, {"full.zsf", "0", false}, {"huge.zsf", "40", true}};
    for (const auto &c : cases) {
        auto h = ShownGrid(3, 2);
        h->SetTextMatrix(2, 1, "gone");
        h->LoadGrid(dir.file(c.file), fileLayout);
        ASSERT_EQ(h->Rows(), 1) << c.file;
        ASSERT_EQ(h->Cols(), 5) << c.file;
        EXPECT_EQ(h->FixedRows(), 1) << c.file;
        EXPECT_EQ(h->ColKey(0), c.firstKey) << c.file;
        if (QByteArray(c.file) == "huge.zsf") {
            EXPECT_EQ(h->TextMatrix(0, 2), "Caption");
        } else {
            for (int col = 0; col < 5; ++col) {
                EXPECT_EQ(h->ColKey(col), g->ColKey(col)) << c.file << col;
                EXPECT_EQ(h->ColWidth(col), g->ColWidth(col)) << c.file << col;
                EXPECT_EQ(h->ColHidden(col), g->ColHidden(col)) << c.file << col;
                EXPECT_EQ(h->TextMatrix(0, col), g->TextMatrix(0, col)) << c.file << col;
                EXPECT_EQ(h->Cell(cpFontBold, 0, col).toBool(), g->Cell(cpFontBold, 0, col).toBool()) << col;
            }
            EXPECT_EQ(h->RowHeight(0), 800);
            EXPECT_EQ(h->ExplorerBar(), ebMove);
        }
        auto full = ShownGrid(2, 2);
        EXPECT_EQ(ErrorOf([&] { full->LoadGrid(dir.file(c.file), fileAll); }), c.fullLoadRefused ? 321 : 0) << c.file;
    }
    QFile layout(dir.file("layout.zsf"));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    EXPECT_FALSE(layout.readAll().contains("cell\t1\t"));

    Grid tooLarge; // one cell past the limit
    tooLarge.SetCols(5);
    tooLarge.SetRows(838861);
    EXPECT_NE(ErrorOf([&] { tooLarge.SaveGrid(dir.file("tooLarge.zsf"), fileAll); }), 0);
    EXPECT_FALSE(QFile::exists(dir.file("tooLarge.zsf")));
    tooLarge.SaveGrid(dir.file("tooLarge.zsf"), fileLayout);
    auto h = ShownGrid(2, 2);
    h->LoadGrid(dir.file("tooLarge.zsf"), fileAll);
    EXPECT_EQ(h->Rows(), 1);
}
