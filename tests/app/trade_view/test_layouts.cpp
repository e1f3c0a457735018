// The trade view's grid layouts: defaults, columns found by key across moves and reopening, the
// captions of a loaded layout, the corrupt layout file and the layout editor.
#include "TradeViewTest.h"

#include "Workbook.h"
#include "ui/TestBackend.h"

#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <map>

using namespace zvtest;
using namespace zv::controls;
using zv::ui::Reply;
namespace result = zv::ui::result;

namespace {

QStringList Texts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

int KeyOf(const QListWidget *list, int row)
{
    return list->item(row)->data(Qt::UserRole).toInt();
}

} // namespace

TEST_F(TradeViewTest, TradeLayoutDefaults)
{
    RecordingView *view = Open();
    const Grid *g = view->grdOptions();
    ASSERT_EQ(g->Cols(), 42);
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->FixedCols(), 1);
    for (int k = 0; k < 42; ++k)
        EXPECT_EQ(g->ColKey(k), QString::number(k));
    EXPECT_TRUE(g->ColHidden(0));
    EXPECT_FALSE(g->ColHidden(39));
    EXPECT_EQ(g->TextMatrix(0, 39), "Trade #");
    EXPECT_EQ(g->TextMatrix(0, 22), "P & L $");
    EXPECT_EQ(g->TextMatrix(0, 32), "GST Open");
    EXPECT_EQ(g->TextMatrix(0, 41), "$ Risk");
    EXPECT_EQ(g->ColDataType(3), dtDate);
    EXPECT_TRUE(g->Cell(cpFontBold, 0, 16).toBool());
    EXPECT_FALSE(g->Cell(cpFontBold, 0, 15).toBool());
    EXPECT_EQ(g->ColAlignment(2), alignLeftCenter);
    EXPECT_EQ(g->ColAlignment(1), alignCenterCenter);
    EXPECT_EQ(g->ExplorerBar(), ebMove);
    EXPECT_EQ(view->GetColByKey("99"), 0);

    // A number outside 2 to 5 changes nothing, not even the tag.
    for (int other : {0, 1, 6, -2}) {
        view->SetupGrid(other);
        EXPECT_EQ(g->Tag(), "Trade");
        EXPECT_EQ(g->Cols(), 42);
    }
    // Reconcile keeps the row count it finds; its check-box columns are Boolean.
    view->SetupGrid(3);
    view->SetupGrid(4);
    EXPECT_EQ(g->Tag(), "Reconcile");
    EXPECT_EQ(g->Rows(), 22);
    EXPECT_EQ(g->ColDataType(15), dtBoolean);
    EXPECT_EQ(g->MergeCells(), mergeNever);
}

TEST_F(TradeViewTest, AColumnIsFoundByKeyAcrossADragARebuildAndAReopening)
{
    RecordingView *view = Open();
    Grid *g = view->grdOptions();
    g->SetColPosition(view->GetColByKey("1"), 41);
    ASSERT_EQ(view->GetColByKey("1"), 41);
    EXPECT_EQ(g->TextMatrix(0, 41), "Code");
    const int tradeId = view->GetColByKey("39");
    ClickTab(view, "1I");
    EXPECT_EQ(view->GetColByKey("1"), 41);
    EXPECT_EQ(view->GetColByKey("39"), tradeId);
    Forms::Unload(view);
    Drain();
    ASSERT_TRUE(QFile::exists(LayoutPath("Trade")));

    RecordingView *again = Open();
    EXPECT_EQ(again->GetColByKey("1"), 41);
    EXPECT_EQ(again->grdOptions()->TextMatrix(0, 41), "Code");
}

// The user's drag through the header: the order survives the other layouts' tabs and a reopening, and the
// file keeps the header without a row of data.
TEST_F(TradeViewTest, ADraggedColumnSurvivesOtherLayoutsTabsAndAReopening)
{
    RecordingView *view = Open();
    view->rows = 3;
    ClickTab(view, "1I");
    Grid *g = view->grdOptions();
    g->View()->horizontalHeader()->moveSection(0, 40); // "Code", the first column on show
    ASSERT_EQ(view->GetColByKey("1"), 41);
    for (const char *tab : {"5I", "7I", "4I", "2I", "3I", "1I"}) {
        ClickTab(view, tab);
        if (g->Tag() == "Trade") {
            EXPECT_EQ(view->GetColByKey("1"), 41) << tab;
        }
    }
    Forms::Unload(view);
    Drain();
    QFile file(LayoutPath("Trade"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("\ncell\t0\t41\tCode\t"));
    EXPECT_FALSE(saved.contains("\ncell\t1\t"));

    RecordingView *again = Open();
    EXPECT_EQ(again->GetColByKey("1"), 41);
    EXPECT_EQ(again->grdOptions()->TextMatrix(0, 41), "Code");
    EXPECT_TRUE(ui->Messages().empty());
}

// A tab of 100,000 lots has more cells than a layout file may hold with its rows: its layout, kept without
// them, is read again at the next tab without a word of corruption.
// A column the user never sized is as wide as the figures of its first rows; that is not written as
// the user's layout, and a width the user set stands.
TEST_F(TradeViewTest, ColumnsNeverSizedWidenToTheirFiguresAndAUsersWidthStands)
{
    RecordingView *view = Open();
    view->rows = 3;
    view->wide = "-$1,234,567,890.00";
    ClickTab(view, "5I");
    Grid *g = view->grdOptions();
    ASSERT_EQ(g->TextMatrix(1, 2), view->wide);
    EXPECT_GE(g->ColWidthPx(2), QFontMetrics(g->CellFont(1, 2)).horizontalAdvance(view->wide));
    ClickTab(view, "7I");
    EXPECT_FALSE(QFile::exists(LayoutPath("Reconcile")));

    ClickTab(view, "5I");
    g->SetColWidth(2, 900);
    ClickTab(view, "7I");
    ASSERT_TRUE(QFile::exists(LayoutPath("Reconcile")));
    ClickTab(view, "5I");
    EXPECT_EQ(g->ColWidth(2), 900);
}

// A total is read whole in a column the user made narrower than it; a caption runs on over the cells
// beside it and widens nothing.
TEST_F(TradeViewTest, AColumnHoldsItsTotalsWhateverWidthItWasGiven)
{
    RecordingView *view = Open();
    view->rows = 2;
    view->wide = "1";
    ClickTab(view, "5I");
    Grid *g = view->grdOptions();
    const struct {
        const char *total;
        bool widens;
    } cases[] = {{"-$1,234,567.89", true}, {"Strategy Total:", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        g->SetColWidth(2, 600); // 40 pixels, as a layout change left it
        view->total = QString::fromLatin1(c.total);
        ClickTab(view, "5I");
        ASSERT_EQ(g->TextMatrix(g->Rows() - 1, 2), view->total);
        const int needs = QFontMetrics(g->CellFont(g->Rows() - 1, 2)).horizontalAdvance(view->total) + 8;
        if (c.widens)
            EXPECT_GE(g->ColWidthPx(2), needs);
        else
            EXPECT_EQ(g->ColWidth(2), 600);
    }
}

TEST_F(TradeViewTest, TheLayoutOfAHundredThousandLotTabIsReadAgain)
{
    RecordingView *view = Open();
    ClickTab(view, "1I");
    Grid *g = view->grdOptions();
    g->SetColPosition(view->GetColByKey("1"), 41);
    g->SetRows(100002); // the lots, the header and the total
    ClickTab(view, "3I");
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_TRUE(QFile::exists(LayoutPath("Trade")));
    EXPECT_EQ(view->GetColByKey("1"), 41);
    EXPECT_TRUE(LoggedErrors().isEmpty()) << LoggedErrors().join('\n').toStdString();
}

// A layout written with its rows, as the view once wrote them, still gives its columns' order; the rows
// are the builder's.
TEST_F(TradeViewTest, ALayoutFileWithRowsLoadsWithItsColumnOrder)
{
    RecordingView *view = Open();
    Grid *g = view->grdOptions();
    g->SetColPosition(view->GetColByKey("1"), 41);
    for (int r = 0; r < 3; ++r)
        g->AddItem(QStringLiteral("\t%1\tstale").arg(r));
    g->SaveGrid(env->file("withRows.zsf"), fileAll);
    Forms::Unload(view);
    Drain();
    QFile::remove(LayoutPath("Trade"));
    ASSERT_TRUE(QFile::copy(env->file("withRows.zsf"), LayoutPath("Trade")));

    view = Open();
    g = view->grdOptions();
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_EQ(view->GetColByKey("1"), 41);
    EXPECT_EQ(g->TextMatrix(0, 41), "Code");
    EXPECT_EQ(g->Rows(), 1);
}

TEST_F(TradeViewTest, ALoadedLayoutShowsTheCurrentSymbolAndKeepsTheSavedTaxName)
{
    RecordingView *view = Open();
    Forms::Unload(view);
    Drain();
    CurrencySymbol = QStringLiteral("€");
    TaxName = QStringLiteral("VAT");
    view = Open();
    const Grid *g = view->grdOptions();
    EXPECT_EQ(g->TextMatrix(0, view->GetColByKey("22")), "P & L €");
    EXPECT_EQ(g->TextMatrix(0, view->GetColByKey("41")), "€ Risk");
    EXPECT_EQ(g->TextMatrix(0, view->GetColByKey("32")), "GST Open");
    EXPECT_EQ(g->TextMatrix(0, view->GetColByKey("33")), "GST Close");
}

TEST_F(TradeViewTest, ACorruptLayoutIsDeletedOnceAndTheDefaultsBuilt)
{
    // A valid Trade layout written by the view, to cut and bend.
    RecordingView *view = Open();
    Forms::Unload(view);
    Drain();
    QFile good(LayoutPath("Trade"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray valid = good.readAll();
    good.close();

    Grid banking;
    banking.SetCols(5);
    banking.SetRows(1);
    banking.SaveGrid(env->file("banking.zsf"));
    QFile other(env->file("banking.zsf"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));

    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"not a grid file", QByteArray("VSFlexGrid binary layout\0\1\2", 27)},
        {"truncated", valid.left(valid.size() / 2)},
        {"newer version", QByteArray(valid).replace("ZSF 1", "ZSF 7")},
        {"another grid's layout", other.readAll()},
    };
    for (const auto &c : cases) {
        for (const char *tag : {"Trade", "Income", "Reconcile"}) {
            QFile f(LayoutPath(tag));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(tag) == "Reconcile" ? c.bytes : valid);
        }
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        view = Open();
        ClickTab(view, "5I");
        ASSERT_EQ(ui->Messages().size(), 1u) << c.what;
        EXPECT_EQ(ui->Messages()[0].text,
                  "The saved layout has become corrupt. We will delete it and revert to the default settings.");
        EXPECT_EQ(MessageText, ui->Messages()[0].text);
        EXPECT_FALSE(QFile::exists(LayoutPath("Income"))) << c.what;
        const Grid *g = view->grdOptions();
        EXPECT_EQ(g->Tag(), "Reconcile");
        ASSERT_EQ(g->Cols(), 23) << c.what;
        EXPECT_EQ(g->ColKey(22), "22");
        EXPECT_EQ(g->TextMatrix(0, 1), "Code");
        // The Trade layout's file went too: the next visit builds its defaults.
        ClickTab(view, "1I");
        EXPECT_EQ(view->GetColByKey("1"), 1);
        EXPECT_EQ(ui->Messages().size(), 1u);
        Forms::Unload(view);
        Drain();
    }
    EXPECT_TRUE(LoggedErrors().isEmpty()) << LoggedErrors().join('\n').toStdString();
}

TEST_F(TradeViewTest, AnUnwritableLayoutFolderIsLoggedAndTheRebuildGoesOn)
{
    RecordingView *view = Open();
    QDir(WorkingPath + "Layouts").removeRecursively();
    view->grdOptions()->SetColPosition(2, 3); // a changed layout, which the tab change writes
    view->setBlnClick(true); // keeps the month: one rebuild
    view->builds.clear();
    ClickTab(view, "7I");
    ASSERT_EQ(view->builds.size(), 1u);
    EXPECT_EQ(view->builds[0].what, "income");
    EXPECT_EQ(view->grdOptions()->Tag(), "Income");
    EXPECT_FALSE(LoggedErrors().isEmpty());
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(TradeViewTest, TheEditorListsTheChosenLayoutAndMovesColumns)
{
    RecordingView *view = Open();
    ClickTab(view, "6I");
    EXPECT_EQ(view->lstCols->count(), 0); // nothing chosen: nothing listed
    EXPECT_EQ(view->lstColsVisible->count(), 0);

    view->optLayout[0]->click();
    ASSERT_EQ(Texts(view->lstCols), QStringList{"Trade #"});
    EXPECT_EQ(KeyOf(view->lstCols, 0), 0);
    ASSERT_EQ(view->lstColsVisible->count(), 41);
    EXPECT_EQ(view->lstColsVisible->item(38)->text(), "Trade #");
    EXPECT_EQ(KeyOf(view->lstColsVisible, 38), 39);

    // Nothing selected: nothing moves.
    view->lstColsVisible->setCurrentRow(-1);
    view->btnRemove->click();
    EXPECT_EQ(view->lstColsVisible->count(), 41);

    // Hiding "Code" (the first item) selects the new first item and writes the file.
    QFile::remove(LayoutPath("Trade"));
    view->lstColsVisible->setCurrentRow(0);
    view->btnRemove->click();
    EXPECT_TRUE(view->grdOptions()->ColHidden(view->GetColByKey("1")));
    EXPECT_EQ(Texts(view->lstCols), (QStringList{"Trade #", "Code"}));
    EXPECT_EQ(view->lstColsVisible->currentRow(), 0);
    EXPECT_TRUE(QFile::exists(LayoutPath("Trade")));
    // Any other item: the one above it is selected.
    view->lstColsVisible->setCurrentRow(5);
    view->btnRemove->click();
    EXPECT_EQ(view->lstColsVisible->currentRow(), 4);

    // Showing the record column moves it to the end of the other list.
    view->lstCols->setCurrentRow(0);
    view->btnAdd->click();
    EXPECT_FALSE(view->grdOptions()->ColHidden(0));
    EXPECT_EQ(view->lstColsVisible->item(view->lstColsVisible->count() - 1)->text(), "Trade #");
    EXPECT_EQ(KeyOf(view->lstColsVisible, view->lstColsVisible->count() - 1), 0);

    // Back on the tab after a data tab, the lists describe the chosen layout again.
    ClickTab(view, "7I");
    ClickTab(view, "6I");
    EXPECT_EQ(view->grdOptions()->Tag(), "Trade");
    EXPECT_EQ(Texts(view->lstCols).size() + view->lstColsVisible->count(), 42);
    EXPECT_TRUE(Texts(view->lstCols).contains("Code"));
}

// A change in the layout editor keeps the widths of the columns that stay; a column it brings in
// is as wide as its header and its figures. The record column shown beside the trade number it
// repeats is in a workbook once, as a number.
TEST_F(TradeViewTest, ALayoutChangeKeepsTheWidthsAndFitsTheColumnItBringsIn)
{
    RecordingView *view = Open();
    PortfolioPath = path;
    view->rows = 3;
    view->wide = "Long description of the lot";
    const QString amount = "-$12,345,678.90";
    view->keyed = {{0, "104"}, {39, "104"}, {14, amount}, {10, "$1.00"}};
    ClickTab(view, "1I");
    Grid *g = view->grdOptions();
    std::map<QString, int> before;
    for (int c = 0; c < g->Cols(); ++c)
        before[g->ColKey(c)] = g->ColWidth(c);
    EXPECT_GE(g->ColWidthPx(view->GetColByKey("14")), QFontMetrics(g->CellFont(1, 14)).horizontalAdvance(amount));

    ClickTab(view, "6I");
    view->optLayout[0]->click();
    for (const char *caption : {"Profit Target", "Description"}) {
        const auto found = view->lstColsVisible->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption;
        view->lstColsVisible->setCurrentItem(found[0]);
        view->btnRemove->click();
    }
    view->lstCols->setCurrentRow(Texts(view->lstCols).indexOf("Trade #"));
    view->btnAdd->click();
    ClickTab(view, "1I");

    for (int c = 0; c < g->Cols(); ++c) {
        const QString key = g->ColKey(c);
        if (key == "0" || g->ColHidden(c))
            continue;
        EXPECT_EQ(g->ColWidth(c), before[key]) << g->TextMatrix(0, c).toStdString();
    }
    EXPECT_TRUE(g->ColHidden(view->GetColByKey("2")));
    EXPECT_TRUE(g->ColHidden(view->GetColByKey("10")));
    const int record = view->GetColByKey("0");
    ASSERT_FALSE(g->ColHidden(record));
    for (int r = 0; r < g->Rows(); ++r)
        EXPECT_GE(g->ColWidthPx(record),
                  QFontMetrics(g->CellFont(r, record)).horizontalAdvance(g->TextMatrix(r, record)))
            << r;

    ui->Push(Reply::File(env->file("trades.xlsx"))).Reply(result::No);
    view->ctlTopBar_Exportreport();
    const auto sheet = ReadSheet(env->file("trades.xlsx"));
    ASSERT_FALSE(sheet.empty());
    int headed = 0;
    QString column;
    for (const auto &[ref, cell] : sheet) {
        const QString letters = ref.left(ref.indexOf(QRegularExpression("[0-9]")));
        if (ref.mid(letters.size()) == "1" && cell.value == "Trade #") {
            ++headed;
            column = letters;
        }
    }
    EXPECT_EQ(headed, 1);
    ASSERT_TRUE(sheet.count(column + "2"));
    EXPECT_EQ(sheet.at(column + "2").type, "n");
    EXPECT_EQ(sheet.at(column + "2").value, "104");
}

TEST_F(TradeViewTest, ResetRemovesOnlyTheChosenLayoutsFile)
{
    RecordingView *view = Open();
    // A tab change writes the layout the user changed.
    ClickTab(view, "7I");
    view->grdOptions()->SetColPosition(2, 3);
    ClickTab(view, "6I"); // writes Income.zsf
    ClickTab(view, "3I");
    view->grdOptions()->SetColPosition(2, 3);
    ClickTab(view, "6I"); // writes Trade.zsf
    ASSERT_TRUE(QFile::exists(LayoutPath("Income")));
    ASSERT_TRUE(QFile::exists(LayoutPath("Trade")));

    view->btnReset->click(); // no option chosen: nothing happens
    EXPECT_TRUE(QFile::exists(LayoutPath("Trade")));

    view->optLayout[0]->click();
    view->grdOptions()->SetColHidden(view->GetColByKey("5"), true);
    view->grdOptions()->SaveGrid(LayoutPath("Trade"));
    view->btnReset->click();
    EXPECT_FALSE(QFile::exists(LayoutPath("Trade")));
    EXPECT_TRUE(QFile::exists(LayoutPath("Income")));
    EXPECT_FALSE(view->grdOptions()->ColHidden(view->GetColByKey("5")));
    EXPECT_EQ(Texts(view->lstCols), QStringList{"Trade #"});
}
