// A grid's export to a workbook: the file name rule, the questions, the heading row and the errors.
#include "Portfolio.h"
#include "ZipMember.h"

#include "common/Globals.h"
#include "common/GridExport.h"
#include "controls/grid/Grid.h"
#include "ui/Desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using zv::ui::Reply;
namespace result = zv::ui::result;

// An ending of .xls gains one letter in the case of the rest, so a.XLS becomes a.XLSX. One that is
// already .xlsx stays as typed. Only the last ending counts: a.xls.bak keeps its whole name and
// becomes a.xls.bak.xlsx.
TEST(GridExportName, XlsBecomesXlsxAndOtherEndingsGainIt)
{
    const struct {
        const char *chosen, *written;
    } cases[] = {
        {"/t/a", "/t/a.xlsx"},
        {"/t/a.xls", "/t/a.xlsx"},
        {"/t/a.XLS", "/t/a.XLSX"},
        {"/t/a.xlsx", "/t/a.xlsx"},
        {"/t/a.XLSX", "/t/a.XLSX"},
        {"/t/a.txt", "/t/a.txt.xlsx"},
        {"/t/a.xls.bak", "/t/a.xls.bak.xlsx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GridExport::ExportFileName(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.written))
            << c.chosen;
}

class GridExportTest : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        // The file question is expected to start in this file's folder.
        PortfolioPath = path;
        grid.SetRows(3);
        grid.SetCols(2);
        // Row 0 is the heading and the other two rows are data. No column is fixed, so the codes
        // are data too.
        grid.SetFixedRows(1);
        grid.SetFixedCols(0);
        grid.SetTextMatrix(0, 0, "Code");
        grid.SetTextMatrix(0, 1, "Amount");
        grid.SetTextMatrix(1, 0, "BHP");
        grid.SetTextMatrix(1, 1, "12.5");
        grid.SetTextMatrix(2, 0, "CBA");
        grid.SetTextMatrix(2, 1, "7");
    }
    zv::controls::Grid grid;
};

TEST_F(GridExportTest, WritesHeadingAndRowsAndOpensOnYes)
{
    zv::ui::DesktopRecorder desktop;
    const QString chosen = env->file("trades.xls");
    // Replies are used up in the order the questions come: first the file name, then Yes to
    // opening the saved workbook. The name is new, so no overwrite question comes between them.
    ui->Push(Reply::File(chosen)).Reply(result::Yes);
    GridExport::ExportGrid(grid, "frmViewTrade");

    const QString written = env->file("trades.xlsx");
    ASSERT_TRUE(QFile::exists(written));
    // A workbook is a zip archive, and its cell texts are looked for in the shared strings part.
    const QString strings = QString::fromUtf8(zvtest::ZipMember(written, "xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains("Code"));
    EXPECT_TRUE(strings.contains("Amount"));
    EXPECT_TRUE(strings.contains("CBA"));
    const auto asked = ui->Requests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Select Export File Name");
    EXPECT_TRUE(asked[0].filter.contains("*.xlsx"));
    EXPECT_EQ(QDir(asked[0].initialDir).absolutePath(), QFileInfo(path).absolutePath());
    EXPECT_TRUE(asked[1].text.startsWith("Your data was saved to " + written + "\r\n\r\n"));
    ASSERT_EQ(desktop.Requests().size(), 1);
    EXPECT_EQ(desktop.Requests()[0].url.toLocalFile(), written);
}

TEST_F(GridExportTest, NoToOverwriteWritesNothing)
{
    // The name chosen below is "old", without an ending, so the question about overwriting must be
    // asked of the completed name and not of the one typed.
    const QString written = env->file("old.xlsx");
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    // Closing writes the text out, so the export meets a file with known contents.
    f.close();
    ui->Push(Reply::File(env->file("old"))).Reply(result::No);
    GridExport::ExportGrid(grid, "frmViewTrade");

    ASSERT_EQ(ui->Requests().size(), 2u);
    EXPECT_EQ(ui->Requests()[1].text, "The file " + written + " already exists. Do you wish to overwrite the file?");
    QFile back(written);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("keep"));
}

TEST_F(GridExportTest, CancelDoesNothingAndAnUnwritableFolderIsLogged)
{
    ui->Push(Reply::Cancel());
    GridExport::ExportGrid(grid, "frmViewTrade");
    EXPECT_EQ(ui->Requests().size(), 1u);
    // Cancelling is no error, and the empty log also means that the single entry counted further
    // down comes from the second export.
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());

    // The folder does not exist, so the workbook cannot be created there.
    ui->Push(Reply::File(env->file("missing/folder/x.xlsx")));
    GridExport::ExportGrid(grid, "frmBanking");
    const QStringList logged = zvtest::LoggedErrors();
    ASSERT_EQ(logged.size(), 1);
    // The entry carries the form name passed to this export, in capitals, which tells it from the
    // earlier call for another form.
    EXPECT_TRUE(logged[0].contains("FRMBANKING")) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains("CTLTOPBAR_EXPORTREPORT")) << logged[0].toStdString();
}
