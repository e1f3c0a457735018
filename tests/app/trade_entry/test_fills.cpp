/*
 * Checks how the partial fills of a trade become one quantity and one average price. Table-driven
 * tests call the totalling and refusal functions directly; window tests then drive the grid window
 * in which the fills are edited. That window is loaded over a plain widget that takes the trade
 * window's name and holds its price and quantity boxes, so a test can read there what Save or
 * Close hands back. Replies to messages are queued before the action that raises them, and cells
 * are written before totals are calculated or Save is pressed.
 */
#include "AppEnvironment.h"
#include "common/Keybox.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "controls/grid/Grid.h"
#include "trade_entry/Fills.h"
#include "trade_entry/Register.h"
#include "trade_entry/frmMultiple.h"
#include "ui/TestBackend.h"

#include "runtime/Regional.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using trade_entry::FillText;

namespace {

TEST(FillTotals, TotalQuantityAndWeightedAverage)
{
    // The expected texts use a comma for thousands and a point for decimals, so the regional
    // settings are fixed before a figure is read or formatted.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    struct Row {
        std::vector<FillText> fills;
        const char *contracts;
        const char *price;
        bool fractional;
    };
    // The average weights each price by its quantity: 10.00 x 100 + 10.30 x 200 = 3,060, and over
    // 300 that gives 10.20. In the last row the comma belongs to the number, so 10 x 2,000 + 13 x
    // 1,000 = 33,000 over 3,000 gives 11.00.
    const Row rows[] = {
        {{{"10.00", "100"}, {"10.30", "200"}}, "300", "10.20", false},
        {{{"1234.5", "1000"}}, "1000", "1,234.50", false},
        {{{"1", "1"}, {"0", "2"}}, "3", "0.3333333", false}, // 7 decimals at most
        {{{"", "100"}, {"", "50"}}, "150", "", false}, // quantities without prices
        {{{"10", "5"}, {"10", "-5"}}, "0", "", false}, // no quantity, no average
        {{{"10", "2.5"}}, "2", "12.50", true}, // fractions cannot be stored
        {{{"10", "100"}, {frmMultiple::AddRowText(), frmMultiple::AddRowText()}}, "100", "10.00", false},
        {{{"10", "2,000"}, {"$13.00", "1,000"}}, "3000", "11.00", false}, // read whole, never "2"
    };
    for (const Row &r : rows) {
        const auto t = trade_entry::TotalFills(r.fills);
        EXPECT_EQ(t.contracts, r.contracts) << r.contracts << " " << r.price;
        EXPECT_EQ(t.averagePrice, r.price) << r.contracts << " " << r.price;
        EXPECT_EQ(t.fractionalQty, r.fractional) << r.contracts << " " << r.price;
    }
}

// Each fill needs a quantity above 0 and a price that reads as a number, both within their columns.
TEST(FillRefusal, NamesTheFirstFillThatCannotBeStored)
{
    struct Row {
        std::vector<FillText> fills;
        const char *message; // "" when the fills can be stored
    };
    // Where both cells of a fill are wrong the price is named, as "abc" with -50 shows. The last
    // row needs a check on the sum: either quantity fits its column, but together they make
    // 4,000,000,000, above 2,147,483,647.
    const Row rows[] = {
        {{{"10.50", "100"}, {"11.25", "200"}}, ""},
        {{{"10.50", "100"}, {"11.25", "200"}, {"abc", "-50"}},
         "Row 3: the price \"abc\" is not a number. Please enter it as 1,234.56."},
        {{{"10.50", "100"}, {"11.25", "-50"}}, "Row 2: the quantity must be more than 0."},
        {{{"10.50", "0"}}, "Row 1: the quantity must be more than 0."},
        {{{"10.50", ""}}, "Row 1: the quantity must be more than 0."},
        {{{"", ""}, {"10", "5"}}, ""}, // an empty row is no fill
        {{{"", "100"}}, ""}, // the entry window asks for the price
        {{{"12abc", "5"}},
         "Row 1: the price \"12abc\" is not a number. Please enter it as 1,234.56."}, // never its leading number
        {{{"10", "1e20"}}, "Row 1: the quantity is out of range. Please enter a number from 0 to 2,147,483,647."},
        {{{"10", "2x"}}, "Row 1: the quantity is not a number. Please enter it as 1,234."},
        {{{"10", "2,000"}}, ""},
        {{{"1e400", "5"}},
         "Row 1: the price is out of range. Please enter a number from -922,337,203,685,477.5807 to "
         "922,337,203,685,477.5807."},
        {{{"10", "2000000000"}, {"10", "2000000000"}},
         "The total quantity of the fills is out of range. Please enter a number from 0 to 2,147,483,647."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.message);
        EXPECT_EQ(trade_entry::FillRefusal(r.fills), QString::fromUtf8(r.message));
    }
}

// TearDown unloads the forms and runs pending events while env and ui still exist, because members
// are destroyed after TearDown has returned.
class FillsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
        trade_entry::Register();
        // The opening window's two boxes, found by name as the fills window finds them.
        opener = new QWidget;
        Forms::Enter(opener, "frmTrade");
        price = new Keybox(opener);
        price->setObjectName("txtPrice");
        qty = new Keybox(opener);
        qty->setObjectName("txtQty");
        dlg = static_cast<frmMultiple *>(Forms::LoadForm("frmMultiple"));
        // Matches the tag found on this window when the trade window's fills button opens it.
        dlg->Tag = "Open";
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        QCoreApplication::processEvents();
    }
    // Column 0 is the price and column 1 the quantity; row 0 holds the headings, so the first fill
    // is row 1. A further row has to be added with AddClickRow before it is filled.
    void Fill(int row, const QString &p, const QString &q)
    {
        dlg->grdContracts->SetTextMatrix(row, 0, p);
        dlg->grdContracts->SetTextMatrix(row, 1, q);
    }

    zvtest::AppEnvironment env;
    zv::ui::TestBackend ui;
    QWidget *opener = nullptr;
    Keybox *price = nullptr;
    Keybox *qty = nullptr;
    frmMultiple *dlg = nullptr;
};

TEST_F(FillsWindow, OpensWithOneEmptyFillAndTheTwoCommandRows)
{
    auto *g = dlg->grdContracts;
    // Headings, one empty fill and two command rows make four. The assertion ends the test before
    // it reads rows that are not there.
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->TextMatrix(0, 0), "Price");
    EXPECT_EQ(g->TextMatrix(0, 1), "Contracts/Shares");
    EXPECT_EQ(g->TextMatrix(1, 0), "");
    EXPECT_EQ(g->TextMatrix(2, 1), "Click to add new line (F4)");
    EXPECT_EQ(g->TextMatrix(3, 0), "Delete last row (F8)");
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Col(), 0);
    EXPECT_EQ(dlg->windowTitle(), "Multiple price entry");
    auto *strip = dlg->findChild<ctlTopBar *>();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->Caption(), "Multiple price entry");
}

TEST_F(FillsWindow, SaveHandsTotalsToTheTradeWindowAndOnlyHides)
{
    Fill(1, "10.00", "100");
    dlg->AddClickRow(true);
    Fill(2, "10.30", "200");
    dlg->CalcTotals();
    // Raised beforehand, so that the check after Save proves the handed-over price does not count
    // as a change still to be dealt with.
    price->SetDataChanged(true);
    dlg->btnSave->click();
    EXPECT_EQ(price->text(), "10.20");
    EXPECT_EQ(qty->text(), "300");
    EXPECT_FALSE(price->DataChanged());
    EXPECT_TRUE(IsFormLoaded("frmMultiple"));
    // The hidden window still holds its fills. FillRows leaves out the headings and counts from 0,
    // so index 1 is the fill in grid row 2.
    ASSERT_EQ(dlg->FillRows().size(), 2u);
    EXPECT_EQ(dlg->FillRows()[1].price, "10.30");
}

TEST_F(FillsWindow, SaveWithoutFillsSaysSoAndStaysOpen)
{
    ui.Reply(zv::ui::result::OK);
    dlg->show();
    dlg->btnSave->click();
    EXPECT_EQ(ui.Last().text, "You have not entered any prices. If your trade was only filled at one price then then "
                              "use the price field on the window below.");
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(FillsWindow, DeletingTheLastFillEmptiesItInsteadOfRemovingIt)
{
    Fill(1, "10", "5");
    dlg->AddClickRow(true);
    Fill(2, "11", "5");
    ASSERT_EQ(dlg->grdContracts->Rows(), 5);
    dlg->show();
    QApplication::setActiveWindow(dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    // With two fills the row itself goes, from 5 rows to 4. With one fill left the next press
    // clears its cells, so a line to type into remains.
    QTest::keyClick(dlg, Qt::Key_F8);
    EXPECT_EQ(dlg->grdContracts->Rows(), 4);
    QTest::keyClick(dlg, Qt::Key_F8);
    EXPECT_EQ(dlg->grdContracts->Rows(), 4);
    EXPECT_EQ(dlg->grdContracts->TextMatrix(1, 0), "");
    EXPECT_EQ(dlg->lblContracts->text(), "0");
}

// A wrong cell is told with its row and keeps what it held; Save refuses a wrong fill before handing anything on.
TEST_F(FillsWindow, AWrongFillIsNamedByItsRowAndNothingIsHandedOn)
{
    Fill(1, "10.50", "100");
    dlg->AddClickRow(true);
    Fill(2, "11.25", "200");
    dlg->AddClickRow(true);
    dlg->CalcTotals();
    // The third edit fits the quantity column by itself, but 300 + 2,147,483,600 = 2,147,483,900
    // passes the limit for the total.
    const struct {
        int col;
        const char *typed, *message;
    } edits[] = {
        {0, "abc", "Row 3: the price \"abc\" is not a number. Please enter it as 1,234.56."},
        {1, "-50", "Row 3: the quantity must be more than 0."},
        {1, "2147483600",
         "The total quantity of the fills is out of range. Please enter a number from 0 to 2,147,483,647."},
    };
    for (const auto &e : edits) {
        ui.Reply(zv::ui::result::OK);
        // The cell is emptied before BeforeEdit is emitted, so the empty text is what it held and
        // what a refusal has to bring back. The typed text must come after BeforeEdit, or it would
        // be taken for the old content.
        dlg->grdContracts->SetTextMatrix(3, e.col, QString());
        bool cancel = false;
        emit dlg->grdContracts->BeforeEdit(3, e.col, cancel);
        dlg->grdContracts->SetTextMatrix(3, e.col, QString::fromLatin1(e.typed));
        emit dlg->grdContracts->AfterEdit(3, e.col);
        EXPECT_EQ(ui.Last().text, QString::fromUtf8(e.message));
        EXPECT_EQ(dlg->grdContracts->TextMatrix(3, e.col), "");
    }
    // Still the 100 + 200 of the first two fills: none of the refused edits reached the totals.
    EXPECT_EQ(dlg->lblContracts->text(), "300");

    // Written by the program (stored fills), the same fill is refused on Save.
    Fill(3, "abc", "-50");
    ui.Reply(zv::ui::result::OK);
    dlg->btnSave->click();
    EXPECT_EQ(ui.Last().text, "Row 3: the price \"abc\" is not a number. Please enter it as 1,234.56.");
    EXPECT_EQ(price->text(), "");
    EXPECT_EQ(qty->text(), "");
}

TEST_F(FillsWindow, CloseEmptiesThePriceAndDiscardsTheFills)
{
    price->setText("5.00");
    // Unlike Save, Close unloads the window; events are run so that this has finished before it is
    // checked.
    dlg->btnClose->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(price->text(), "");
    EXPECT_FALSE(IsFormLoaded("frmMultiple"));
}

} // namespace
