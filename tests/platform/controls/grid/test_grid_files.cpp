// Grid files, spreadsheet export and printing.
#include "ErrorOf.h"
#include "GridTestSupport.h"

#include "TempDir.h"
#include "runtime/Error.h"
#include "ui/TestBackend.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace zv::controls;
using gridtest::ShownGrid;

namespace {

using zvtest::ErrorOf;

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One member of a zip archive, found through the central directory.
QByteArray ZipMember(const QString &zipPath, const QString &name)
{
    QFile f(zipPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray z = f.readAll();
    auto u16 = [&](qsizetype at) { return quint16(uchar(z[at]) | (uchar(z[at + 1]) << 8)); };
    auto u32 = [&](qsizetype at) { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); };
    const qsizetype eocd = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return {};
    qsizetype at = u32(eocd + 16);
    for (int i = 0, n = u16(eocd + 10); i < n; ++i) {
        const int method = u16(at + 10);
        const quint32 packed = u32(at + 20), size = u32(at + 24);
        const int nameLen = u16(at + 28), extraLen = u16(at + 30), commentLen = u16(at + 32);
        const quint32 local = u32(at + 42);
        const QString member = QString::fromUtf8(z.mid(at + 46, nameLen));
        at += 46 + nameLen + extraLen + commentLen;
        if (member != name)
            continue;
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        if (method == 0)
            return z.mid(data, size);
        QByteArray out(qsizetype(size), '\0');
        z_stream s{};
        inflateInit2(&s, -MAX_WBITS);
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(z.constData() + data));
        s.avail_in = packed;
        s.next_out = reinterpret_cast<Bytef *>(out.data());
        s.avail_out = size;
        inflate(&s, Z_FINISH);
        inflateEnd(&s);
        return out;
    }
    return {};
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
    g->SetColPosition(1, 4);                   // moved columns come back in their new order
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
    ASSERT_TRUE(QFile::exists(dir.file("export.xlsx")));      // the workbook gets its real ending
    EXPECT_FALSE(QFile::exists(dir.file("export.xls")));
    const QString strings = QString::fromUtf8(ZipMember(dir.file("export.xlsx"), "xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(ZipMember(dir.file("export.xlsx"), "xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(strings.contains("Caption 1"));
    EXPECT_FALSE(strings.contains("Caption 0"));                // hidden column left out
    EXPECT_TRUE(strings.contains("Shares"));
    EXPECT_TRUE(sheet.contains("<v>12.5</v>"));
    EXPECT_TRUE(sheet.contains("<v>-1234.56</v>"));             // a currency text becomes its amount
    EXPECT_TRUE(sheet.contains("t=\"b\""));                     // the check box as a Boolean
    EXPECT_TRUE(sheet.contains("r=\"A1\""));

    g->SaveGrid(dir.file("body.xlsx"), fileExcel);
    const QString bodyStrings = QString::fromUtf8(ZipMember(dir.file("body.xlsx"), "xl/sharedStrings.xml"));
    EXPECT_FALSE(bodyStrings.contains("Caption 1"));
    EXPECT_TRUE(bodyStrings.contains("Shares"));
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

TEST(GridPrint, TheDialogIsAskedThroughTheSeamAndCancelPrintsNothing)
{
    zv::ui::TestBackend answers;
    answers.Push(zv::ui::Reply::Cancel());
    auto g = ShownGrid(5, 3);
    EXPECT_FALSE(g->PrintGrid("Banking", true, 2, 400, 400));
    ASSERT_EQ(answers.Requests().size(), 1u);
    EXPECT_EQ(answers.Last().kind, zv::ui::RequestKind::Print);
}
