// The close window on a real portfolio, opened by name as the trade view opens it and driven by
// object name.
#include "ClosingWindowTest.h"
#include "TradeViewStandIn.h"
#include "closing/CorporateActions.h"
#include "closing/Register.h"
#include "closing/frmCloseTrade.h"
#include "common/Keybox.h"
#include "common/faces/frmCloseTradeFace.h"
#include "common/modForms.h"
#include "controls/grid/Grid.h"
#include "controls/tabstrip/TabStrip.h"
#include "runtime/Regional.h"
#include "shell/frmAlert.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

namespace col = closing::col;

// The trade view's tab clicks as the close window made them: the tab, the button, and whether the
// month list was kept.
QStringList ViewClicks()
{
    QStringList calls;
    for (const auto &click : zvtest::TradeViewStandIn::clicks)
        calls << click.key + QString::number(click.button) + (click.kept ? "kept" : "");
    return calls;
}

class CloseWindow : public zvtest::ClosingWindowTest {
protected:
    void SetUp() override
    {
        ClosingWindowTest::SetUp();
        zvtest::TradeViewStandIn::clicks.clear();
        lots[0] = AddLot({.qty = 100, .price = 5, .date = "2024-03-03"});
        lots[1] = AddLot({.qty = 50, .price = 5.5, .date = "2024-03-10"});
        lots[2] = AddLot({.qty = 200, .price = 4.8, .date = "2024-03-20"});
    }
    // As the trade view's "Close Trade" opens it.
    frmCloseTrade *Open(std::int32_t buyId)
    {
        QWidget *w = Forms::LoadForm(frmCloseTradeFace::Name);
        if (!w)
            return nullptr;
        w->show();
        frmCloseTradeFace::ShowDetails(w, buyId);
        return qobject_cast<frmCloseTrade *>(w);
    }
    // As the trade view's "Close Trade" on a lot opens it: that lot first to close.
    frmCloseTrade *OpenOnLot(std::int32_t buyId)
    {
        QWidget *w = Forms::LoadForm(frmCloseTradeFace::Name);
        if (!w)
            return nullptr;
        w->show();
        frmCloseTradeFace::ShowLot(w, buyId);
        return qobject_cast<frmCloseTrade *>(w);
    }
    // A lot's Close Qty typed into its cell and entered.
    void TypeCloseQty(frmCloseTrade *w, int row, const QString &text)
    {
        zv::controls::Grid *g = w->grdTrades;
        g->Select(row, col::CloseQty);
        g->EditCell();
        QLineEdit *editor = nullptr;
        for (auto *e : g->View()->viewport()->findChildren<QLineEdit *>("gridEditor"))
            if (!e->isHidden())
                editor = e;
        ASSERT_TRUE(editor) << "row " << row;
        editor->clear();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Two lots of a trader's HFC holding in the savings account, as trade entry stored them: 5,090
    // @ 5.1479 (cost 26,202.81) and 5,620 @ 4.0724 (cost 22,886.89, entry brokerage 45.78 of which
    // 4.16 tax, its line 22,932.67).
    void AddHoldingLots()
    {
        older = AddLot({.qty = 5090, .price = 5.1479, .date = "2023-04-15", .account = savings});
        exec("UPDATE tblBuy SET TotalCost = 26202.81 WHERE Buy_ID = ?", {older});
        clicked = AddLot({.qty = 5620, .price = 4.0724, .date = "2023-11-16", .account = savings});
        exec("UPDATE tblBuy SET TotalCost = 22886.89, BrokerageIn = 45.78, Brokerage_Ex_In = 41.62, "
             "Brokerage_GST_In = 4.16, GST = 4.16 WHERE Buy_ID = ?",
             {clicked});
        TradeLine(clicked, 22932.67, "2023/11/16", savings);
    }
    double LineOf(const char *link, std::int32_t lot, const char *side)
    {
        return Num(scalar(QStringLiteral("SELECT %1 FROM tblLog WHERE %2 = ?").arg(side, link), {lot}));
    }
    void Type(Keybox *box, const QString &text)
    {
        box->clear();
        QTest::keyClicks(box, text);
    }
    QStringList Column(frmCloseTrade *w, int c)
    {
        QStringList out;
        for (int r = 1; r < w->grdTrades->Rows(); ++r)
            out << w->grdTrades->TextMatrix(r, c);
        return out;
    }
    std::int32_t lots[3] = {};
    std::int32_t older = 0, clicked = 0;
};

TEST_F(CloseWindow, ListsThePositionWithItsTotalRow)
{
    // The same code in another account is that account's position, not this one's.
    AddLot({.qty = 3000, .date = "2024-03-01", .account = savings});
    frmCloseTrade *w = Open(lots[1]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lblCode->text(), "BHP");
    EXPECT_EQ(w->lblAccount->text(), "Default Account");
    EXPECT_EQ(w->lblDescription->text(), "Long Share");
    EXPECT_EQ(w->txtQtytoClose->text(), "350");
    EXPECT_EQ(w->txtSellPrice->text(), "5");
    EXPECT_EQ(w->cmbBroker->currentText(), "Cheap Broker");
    EXPECT_EQ(w->lblWebSite->text(), "Go to Cheap Broker webiste...");
    EXPECT_FALSE(w->txtOCHEx->isEnabled());
    EXPECT_EQ(Column(w, col::OpenDate), (QStringList{"03/03/2024", "10/03/2024", "20/03/2024", "Total:"}));
    EXPECT_EQ(Column(w, col::CloseQty), (QStringList{"100", "50", "200", "350"}));
    // One close is one order: the minimum once, shared over the three lots by quantity.
    EXPECT_EQ(w->txtBrokerageInc->text(), "$19.95");
    EXPECT_EQ(Column(w, col::Brokerage).last(), "$19.95");
    EXPECT_FALSE(w->txtSellPrice->DataChanged());
}

TEST_F(CloseWindow, QuantityAndOrderReallocate)
{
    frmCloseTrade *w = Open(lots[0]);
    Type(w->txtQtytoClose, "220");
    EXPECT_EQ(Column(w, col::CloseQty), (QStringList{"100", "50", "70", "220"}));
    w->cmbOrderBy->setCurrentIndex(1);
    w->cmbOrderBy_Click();
    EXPECT_EQ(Column(w, col::OpenDate), (QStringList{"20/03/2024", "10/03/2024", "03/03/2024", "Total:"}));
    EXPECT_EQ(Column(w, col::CloseQty), (QStringList{"200", "20", "0", "220"}));

    // Above the open total: no word at a key, the box keeps every key and the lots are closed whole;
    // the save refuses the figure.
    const std::size_t told = ui->Requests().size();
    Type(w->txtQtytoClose, "351");
    EXPECT_EQ(ui->Requests().size(), told);
    EXPECT_EQ(w->txtQtytoClose->text(), "351");
    EXPECT_EQ(Column(w, col::CloseQty), (QStringList{"200", "50", "100", "350"}));
    ui->Reply(zv::ui::result::OK);
    emit w->cmdSave->clicked();
    EXPECT_EQ(ui->Requests().back().text, "You can not close more than you opened. Please check your opening Qty.");
    EXPECT_TRUE(IsFormLoaded(frmCloseTradeFace::Name));
    EXPECT_EQ(count("tblBuy WHERE TradeOpen = False"), 0);
}

// "1,000,000.00" typed key by key passes through "1,0" and "1,000": no key is lost and no figure is
// checked before the whole one. Of 5 held the save refuses it; of 2,000,000 it closes one million.
TEST_F(CloseWindow, AGroupedQuantityTypedKeyByKeyIsCheckedWhole)
{
    const std::int32_t few = AddLot({.qty = 5, .price = 5, .date = "2024-03-01", .account = savings});
    frmCloseTrade *w = Open(few);
    ASSERT_NE(w, nullptr);
    const std::size_t told = ui->Requests().size();
    Type(w->txtQtytoClose, "1,000,000.00");
    EXPECT_EQ(ui->Requests().size(), told);
    EXPECT_EQ(w->txtQtytoClose->text(), "1,000,000.00");
    ui->Reply(zv::ui::result::OK);
    emit w->cmdSave->clicked();
    EXPECT_EQ(ui->Requests().back().text, "You can not close more than you opened. Please check your opening Qty.");
    EXPECT_EQ(count("tblBuy WHERE TradeOpen = False"), 0);
    Forms::Unload(w);

    const std::int32_t many = AddLot({.qty = 2000000, .price = 5, .date = "2024-03-01", .account = savings});
    exec("DELETE FROM tblBuy WHERE Buy_ID = ?", {few});
    w = Open(many);
    ASSERT_NE(w, nullptr);
    Type(w->txtQtytoClose, "1,000,000.00");
    EXPECT_EQ(w->txtQtytoClose->text(), "1,000,000.00");
    ui->Reply(zv::ui::result::Yes); // continue to close
    emit w->cmdSave->clicked();
    EXPECT_FALSE(IsFormLoaded(frmCloseTradeFace::Name)) << ui->Requests().back().text.toStdString();
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Closing_Qty FROM tblBuy WHERE Buy_ID = ?", {many})), 1000000);
    EXPECT_DOUBLE_EQ(
        zv::CDbl(scalar("SELECT SUM(Opening_Qty) FROM tblBuy WHERE TradeOpen = True AND Account_ID = ?", {savings})),
        1000000);
}

// Thousands of dollars in the bold totals row, after the price changed them: every figure shows whole.
TEST_F(CloseWindow, EveryFigureOfTheTotalsRowShowsWhole)
{
    frmCloseTrade *w = Open(lots[0]);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(); // the window fitted to what it first showed
    Type(w->txtSellPrice, "31.40"); // 350 x 31.40 = 10,990 before fees
    zv::controls::Grid *g = w->grdTrades;
    const int totals = g->Rows() - 1;
    ASSERT_EQ(g->TextMatrix(totals, col::OpenDate), "Total:");
    EXPECT_TRUE(g->TextDisplay(totals, col::Total).startsWith("$10,9"))
        << g->TextDisplay(totals, col::Total).toStdString();
    for (int r = 1; r <= totals; ++r)
        for (int c = 0; c < g->Cols(); ++c) {
            if (g->ColHidden(c))
                continue;
            const QString shown = g->TextDisplay(r, c);
            // The style keeps three pixels either side of a cell's text.
            EXPECT_LE(QFontMetrics(g->CellFont(r, c)).horizontalAdvance(shown) + 6, g->ColWidthPx(c))
                << "row " << r << " column " << c << ": " << shown.toStdString();
        }
}

TEST_F(CloseWindow, TypedPriceMarksItChanged)
{
    frmCloseTrade *w = Open(lots[0]);
    Type(w->txtSellPrice, "6");
    EXPECT_TRUE(w->txtSellPrice->DataChanged());
    EXPECT_EQ(w->grdTrades->TextMatrix(1, col::TotalSellPrice), "$600.0000");
}

TEST_F(CloseWindow, SaveClosesRefreshesTheViewAndUnloads)
{
    Forms::registerForm(QStringLiteral("frmViewTrade"), [] {
        return new zvtest::TradeViewStandIn(zvtest::TradeViewStandIn::Tabs{{"3I", "Open Trades"}});
    });
    Forms::LoadForm(QStringLiteral("frmViewTrade"));
    frmCloseTrade *w = Open(lots[0]);
    Type(w->txtQtytoClose, "120");
    Type(w->txtSellPrice, "6");
    ui->Reply(zv::ui::result::Yes);
    emit w->cmdSave->clicked();
    EXPECT_EQ(ui->Requests().back().text, "Continue to close this trade?");
    EXPECT_EQ(ui->Requests().back().caption, "Broker Instructions");
    EXPECT_FALSE(IsFormLoaded(frmCloseTradeFace::Name));
    EXPECT_EQ(ViewClicks(), QStringList{"3I1"});
    EXPECT_FALSE(zv::CBool(Buy(lots[0], "TradeOpen")));
    EXPECT_FALSE(zv::CBool(Buy(lots[1], "TradeOpen")));
    EXPECT_DOUBLE_EQ(Num(Buy(lots[1], "Opening_Qty")), 20);
    EXPECT_TRUE(zv::CBool(Buy(lots[2], "TradeOpen")));
    ExpectBalancesRebuilt();
    Forms::unregisterForm(QStringLiteral("frmViewTrade"));
}

// Boxes the figures cannot be worked out from (a closing value beyond any amount, typed key by key, or
// a lot's multiplier beyond it) raise no error as they are typed: the save names what is too large
// before asking to continue, and every lot stays open with nothing on the ledger.
TEST_F(CloseWindow, FiguresBeyondAnyAmountAreNamedOnSaveAndNothingIsStored)
{
    const QString range = "Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.";
    const struct {
        const char *name;
        double multiplier;
        const char *price;
        QString message;
    } cases[] = {
        {"a typed price", 0, "1e308",
         "Closing Price is out of range. Please enter a number from 0 to 922,337,203,685,477."},
        // 1,000 x 1,000,000,000,000 is beyond the 922,337,203,685,477 an amount holds.
        {"a closing value", 0, "1000000000000",
         "The closing value (Qty to Close x Closing Price) is out of range. " + range},
        {"a lot's multiplier", 1e308, "6",
         "The closing value (Qty to Close x Closing Price) is out of range. " + range},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE tblBuy SET SharesinOption = ? WHERE Buy_ID = ?", {zv::Variant(c.multiplier), lots[0]});
        const long lines = count("tblLog");
        frmCloseTrade *w = Open(lots[0]);
        ASSERT_NE(w, nullptr);
        w->txtQtytoClose->setText("1000");
        Type(w->txtSellPrice, c.price);
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        emit w->cmdSave->clicked();
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_TRUE(IsFormLoaded(frmCloseTradeFace::Name));
        for (const std::int32_t lot : lots)
            EXPECT_TRUE(zv::CBool(Buy(lot, "TradeOpen")));
        EXPECT_EQ(count("tblLog"), lines);
        Forms::Unload(w);
    }
}

// A price or fee beyond what the lots' amounts hold is named by its box; nothing is asked or stored.
TEST_F(CloseWindow, ABoxBeyondItsAmountsIsNamedAndNothingIsStored)
{
    frmCloseTrade *w = Open(lots[0]);
    const QString range = "Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.";
    const struct {
        Keybox *frmCloseTrade::*box;
        const char *typed;
        QString message;
    } cases[] = {
        {&frmCloseTrade::txtSellPrice, "1e308",
         "Closing Price is out of range. Please enter a number from 0 to 922,337,203,685,477."},
        {&frmCloseTrade::txtSellPrice, "inf", "Closing Price is not a number. Please enter it as 1,234.56."},
        {&frmCloseTrade::txtStampDuty, "1e308", "Stamp Duty is out of range. " + range},
        {&frmCloseTrade::txtBrokerageInc, "NaN", "Brokerage Inc GST is not a number. Please enter it as 1,234.56."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        Type(w->txtSellPrice, "6");
        (w->*c.box)->setText(QString::fromLatin1(c.typed));
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        emit w->cmdSave->clicked();
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_TRUE(zv::CBool(Buy(lots[0], "TradeOpen")));
        (w->*c.box)->setText("0");
    }
}

// A closing price is read whole with the program's symbols or refused by name with the form it takes. Typed
// key by key, the lot's closing value (100 units) is that of the text in the box, never of the "130" it
// passed through; a text the reader refuses shows no figures and Save names it.
TEST_F(CloseWindow, APriceIsReadWholeWithTheProgramsSymbolsAndTheFiguresAreItsOwn)
{
    zv::RegionalSettings german = zv::RegionalSettings::Defaults();
    german.decimal = ",";
    german.grouping = ".";
    const struct {
        bool german;
        const char *typed, *value; // the first lot's closing value
        double stored; // 0: refused
    } cases[] = {
        {false, "1,205", "$120,500.0000", 1205},
        {false, "1.205", "$120.5000", 1.205},
        {false, "1.205,50", "", 0},
        {false, "130,50", "", 0},
        {true, "1,205", "$120,5000", 1.205},
        {true, "1.205", "$120.500,0000", 1205},
        {true, "1.205,50", "$120.550,0000", 1205.5},
        {true, "130,50", "$13.050,0000", 130.5},
        {true, "1,205.50", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.german ? " with a decimal comma" : " with a decimal point"));
        zv::RegionalSettings::SetCurrent(c.german ? german : zv::RegionalSettings::Defaults());
        // The oldest lot, closed first: 100 at 5.00.
        const std::int32_t lot = AddLot({.qty = 100, .price = 5, .date = "2024-01-01"});
        frmCloseTrade *w = Open(lot);
        ASSERT_TRUE(w);
        Type(w->txtQtytoClose, "100");
        Type(w->txtSellPrice, QString::fromLatin1(c.typed));
        EXPECT_EQ(Column(w, closing::col::TotalSellPrice).value(0), c.value);
        ui->Clear();
        if (c.stored == 0) {
            EXPECT_EQ(w->txtBrokerageInc->text(), "");
            EXPECT_EQ(w->grdTrades->TextMatrix(w->grdTrades->Rows() - 1, closing::col::ProfitLoss), "");
            ui->Reply(zv::ui::result::OK);
            emit w->cmdSave->clicked();
            ASSERT_EQ(ui->Messages().size(), 1u);
            EXPECT_EQ(ui->Messages()[0].text, QString("Closing Price is not a number. Please enter it as ") +
                                                  (c.german ? "1.234,56." : "1,234.56."));
            EXPECT_TRUE(zv::CBool(Buy(lot, "TradeOpen")));
            Forms::Unload(w);
            exec("DELETE FROM tblBuy WHERE Buy_ID = ?", {lot});
            continue;
        }
        ui->Reply(zv::ui::result::Yes);
        emit w->cmdSave->clicked();
        EXPECT_FALSE(zv::CBool(Buy(lot, "TradeOpen")));
        EXPECT_DOUBLE_EQ(Num(Buy(lot, "Closing_Price")), c.stored);
    }
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// A box emptied, or holding a figure the close refuses, leaves no figure of what it held before: the lots'
// figures, the fees and the totals go blank, and Save names the box.
TEST_F(CloseWindow, NoFigureStandsBesideABoxThatHoldsNoneTheCloseTakes)
{
    const struct {
        const char *name;
        const char *qty, *price; // typed first: the first lot's 100 units at the price
        const char *value; // its closing value then: 100 x the price
        const char *qtyAfter, *priceAfter; // then typed into the box; nullptr: emptied
        const char *message;
    } cases[] = {
        {"the price emptied", "100", "130.50", "$13,050.0000", "100", nullptr, "Please enter the closing price."},
        {"the price emptied after 1e3", "100", "1e3", "$100,000.0000", "100", nullptr,
         "Please enter the closing price."},
        {"a price below 0", "100", "6", "$600.0000", "100", "-0.01",
         "Closing Price is out of range. Please enter a number of 0 or more."},
        // 4.50 units are no 5 (nor 4) whole units of a lot.
        {"a fraction of a unit", "100", "6", "$600.0000", "4.50", "6",
         "Please enter a whole number of units to close."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        frmCloseTrade *w = Open(lots[0]);
        ASSERT_TRUE(w);
        Type(w->txtQtytoClose, c.qty);
        Type(w->txtSellPrice, c.price);
        ASSERT_EQ(Column(w, col::TotalSellPrice).value(0), c.value);
        ASSERT_NE(w->txtBrokerageInc->text(), "");
        Type(w->txtQtytoClose, c.qtyAfter);
        if (c.priceAfter) {
            Type(w->txtSellPrice, c.priceAfter);
        } else {
            w->txtSellPrice->selectAll();
            QTest::keyClick(w->txtSellPrice, Qt::Key_Backspace);
            ASSERT_EQ(w->txtSellPrice->text(), "");
        }
        for (const int figure : {col::TotalSellPrice, col::ProfitLoss, col::Brokerage, col::Total})
            EXPECT_EQ(Column(w, figure), QStringList({"", "", "", ""})) << figure; // three lots and the total
        for (Keybox *fee : {w->txtBrokerageInc, w->txtBrokerageEx, w->txtGST})
            EXPECT_EQ(fee->text(), "") << fee->objectName().toStdString();
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        emit w->cmdSave->clicked();
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_TRUE(zv::CBool(Buy(lots[0], "TradeOpen")));
        Forms::Unload(w);
    }
}

// A lot's costs shown are the share of them its close takes; once the quantity holds none the close takes,
// the lot shows them whole again, as when it was listed: 40 of its 100 units take 8.00 of its 20.00.
TEST_F(CloseWindow, ALotClosingNothingShowsItsCostsWhole)
{
    exec("UPDATE tblBuy SET Brokerage_Ex_In = 18.18, Brokerage_GST_In = 1.82 WHERE Buy_ID = ?", {lots[0]});
    frmCloseTrade *w = Open(lots[0]);
    ASSERT_TRUE(w);
    EXPECT_EQ(Column(w, col::Costs).value(0), "-$20.00");
    Type(w->txtSellPrice, "6");
    const struct {
        const char *qty;
        const char *costs;
    } steps[] = {{"40", "-$8.00"}, {"40.5", "-$20.00"}, {"40", "-$8.00"}, {"", "-$20.00"}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.qty);
        if (*s.qty) {
            Type(w->txtQtytoClose, s.qty);
        } else {
            w->txtQtytoClose->selectAll();
            QTest::keyClick(w->txtQtytoClose, Qt::Key_Backspace); // emptied as the user empties it
        }
        EXPECT_EQ(Column(w, col::Costs).value(0), s.costs);
    }
}

// A listed lot deleted, closed or consolidated in another window since the listing: Save says so before
// it asks anything, nothing of the close is stored and nothing is logged, and the window keeps its entries.
TEST_F(CloseWindow, ALotDeletedClosedOrConsolidatedMeanwhileIsSaidPlainlyAndNothingIsStored)
{
    const struct {
        const char *name;
        const char *change;
        QString message;
    } cases[] = {
        {"deleted", "DELETE FROM tblBuy WHERE Buy_ID = ?",
         "This trade has been deleted in another window, so nothing has been saved."},
        {"closed", "UPDATE tblBuy SET TradeOpen = False WHERE Buy_ID = ?",
         "This trade has been closed in another window, so nothing has been saved."},
        // 1 for 2: 50 at 5.50 become 25 at 11.00.
        {"consolidated", "UPDATE tblBuy SET Opening_Qty = 25, Opening_Price = 11 WHERE Buy_ID = ?",
         "The trade opened on 10/03/2024 has been changed in another window (quantity 50 is now 25, opening price "
         "$5.50 is now $11.00), so nothing has been saved."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        frmCloseTrade *w = Open(lots[0]);
        ASSERT_NE(w, nullptr);
        Type(w->txtQtytoClose, "120");
        Type(w->txtSellPrice, "6");
        exec(c.change, {lots[1]});
        const long lines = count("tblLog");
        const long rows = count("tblBuy");
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        emit w->cmdSave->clicked();
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_TRUE(IsFormLoaded(frmCloseTradeFace::Name));
        EXPECT_EQ(w->txtQtytoClose->text(), "120");
        EXPECT_TRUE(zv::CBool(Buy(lots[0], "TradeOpen")));
        EXPECT_DOUBLE_EQ(Num(Buy(lots[0], "Opening_Qty")), 100);
        EXPECT_EQ(count("tblLog"), lines);
        EXPECT_EQ(count("tblBuy"), rows);
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
        Forms::Unload(w);
        exec("DELETE FROM tblBuy WHERE Buy_ID = ?", {lots[1]});
        lots[1] = AddLot({.qty = 50, .price = 5.5, .date = "2024-03-10"});
    }
}

// The stop-loss notice's "Close the Trade..." lists the lot; a 1-for-2 consolidation in another window
// then makes the 100 at 5.00 50 at 10.00 (and the others 25 at 11.00, 100 at 9.60): Save refuses, naming
// the change, and stores nothing at all.
TEST_F(CloseWindow, TheNoticesCloseOfALotConsolidatedMeanwhileStoresNothing)
{
    auto *notice = new frmAlert();
    notice->DisplayAlert(QStringLiteral("Your trade for 100 BHP Shares has hit your stop loss"),
                         QStringLiteral("A Stop Loss Was Triggered"), lots[0], 5000, 1);
    QTest::mouseClick(notice->findChild<QLabel *>("lblViewTrade"), Qt::LeftButton);
    ASSERT_TRUE(IsFormLoaded(frmCloseTradeFace::Name));
    auto *w = qobject_cast<frmCloseTrade *>(LoadedForm.data());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lblCode->text(), "BHP");
    Type(w->txtQtytoClose, "100");
    Type(w->txtSellPrice, "6");

    closing::SplitEntry split;
    split.codeId = code;
    split.instrumentId = 2;
    split.company = "BHP";
    split.code = "BHP";
    split.held = "1";
    split.now = "2";
    split.date = zv::Date::FromYMD(2024, 6, 13);
    ASSERT_TRUE(closing::SaveSplit(split, Decimals));
    const QStringList tables = {"tblBuy", "tblLog", "tblMultipleEntry", "tblSplit"};
    const QString before = digest(tables);
    ui->Clear();
    ui->Reply(zv::ui::result::OK);
    emit w->cmdSave->clicked();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text, "The trade opened on 03/03/2024 has been changed in another window (quantity "
                                      "100 is now 50, opening price $5.00 is now $10.00), so nothing has been saved.");
    EXPECT_EQ(digest(tables), before);
    EXPECT_TRUE(IsFormLoaded(frmCloseTradeFace::Name));
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
}

// 2,000 @ 4.50 closed from the 5,620 lot sells from that lot: 9,000 - 8,144.80 - its share of the entry
// costs 16.29 (45.78 x 2,000 / 5,620 = 16.2918) - the brokerage 19.95 = 818.96. Opened without a lot the
// oldest lot goes first, as before. The split leaves every ledger line in whole cents, adding up to the
// lot's: 8,144.80 + 16.29 = 8,161.09 and 14,742.09 + 29.49 = 14,771.58 make 22,932.67.
TEST_F(CloseWindow, ACloseFromALotSellsThatLot)
{
    AddHoldingLots();
    frmCloseTrade *w = Open(clicked);
    ASSERT_NE(w, nullptr);
    Type(w->txtQtytoClose, "2000");
    EXPECT_EQ(Column(w, col::CloseQty), (QStringList{"2000", "0", "2000"}));

    frmCloseTradeFace::ShowLot(w, clicked);
    Type(w->txtQtytoClose, "2000");
    Type(w->txtSellPrice, "4.50");
    EXPECT_EQ(Column(w, col::CloseQty), (QStringList{"0", "2000", "2000"}));
    EXPECT_EQ(w->grdTrades->TextMatrix(2, col::Costs), "-$16.29");
    EXPECT_EQ(w->grdTrades->TextMatrix(2, col::ProfitLoss), "$818.9600");
    EXPECT_EQ(Column(w, col::ProfitLoss).last(), "$818.96");
    EXPECT_EQ(Column(w, col::Costs).last(), "-$16.29");

    ui->Reply(zv::ui::result::Yes);
    emit w->cmdSave->clicked();
    ASSERT_FALSE(IsFormLoaded(frmCloseTradeFace::Name)) << ui->Requests().back().text.toStdString();
    EXPECT_TRUE(zv::CBool(Buy(older, "TradeOpen")));
    EXPECT_DOUBLE_EQ(Num(Buy(older, "Opening_Qty")), 5090);
    EXPECT_DOUBLE_EQ(Num(Buy(clicked, "Closing_Qty")), 2000);
    const std::int32_t rest = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy WHERE Split_ID = ?", {clicked}));
    EXPECT_DOUBLE_EQ(Num(Buy(rest, "Opening_Qty")), 3620);
    EXPECT_DOUBLE_EQ(Num(Buy(clicked, "TotalCost")), 8144.8);
    EXPECT_DOUBLE_EQ(Num(Buy(rest, "TotalCost")), 14742.09);
    EXPECT_DOUBLE_EQ(Num(Buy(clicked, "BrokerageIn")), 16.29);
    EXPECT_DOUBLE_EQ(Num(Buy(rest, "BrokerageIn")), 29.49);
    EXPECT_DOUBLE_EQ(LineOf("Trade_IDOpen", clicked, "Debit"), 8161.09);
    EXPECT_DOUBLE_EQ(LineOf("Trade_IDOpen", rest, "Debit"), 14771.58);
    // Sold for 9,000 less the brokerage of 19.95.
    EXPECT_DOUBLE_EQ(LineOf("Trade_IDCLose", clicked, "Credit"), 8980.05);
    zv::db::Recordset log;
    log.Open("SELECT Credit, Debit, Balance FROM tblLog", db(), zv::db::adOpenForwardOnly, zv::db::adLockReadOnly,
             zv::db::adCmdText);
    for (; !log.Eof(); log.MoveNext())
        for (const char *amount : {"Credit", "Debit", "Balance"})
            EXPECT_EQ(zv::CCur(FieldValue(log.Value(amount))).Scaled() % 100, 0) << amount;
    ExpectBalancesRebuilt();
}

// Close Qty typed per lot: 1,000 of the older lot, 2,000 of the clicked one and 900 of a lot of 600,
// which closes its 600. The quantity is 3,600, worth 16,200 at 4.50: the minimum brokerage 19.95 (18.14
// and 1.81 tax), shared 1,000 : 2,000 : 600 as 5.54, 11.08 and 3.33. P/L: 4,500 - 5,147.90 - 5.54 =
// -653.44; 9,000 - 8,144.80 - 11.08 - 16.29 = 827.83; 2,700 - 2,520 - 3.33 = 176.67; in all 351.06.
// Choosing an order again spreads the 3,600 by that order.
TEST_F(CloseWindow, TypedCloseQtyClosesEachLotAsTyped)
{
    AddHoldingLots();
    const std::int32_t newer = AddLot({.qty = 600, .price = 4.2, .date = "2024-02-20", .account = savings});
    frmCloseTrade *w = OpenOnLot(clicked);
    ASSERT_NE(w, nullptr);
    Type(w->txtSellPrice, "4.50");
    w->grdTrades->Select(1, col::OpenQty);
    w->grdTrades->EditCell();
    EXPECT_FALSE(w->grdTrades->IsEditing()); // only Close Qty is typed into
    TypeCloseQty(w, 1, "1000");
    TypeCloseQty(w, 2, "2000");
    TypeCloseQty(w, 3, "900");
    EXPECT_EQ(Column(w, col::CloseQty), (QStringList{"1000", "2000", "600", "3600"}));
    EXPECT_EQ(w->txtQtytoClose->text(), "3600");
    EXPECT_EQ(w->txtBrokerageInc->text(), "$19.95");
    EXPECT_EQ(Column(w, col::Brokerage), (QStringList{"5.54", "11.08", "3.33", "$19.95"}));
    EXPECT_EQ(Column(w, col::ProfitLoss), (QStringList{"-$653.4400", "$827.8300", "$176.6700", "$351.06"}));
    // The price emptied takes the figures away, never the quantities typed; typed again, they come back.
    w->txtSellPrice->selectAll();
    QTest::keyClick(w->txtSellPrice, Qt::Key_Backspace);
    EXPECT_EQ(Column(w, col::CloseQty), (QStringList{"1000", "2000", "600", ""}));
    EXPECT_EQ(Column(w, col::ProfitLoss), (QStringList{"", "", "", ""}));
    Type(w->txtSellPrice, "4.50");
    EXPECT_EQ(Column(w, col::ProfitLoss), (QStringList{"-$653.4400", "$827.8300", "$176.6700", "$351.06"}));

    w->cmbOrderBy->setCurrentIndex(0);
    w->cmbOrderBy_Click();
    EXPECT_EQ(Column(w, col::CloseQty), (QStringList{"3600", "0", "0", "3600"}));

    TypeCloseQty(w, 1, "1000");
    TypeCloseQty(w, 2, "2000");
    TypeCloseQty(w, 3, "900");
    ui->Reply(zv::ui::result::Yes);
    emit w->cmdSave->clicked();
    ASSERT_FALSE(IsFormLoaded(frmCloseTradeFace::Name)) << ui->Requests().back().text.toStdString();
    const std::pair<std::int32_t, double> closed[] = {{older, 1000}, {clicked, 2000}, {newer, 600}};
    for (const auto &[lot, qty] : closed) {
        EXPECT_FALSE(zv::CBool(Buy(lot, "TradeOpen"))) << lot;
        EXPECT_DOUBLE_EQ(Num(Buy(lot, "Closing_Qty")), qty) << lot;
    }
    EXPECT_DOUBLE_EQ(
        Num(scalar("SELECT SUM(Opening_Qty) FROM tblBuy WHERE TradeOpen = True AND Account_ID = ?", {savings})),
        5090 - 1000 + 5620 - 2000);
    ExpectBalancesRebuilt();
}

TEST_F(CloseWindow, UnknownTradeListsNothing)
{
    frmCloseTrade *w = Open(9999);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->grdTrades->Rows(), 1);
    EXPECT_TRUE(w->lblCode->text().isEmpty());
}

// Not a check: a three-lot close, for a look by eye.
TEST_F(CloseWindow, Screenshot)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    frmCloseTrade *w = Open(lots[0]);
    Type(w->txtQtytoClose, "220");
    Type(w->txtSellPrice, "5.25");
    Type(w->txtStampDuty, "10");
    w->resize(760, 420);
    QCoreApplication::processEvents();
    w->grab().save(folder + "/frmCloseTrade.png");
}

} // namespace
