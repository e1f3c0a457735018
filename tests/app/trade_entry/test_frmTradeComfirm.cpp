#include "TradeEntryTest.h"
#include "common/FigureLabels.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/tabstrip/TabStrip.h"
#include "refdata/DefaultData.h"
#include "runtime/Regional.h"
#include "trade_entry/frmMultiple.h"
#include "trade_entry/frmTrade.h"
#include "trade_entry/frmTradeComfirm.h"
#include "trade_entry/frmTradeFace.h"
#include "trade_view/TradeGridEdits.h"

#include "controls/grid/Grid.h"
#include "runtime/Regional.h"

#include "QStringPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using zv::controls::TabStrip;

namespace {

// Stand-ins for the windows the confirmation refreshes or opens, with the members it calls by name.
class ViewStandIn : public QWidget {
    Q_OBJECT
public:
    // The second tab is selected, not the first, so the key recorded in calls shows that the
    // refresh passes the tab the user is on.
    ViewStandIn()
    {
        auto *strip = new TabStrip(this);
        strip->setObjectName(QStringLiteral("tabStrip"));
        strip->Add(QStringLiteral("1I"), QStringLiteral("All Trades"));
        strip->Add(QStringLiteral("3I"), QStringLiteral("Open Positions"));
        strip->SetSelected(QStringLiteral("3I"));
    }
    // Found by name and argument types through the meta-object, so the name and the parameter list
    // are a contract with the caller: a changed type compiles here but the call no longer finds
    // the method. The arguments are joined to one string, for example "3I 1 0 0 0", so that a test
    // compares them in one step.
    Q_INVOKABLE void tabStrip_TabClick(const zv::controls::TabStrip::Tab &theTab, int iButton, int Shift, double x,
                                       double y)
    {
        calls << QStringLiteral("%1 %2 %3 %4 %5").arg(theTab.key).arg(iButton).arg(Shift).arg(x).arg(y);
    }
    // Static, because the window is made by a registered factory and the test holds no pointer to
    // it. The record therefore outlives the window and has to be cleared before each test.
    static inline QStringList calls;
};

// Counts the reloads of the cash register, so that a test can tell one refresh from none or from
// two.
class BankingStandIn : public QWidget {
    Q_OBJECT
public:
    Q_INVOKABLE void LoadGrid() { ++loads; }
    static inline int loads = 0;
};

// Takes both ways in which the confirmation hands a trade to the notes window: texts put into
// labels for a new trade, and a call of Update for an edited one.
class NotesStandIn : public QWidget {
    Q_OBJECT
public:
    NotesStandIn()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(TopBar = new ctlTopBar(this));
        // The labels are looked up by object name, and that lookup is case-sensitive: "lblcode_ID"
        // has a small c and must keep it.
        for (const char *name : {"lblcode_ID", "lblCode", "lblTrade_ID"}) {
            auto *label = new QLabel(this);
            label->setObjectName(QString::fromLatin1(name));
            layout->addWidget(label);
        }
    }
    // The flag is written as 1 or 0, so a call for trade 12 with true is recorded as "12 1".
    Q_INVOKABLE void Update(int ID, bool blnIsNotes) { updates << QStringLiteral("%1 %2").arg(ID).arg(blnIsNotes); }
    // The name must be one of the three given in the constructor; any other finds no label and the
    // null result is dereferenced.
    QString Label(const char *name) const { return findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    ctlTopBar *TopBar = nullptr;
    static inline QStringList updates;
};

// Fixture with a small set of accounts, systems, finance providers and one broker whose ids and
// amounts are fixed, so that expected rows and cents can be worked out by hand.
class ConfirmTrade : public zvtest::TradeEntryTest {
protected:
    void SetUp() override
    {
        zvtest::TradeEntryTest::SetUp();
        // Emptied first so that the ids below are free and the lists of the confirmation hold
        // exactly the rows added here.
        for (const char *table : {"tblAccount", "tblSystem", "tblFinance", "tblBroker"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        struct Row {
            int id;
            const char *name;
            bool active;
        };
        // Id 2 is inactive in all three tables and id 1 active. Tests rely on this: id 2 stands
        // for a stored choice that is no longer offered, and the account list has two entries, ids
        // 1 and 3.
        for (const Row &r : {Row{1, "Trading", true}, Row{2, "Closed Account", false}, Row{3, "Super Fund", true}})
            exec("INSERT INTO tblAccount (Account_ID, Accountname, Active, Account_Type_ID) VALUES (?, ?, ?, 1)",
                 {r.id, QString(r.name), r.active});
        for (const Row &r : {Row{1, "Breakout", true}, Row{2, "Retired", false}})
            exec("INSERT INTO tblSystem (System_ID, SystemName, Active) VALUES (?, ?, ?)",
                 {r.id, QString(r.name), r.active});
        for (const Row &r : {Row{1, "Own Funds", true}, Row{2, "Old Lender", false}})
            exec("INSERT INTO tblFinance (Finance_ID, FinancerName, Active, DaysInYear, Long_percent, Short_Percent) "
                 "VALUES (?, ?, ?, 365, 0, 0)",
                 {r.id, QString(r.name), r.active});
        // 0.11 % with a minimum of 29.95 including tax at 10 %, no clearing fee.
        exec("INSERT INTO tblBroker (Broker_ID, CompanyName, Fee, Percent_Fee, Taxrate, Clearing_House_Fees, "
             "Brokerage_System, Min_fee_inc_GST, percent_fee_inc_GST, GST_Brokerage_Round, GST_OCH_Round, "
             "Round_Option_Price, OCH_GST, Active, [Default]) VALUES (1, 'Cheap Trades', 29.95, 0.11, 10, 0, 0, True, "
             "False, False, False, False, False, True, True)");
        // Four decimals are why amounts appear as "$12.5000" in the expected texts. A test that
        // wants other places must change this before it loads the entry window.
        Decimals = 4;
        DefaultAccountId = 1;
        DefaultSystemId = 1;
        DefaultFinanceId = 1;
        // These are static and would otherwise carry the calls of an earlier test into this one.
        ViewStandIn::calls.clear();
        BankingStandIn::loads = 0;
        NotesStandIn::updates.clear();
    }

    void TearDown() override
    {
        Forms::UnloadAll();
        for (const char *name : {"frmViewTrade", "frmBanking", "frmNotes"})
            Forms::unregisterForm(QString::fromLatin1(name));
        zvtest::TradeEntryTest::TearDown();
    }

    // The entry window with a long share trade of 1000 BHP at 5.00 typed in; the fees follow by themselves.
    frmTrade *EnterShareTrade()
    {
        auto *t = qobject_cast<frmTrade *>(Forms::LoadForm(QStringLiteral("frmTrade")));
        if (!t)
            return nullptr;
        // Each text set here triggers the window's own recalculation, so no fee is typed. The
        // value is 1000 x 5.00 = 5,000; 0.11 % of it is 5.50, below the minimum, so the brokerage
        // is 29.95 and the whole cost 5,029.95.
        Choose(t->cmbLongShort, "Long");
        t->txtSecurityCode->setText(QStringLiteral("BHP"));
        t->txtPrice->setText(QStringLiteral("5"));
        t->txtQty->setText(QStringLiteral("1000"));
        return t;
    }

    // Loads the confirmation without the entry window's Save, so the checks and the description
    // which that Save supplies are skipped. The details text is therefore set by hand; it ends up
    // as the Description of the ledger line. Returns null if the window cannot be loaded.
    frmTradeComfirm *Confirm()
    {
        auto *c = qobject_cast<frmTradeComfirm *>(Forms::LoadForm(QStringLiteral("frmTradeComfirm")));
        if (c)
            c->lblTradeDetails->setText(QStringLiteral("Open Long 1000 BHP Share @ $5.00"));
        return c;
    }

    // A true answer also leaves the window in LoadedForm, which the tests read straight
    // afterwards. Asking about a second window in between would change what LoadedForm refers to.
    static bool Loaded(const char *name) { return IsFormLoaded(QString::fromLatin1(name)); }

    // Types one fill per grid row of the fills window, adding rows as the user does.
    static void TypeFills(frmMultiple *fills, std::initializer_list<std::pair<const char *, const char *>> rows)
    {
        // Data rows start at 1, and the first one is there already, so a row is added only from
        // the second fill on. Column 0 takes the price and column 1 the quantity.
        int row = 1;
        for (const auto &[price, qty] : rows) {
            if (row > 1)
                fills->AddClickRow(true);
            fills->grdContracts->SetTextMatrix(row, 0, QString::fromLatin1(price));
            fills->grdContracts->SetTextMatrix(row, 1, QString::fromLatin1(qty));
            ++row;
        }
        // Run once after the last cell, so that the totals cover all the rows typed.
        fills->CalcTotals();
    }
};

// The plain path through the confirmation: the defaults are preselected, one choice is changed,
// and one save writes the lot and its ledger line under the same account.
TEST_F(ConfirmTrade, NewTradeIsStoredWithItsLedgerLineAndBothWindowsClose)
{
    // A guarded pointer, because the save closes this window. It must still be valid for the id
    // check straight after the click and null once Drain has run the deferred deletion.
    QPointer<frmTrade> trade = EnterShareTrade();
    ASSERT_TRUE(trade);
    frmTradeComfirm *confirm = Confirm();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->cmbAccount->currentText(), "Trading");
    EXPECT_EQ(confirm->cmbSystem->currentText(), "Breakout");
    EXPECT_EQ(confirm->cmbFinance->currentText(), "Own Funds");
    EXPECT_EQ(confirm->cmbAccount->count(), 2); // the inactive account is not offered
    // isHidden tells the state of the box itself; isVisible would also be false merely because a
    // parent window is not shown.
    EXPECT_TRUE(confirm->chkInsurance->isHidden());
    // An account other than the default 1 is picked, so that the 3 found in both tables can only
    // come from the list.
    confirm->cmbAccount->setCurrentIndex(confirm->cmbAccount->findText("Super Fund"));

    confirm->btnSave->click();

    ASSERT_EQ(count("tblBuy"), 1) << zvtest::LoggedErrors().join("\n").toStdString();
    const std::int32_t id = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy"));
    EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblBuy")), 3);
    EXPECT_EQ(zv::CLng(scalar("SELECT System_ID FROM tblBuy")), 1);
    EXPECT_EQ(zv::CLng(scalar("SELECT Finance_ID FROM tblBuy")), 1);
    EXPECT_FALSE(zv::CBool(scalar("SELECT Insurance FROM tblBuy")));
    EXPECT_EQ(count("tblLog"), 1);
    EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblLog WHERE Trade_IDOpen = ?", {id})), 3);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), "Open Long 1000 BHP Share @ $5.00");
    ASSERT_TRUE(trade);
    EXPECT_EQ(trade->lblTrade_ID->text(), QString::number(id)); // a second Save could only overwrite it
    EXPECT_FALSE(Loaded("frmTrade"));
    EXPECT_FALSE(Loaded("frmTradeComfirm"));
    // No answers were queued, because a good save with no notes question is expected to say
    // nothing.
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
    Drain();
    EXPECT_FALSE(trade);
}

// The same trade through the entry window's own Save, which has to describe the trade, open the
// confirmation as a modal window and let it do the writing.
TEST_F(ConfirmTrade, SaveOfTheEntryWindowHandsOverAndTheConfirmationWritesTheTrade)
{
    frmTrade *trade = EnterShareTrade();
    ASSERT_TRUE(trade);
    QString shown;
    // Queued before the click, so that it fires in the first event loop to run after it, with the
    // modal confirmation open. Queued after the click, it could come too late to press anything.
    // An ASSERT in here ends only the lambda, and the row counts below then catch a save that
    // never happened.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(Loaded("frmTradeComfirm"));
        auto *confirm = qobject_cast<frmTradeComfirm *>(LoadedForm.data());
        shown = confirm->lblTradeDetails->text();
        EXPECT_TRUE(confirm->isModal());
        confirm->btnSave->click();
    });
    trade->btnSave->click();
    Drain();
    EXPECT_TRUE(shown.startsWith("Open Long 1000 BHP Share @ $5.0")) << shown.toStdString();
    ASSERT_EQ(count("tblBuy"), 1) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalCost FROM tblBuy")), 5000);
    // 5,000 plus the brokerage of 29.95. The balance is the same amount below zero because this is
    // the first line of the ledger.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog")), 5029.95);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Balance FROM tblLog")), -5029.95);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), shown);
    EXPECT_EQ(zv::CStr(scalar("SELECT Code FROM tblCodes")), "BHP");
    EXPECT_FALSE(Loaded("frmTrade"));
    EXPECT_FALSE(Loaded("frmTradeComfirm"));
}

// "2,000" opens 2,000 units, in the confirmation and on the ledger line alike, never its first group.
TEST_F(ConfirmTrade, AGroupedQuantityIsDescribedAndStoredAsTheNumberRead)
{
    frmTrade *trade = EnterShareTrade();
    ASSERT_TRUE(trade);
    // Replaces the 1000 typed by EnterShareTrade; the comma is the grouping symbol of the default
    // settings. Reading only up to it would give 2 units, and the cost below would be 10 instead
    // of 10,000.
    trade->txtQty->setText("2,000");
    QString shown;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(Loaded("frmTradeComfirm"));
        auto *confirm = qobject_cast<frmTradeComfirm *>(LoadedForm.data());
        shown = confirm->lblTradeDetails->text();
        confirm->btnSave->click();
    });
    trade->btnSave->click();
    Drain();
    EXPECT_TRUE(shown.startsWith("Open Long 2000 BHP Share @ $5.0")) << shown.toStdString();
    ASSERT_EQ(count("tblBuy"), 1) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Qty FROM tblBuy")), 2000);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalCost FROM tblBuy")), 10000); // 2,000 x 5.00
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), shown);
}

// A price box that holds no number keeps it when left, and Save names the box: no lot at a price of 0.
TEST_F(ConfirmTrade, APriceWithoutANumberIsKeptAndRefusedByName)
{
    // The limits of a signed 64-bit whole number of ten-thousandths: 9,223,372,036,854,775,807
    // divided by 10,000 gives the upper figure.
    const QString range = "Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.";
    const struct {
        QString typed;
        QString message;
    } cases[] = {
        {"--5", "Opening Price is not a number. Please enter it as 1,234.56."},
        {"1e", "Opening Price is not a number. Please enter it as 1,234.56."},
        {"abc", "Opening Price is not a number. Please enter it as 1,234.56."},
        {"1,2,3", "Opening Price is not a number. Please enter it as 1,234.56."},
        {QString(5000, QLatin1Char('9')), "Opening Price is out of range. " + range},
    };
    for (const auto &c : cases) {
        // Cut to twelve characters, because one of the texts is 5,000 digits long and would swamp
        // the test output.
        SCOPED_TRACE(c.typed.left(12).toStdString());
        frmTrade *trade = EnterShareTrade();
        ASSERT_TRUE(trade);
        trade->txtPrice->setText(c.typed);
        // Setting a text does not move the focus, so the signal that leaving the box would send is
        // emitted by hand. The typed text has to survive it: a box rewritten to 0 would hide the
        // mistake from the user and from Save.
        emit trade->txtPrice->LostFocus();
        EXPECT_EQ(trade->txtPrice->text(), c.typed);
        EXPECT_EQ(trade->lblTotal->text(), ""); // no figure of another price
        // The answer has to be waiting before the click, since the message is raised and answered
        // inside it.
        ui->Reply(zv::ui::result::OK);
        trade->btnSave->click();
        Drain();
        EXPECT_EQ(ui->Last().text, c.message);
        EXPECT_FALSE(Loaded("frmTradeComfirm"));
        EXPECT_EQ(count("tblBuy"), 0);
        EXPECT_EQ(count("tblLog"), 0);
        // A refused save leaves the window open with the bad text, so it is unloaded for the next
        // case to start from a new one.
        Forms::Unload(trade);
        Drain();
    }
}

// A price is read whole in the form the program shows numbers, with its decimal and grouping symbols, or
// refused by name with that form: "1,205" is 1.205 with a decimal comma and 1,205 with a decimal point,
// never 1 nor 1,205 in the wrong one. The position (100 units) follows every key of the box and is never
// a figure of another text; the box left shows the price in the same form and the lot stores it.
TEST_F(ConfirmTrade, APriceIsReadWholeWithTheProgramsSymbolsOrRefusedByName)
{
    // Only the two symbols are swapped. The dollar sign stays in front, which is why the expected
    // texts look like "-$120,5000".
    zv::RegionalSettings german = zv::RegionalSettings::Defaults();
    german.decimal = ",";
    german.grouping = ".";
    // position is the text of lblPremium and left the text of the price box once left. A stored
    // value of 0 marks a refusal, so an accepted price of 0 cannot be listed here.
    const struct {
        bool german;
        const char *typed, *position, *left;
        double stored; // 0: refused
    } cases[] = {
        {false, "1,205", "-$120,500.0000", "1,205.0000", 1205},
        {false, "1.205", "-$120.5000", "1.2050", 1.205},
        {false, "1.205,50", "", "1.205,50", 0},
        {false, "130,50", "", "130,50", 0},
        {true, "1,205", "-$120,5000", "1,2050", 1.205},
        {true, "1.205", "-$120.500,0000", "1.205,0000", 1205},
        {true, "1.205,50", "-$120.550,0000", "1.205,5000", 1205.5},
        {true, "130,50", "-$13.050,0000", "130,5000", 130.5},
        {true, "1,205.50", "", "1,205.50", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.german ? " with a decimal comma" : " with a decimal point"));
        // Accepted cases leave a lot behind; without this the count of 1 further down would hold
        // only for the first of them.
        exec("DELETE FROM tblBuy");
        exec("DELETE FROM tblLog");
        // Set before the window is loaded, so that it is built and filled under the settings being
        // tested. The 5 and the 1000 typed by EnterShareTrade hold no symbols and read the same
        // either way.
        zv::RegionalSettings::SetCurrent(c.german ? german : zv::RegionalSettings::Defaults());
        frmTrade *trade = EnterShareTrade();
        ASSERT_TRUE(trade);
        trade->txtQty->setText("100");
        const QString typed = QString::fromLatin1(c.typed);
        // The text grows by one character at a time, each a separate change of the box. "130,50"
        // passes through a valid "130" on the way, so figures worked out for that price must be
        // taken away again when the comma makes the text unreadable.
        for (qsizetype keys = 1; keys <= typed.size(); ++keys)
            trade->txtPrice->setText(typed.left(keys));
        // 100 units times the price, negative because a purchase costs money: 1.205 gives -120.50
        // and 1205 gives -120,500. For a refused text the label has to be empty.
        EXPECT_EQ(trade->lblPremium->text(), c.position);
        if (c.stored == 0) { // nor the brokerage of the "130" the box passed through
            EXPECT_EQ(trade->txtBrokerageInc->text(), "");
        }
        emit trade->txtPrice->LostFocus();
        EXPECT_EQ(trade->txtPrice->text(), c.left);
        EXPECT_EQ(trade->lblPremium->text(), c.position);
        // Earlier messages are dropped so that Last() below can only be one from this case.
        ui->Clear();
        if (c.stored == 0) {
            ui->Reply(zv::ui::result::OK);
            trade->btnSave->click();
            Drain();
            // The sample number in the message is written with the current symbols, so the user is
            // shown the form that will be accepted.
            EXPECT_EQ(ui->Last().text, QString("Opening Price is not a number. Please enter it as ") +
                                           (c.german ? "1.234,56." : "1,234.56."));
            EXPECT_FALSE(Loaded("frmTradeComfirm"));
            EXPECT_EQ(count("tblBuy"), 0);
            Forms::Unload(trade);
            Drain();
            continue;
        }
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(Loaded("frmTradeComfirm"));
            qobject_cast<frmTradeComfirm *>(LoadedForm.data())->btnSave->click();
        });
        trade->btnSave->click();
        Drain();
        ASSERT_EQ(count("tblBuy"), 1) << zvtest::LoggedErrors().join("\n").toStdString();
        EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Price FROM tblBuy")), c.stored);
        // Computed from the stored price, so a price shown correctly but read wrongly elsewhere
        // would fail here: 130.5 has to cost 13,050.
        EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalCost FROM tblBuy")), 100 * c.stored);
    }
    // The settings are global, so they are put back for the tests that follow.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// A price typed key by key as a keyboard types it in each locale: a space for the no-break space that groups
// French figures, an apostrophe for the Swiss one. A comma under a decimal point reaches the box and the
// price is named, never stored a hundred times over without it.
TEST_F(ConfirmTrade, APriceTypedOnTheKeyboardIsReadInTheLocalesFormOrRefusedByName)
{
    // The keys are plain ASCII while the text left in the box uses the locale's own grouping
    // character: U+202F in French, U+00A0 in Swedish, U+2019 in Swiss German. The Indian case
    // groups by two after the first three digits, so 1,23,456.78 is 123456.78.
    const struct {
        const char *locale, *keys;
        const char *left; // the box's text once left: the locale's own form, or as typed when refused
        double stored; // 0: refused
        const char *message;
    } cases[] = {
        {"fr_FR", "1 234,56", "1\u202F234,5600", 1234.56, ""},
        {"fr_FR", "55.80", "55.80", 0, "Opening Price is not a number. Please enter it as 1 234,56."},
        {"sv_SE", "1 234,56", "1\u00A0234,5600", 1234.56, ""},
        {"de_CH", "1'234.56", "1\u2019234.5600", 1234.56, ""},
        {"de_CH", "1234,56", "1234,56", 0, "Opening Price is not a number. Please enter it as 1'234.56."},
        {"en_IN", "1,23,456.78", "1,23,456.7800", 123456.78, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.keys);
        exec("DELETE FROM tblBuy");
        exec("DELETE FROM tblLog");
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        frmTrade *trade = EnterShareTrade();
        ASSERT_TRUE(trade);
        trade->txtQty->setText("1");
        // The box still holds the 5 from EnterShareTrade, and typed keys are added to what is
        // there.
        trade->txtPrice->clear();
        // Key events pass through the box's own key handling, which setText goes around. A key
        // that is filtered out would show only this way, and the next check would then find the
        // text shorter than typed.
        QTest::keyClicks(trade->txtPrice, QString::fromLatin1(c.keys));
        EXPECT_EQ(trade->txtPrice->text(), QString::fromLatin1(c.keys)); // every key kept
        emit trade->txtPrice->LostFocus();
        // Decoded as UTF-8 because the grouping characters lie outside Latin-1; the keys above do
        // not need it.
        EXPECT_EQ(trade->txtPrice->text(), QString::fromUtf8(c.left));
        ui->Clear();
        if (c.stored == 0) {
            ui->Reply(zv::ui::result::OK);
            trade->btnSave->click();
            Drain();
            // Exactly one message: leaving the box with a text it cannot read says nothing by
            // itself, and only Save names it.
            ASSERT_EQ(ui->Messages().size(), 1u);
            EXPECT_EQ(ui->Last().text, QString::fromLatin1(c.message));
            EXPECT_EQ(count("tblBuy"), 0);
            Forms::Unload(trade);
            Drain();
            continue;
        }
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(Loaded("frmTradeComfirm"));
            qobject_cast<frmTradeComfirm *>(LoadedForm.data())->btnSave->click();
        });
        trade->btnSave->click();
        Drain();
        ASSERT_EQ(count("tblBuy"), 1) << zvtest::LoggedErrors().join("\n").toStdString();
        EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Price FROM tblBuy")), c.stored);
    }
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// An Open Date typed with its month named in the user's language or in English is the lot's date. One the
// box cannot read is told where it was typed, and Save names it again while the box shows its last good
// date in its place: the lot is never stored at that date instead. A text still in the box when Save is
// pressed from the keyboard is read first.
TEST_F(ConfirmTrade, AnOpenDateTypedWithAMonthNameIsStoredAndOneTheBoxRefusesNeverIs)
{
    // A day of 0 marks a refused text. The cases cover both ways to Save, since a text that is
    // still in the box has not been read yet when the button is pressed.
    const struct {
        const char *locale, *typed;
        bool leave; // the box left before Save (Tab), or Save pressed with the text still in it
        int day, month; // of 2024; 0: refused
    } cases[] = {
        {"de_DE", "5 März 2024", true, 5, 3},         {"de_DE", "5. Dez. 2023", false, 5, 12},
        {"de_DE", "5 March 2024", true, 5, 3},        {"fr_FR", "5 mars 2024", true, 5, 3},
        {"fr_FR", "samedi 2 mars 2024", false, 2, 3}, {"de_DE", "5 mars 2024", true, 0, 0}, // French under German
        {"fr_FR", "5 März 2024", false, 0, 0},        {"C", "5 März 2024", true, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed + (c.leave ? " left" : " not left"));
        exec("DELETE FROM tblBuy");
        exec("DELETE FROM tblLog");
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        frmTrade *trade = EnterShareTrade();
        ASSERT_TRUE(trade);
        // The line edit inside the picker. Setting its text alone leaves the date unread, as if
        // the user were still typing.
        auto *date = trade->dtBuyDate->findChild<QLineEdit *>();
        ASSERT_TRUE(date);
        // Kept for comparison: after a refusal the picker has to show this date again and not some
        // part of the typed one.
        const QString shownBefore = trade->dtBuyDate->Text();
        date->setText(QString::fromUtf8(c.typed));
        ui->Clear();
        const QString refusal = QString::fromUtf8("\"%1\" in Open Date is not a date.").arg(QString::fromUtf8(c.typed));
        if (c.leave) {
            // An answer is queued only where a message is expected, so that none is left over for
            // a later one.
            if (c.day == 0)
                ui->Reply(zv::ui::result::OK);
            // Stands for leaving the box with Tab: the picker reads the text now and either takes
            // the date or refuses it on the spot.
            emit date->editingFinished();
            if (c.day == 0) {
                ASSERT_EQ(ui->Messages().size(), 1u);
                EXPECT_TRUE(ui->Last().text.startsWith(refusal)) << ui->Last().text.toStdString();
                EXPECT_EQ(trade->dtBuyDate->Text(), shownBefore); // its last good date, today's
            }
        }
        if (c.day == 0) {
            ui->Reply(zv::ui::result::OK);
            QTimer::singleShot(0, [&] { // a confirmation is the fault: closed so the test goes on
                if (Loaded("frmTradeComfirm"))
                    qobject_cast<frmTradeComfirm *>(LoadedForm.data())->btnCancel->click();
            });
            trade->btnSave->click();
            Drain();
            // A text refused on leaving is told once there and once more by Save, hence two
            // messages. One still in the box is told by Save alone.
            ASSERT_EQ(ui->Messages().size(), c.leave ? 2u : 1u);
            EXPECT_TRUE(ui->Last().text.startsWith(refusal)) << ui->Last().text.toStdString();
            EXPECT_FALSE(Loaded("frmTradeComfirm"));
            EXPECT_EQ(count("tblBuy"), 0);
            EXPECT_EQ(count("tblLog"), 0);
            Forms::Unload(trade);
            Drain();
            continue;
        }
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(Loaded("frmTradeComfirm"));
            qobject_cast<frmTradeComfirm *>(LoadedForm.data())->btnSave->click();
        });
        trade->btnSave->click();
        Drain();
        // Checked before the stored date, so that a date wrongly refused shows its message in the
        // failure.
        EXPECT_TRUE(ui->Messages().empty()) << ui->Last().text.toStdString();
        ASSERT_EQ(count("tblBuy"), 1) << zvtest::LoggedErrors().join("\n").toStdString();
        // The table holds no year. The December case is the one from 2023 and the others are from
        // 2024, so a new December date of another year would need a field of its own.
        EXPECT_EQ(zv::CDate(scalar("SELECT BuyDate FROM tblBuy")),
                  zv::Date::FromYMD(c.month == 12 ? 2023 : 2024, c.month, c.day));
    }
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// 35.125 units of a managed fund at 142.37 with 0.25 % brokerage including its tax: 35.125 x 142.37 =
// 5,000.74625, 5,000.75 to the cent; brokerage 0.25 % of it 12.50; 5,013.25 in all. The confirmation,
// the lot and the ledger carry the 35.125 units and the same cents.
TEST_F(ConfirmTrade, AFundsUnitsAreStoredWithEveryPlaceAndTheLedgerAgrees)
{
    // The minimum is taken away so that the percentage decides. With 29.95 still in force the
    // brokerage would be the minimum and not the 12.50 tested here.
    exec("UPDATE tblBroker SET Fee = 0, Percent_Fee = 0.25, percent_fee_inc_GST = True");
    frmTrade *trade = EnterShareTrade();
    ASSERT_TRUE(trade);
    trade->txtSecurityCode->setText("FUND");
    trade->txtQty->setText("35.125");
    trade->txtPrice->setText("142.37");
    // Leaving the box rewrites the price with the four decimals of the Decimals setting, which is
    // the $142.3700 in the description.
    emit trade->txtPrice->LostFocus();
    EXPECT_EQ(trade->txtBrokerageInc->text(), "$12.5000");
    EXPECT_EQ(trade->lblTotal->text(), "-$5,013.2500");
    QString shown;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(Loaded("frmTradeComfirm"));
        auto *confirm = qobject_cast<frmTradeComfirm *>(LoadedForm.data());
        shown = confirm->lblTradeDetails->text();
        confirm->btnSave->click();
    });
    trade->btnSave->click();
    Drain();
    EXPECT_EQ(shown, "Open Long 35.125 FUND Share @ $142.3700 for a total of -$5,013.2500");
    ASSERT_EQ(count("tblBuy"), 1) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Qty FROM tblBuy")), 35.125);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalCost FROM tblBuy")), 5000.75);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT BrokerageIn FROM tblBuy")), 12.5);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog")), 5013.25);

    // A quantity with more places than are kept is refused by name, not rounded.
    trade = EnterShareTrade();
    ASSERT_TRUE(trade);
    // Seven decimal places, one more than the six that are kept.
    trade->txtQty->setText("35.1234567");
    ui->Clear();
    ui->Reply(zv::ui::result::OK);
    trade->btnSave->click();
    Drain();
    EXPECT_EQ(ui->Last().text,
              "Quantity has more decimal places than it keeps. Please enter it with at most 6 decimal places.");
    // The one lot is the fund stored above; the refused quantity has added nothing.
    EXPECT_EQ(count("tblBuy"), 1);
}

// A price box emptied and left stays empty, and Save names it: no lot at a price of 0 with the minimum
// brokerage. "-0" is the price 0, shown and stored without a sign.
TEST_F(ConfirmTrade, AnEmptiedPriceStaysEmptyAndSaveNamesIt)
{
    frmTrade *trade = EnterShareTrade();
    ASSERT_TRUE(trade);
    trade->txtPrice->setText("");
    emit trade->txtPrice->LostFocus();
    EXPECT_EQ(trade->txtPrice->text(), "");
    ui->Reply(zv::ui::result::OK);
    trade->btnSave->click();
    Drain();
    EXPECT_EQ(ui->Last().text, "You have not specified the opening price for this trade.");
    EXPECT_FALSE(Loaded("frmTradeComfirm"));
    EXPECT_EQ(count("tblBuy"), 0);

    // The same window goes on being used, which also shows that a refused save leaves it in
    // working order.
    trade->txtPrice->setText("-0");
    emit trade->txtPrice->LostFocus();
    EXPECT_EQ(trade->txtPrice->text(), "0.0000");
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(Loaded("frmTradeComfirm"));
        qobject_cast<frmTradeComfirm *>(LoadedForm.data())->btnSave->click();
    });
    trade->btnSave->click();
    Drain();
    ASSERT_EQ(count("tblBuy"), 1);
    // The sign bit is tested because -0.0 == 0.0 is true, so an ordinary comparison would accept a
    // stored minus zero.
    EXPECT_FALSE(std::signbit(zv::CDbl(scalar("SELECT Opening_Price FROM tblBuy"))));
}

// Saves a lot, loads it for editing and saves it again with its direction turned round. The second
// save has to change the existing rows in both tables and add none.
TEST_F(ConfirmTrade, EditedTradeKeepsItsIdAndOverwritesItsLedgerLine)
{
    ASSERT_TRUE(EnterShareTrade());
    frmTradeComfirm *first = Confirm();
    // Not the default account, so that finding it preselected during the edit proves it was read
    // from the lot.
    first->cmbAccount->setCurrentIndex(first->cmbAccount->findText("Super Fund"));
    first->btnSave->click();
    Drain();
    ASSERT_EQ(count("tblBuy"), 1);
    const std::int32_t id = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy"));
    // Written straight to the table between the two saves. It has to survive the edit, so the
    // second save must not reset the closing price.
    exec("UPDATE tblBuy SET Closing_Price = 6.5 WHERE Buy_ID = ?", {id});

    auto *trade = qobject_cast<frmTrade *>(Forms::LoadForm(QStringLiteral("frmTrade")));
    // The id in this label is what makes the save overwrite the lot instead of adding another.
    trade->lblTrade_ID->setText(QString::number(id));
    trade->EditTradeOpen(id);
    Choose(trade->cmbLongShort, "Short"); // now an unleveraged short: a credit of value less fees
    frmTradeComfirm *confirm = Confirm();
    EXPECT_EQ(confirm->cmbAccount->currentText(), "Super Fund"); // the stored account
    confirm->btnSave->click();

    EXPECT_EQ(count("tblBuy"), 1);
    EXPECT_EQ(zv::CLng(scalar("SELECT Buy_ID FROM tblBuy")), id);
    EXPECT_TRUE(zv::CBool(scalar("SELECT Short FROM tblBuy")));
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Closing_Price FROM tblBuy")), 6.5);
    EXPECT_EQ(count("tblLog"), 1);
    // 5,000 received for the short less the brokerage of 29.95. The debit of the first save has to
    // be set to 0 in the same line, or the ledger would count both.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblLog WHERE Trade_IDOpen = ?", {id})), 4970.05);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog WHERE Trade_IDOpen = ?", {id})), 0);
    EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblLog")), 3);
    EXPECT_FALSE(Loaded("frmTrade"));
}

// Edit Trade open on a lot that another window then closes, deletes or splits. Saved from the entry
// window, it is told before the confirmation opens; saved from a confirmation already open, inside the
// save. Either way nothing is stored, the lot and its ledger lines stay as the other window left them,
// and the entry window keeps what was typed.
TEST_F(ConfirmTrade, AnEditOfALotClosedDeletedOrSplitInAnotherWindowIsToldAndStoresNothing)
{
    enum Change { Closed, Deleted, Split };
    // The two paths share the message for a closed or a deleted lot. The one for a split lists the
    // old and new values of the lot itself, not the 4.5 typed in the meantime.
    const struct {
        const char *name;
        Change change;
        bool fromConfirmation;
        QString message;
    } cases[] = {
        {"closed, entry window", Closed, false,
         "This trade has been closed in another window, so nothing has been saved."},
        {"closed, confirmation", Closed, true,
         "This trade has been closed in another window, so nothing has been saved."},
        {"deleted, entry window", Deleted, false,
         "This trade has been deleted in another window, so nothing has been saved."},
        {"deleted, confirmation", Deleted, true,
         "This trade has been deleted in another window, so nothing has been saved."},
        // Two for one: 1,000 at 5.00 opened today (14 June 2024) become 2,000 at 2.50.
        {"split, confirmation", Split, true,
         "The trade opened on 14/06/2024 has been changed in another window (quantity 1,000 is now 2,000, opening "
         "price $5.00 is now $2.50), so nothing has been saved."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // 1,000 BHP at 5.00: a debit of 5,000 + 29.95 = 5,029.95.
        ASSERT_TRUE(EnterShareTrade());
        // Stores the lot that the case then edits. The save closes the entry window, so the
        // LoadForm below starts a new one.
        Confirm()->btnSave->click();
        Drain();
        ASSERT_EQ(count("tblBuy"), 1);
        const std::int32_t id = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy"));

        auto *trade = qobject_cast<frmTrade *>(Forms::LoadForm(QStringLiteral("frmTrade")));
        trade->lblTrade_ID->setText(QString::number(id));
        trade->EditTradeOpen(id);
        // An edit not yet saved. It is looked for again at the end, because a refused save must
        // not throw away what was typed.
        trade->txtPrice->setText(QStringLiteral("4.5"));
        // Loaded before the other window's change, so the confirmation is already open when the
        // lot changes and the conflict can be found only inside its save. Without it the entry
        // window's Save has to find the conflict.
        frmTradeComfirm *confirm = c.fromConfirmation ? Confirm() : nullptr;

        // What the other window does.
        if (c.change == Deleted) {
            exec("DELETE FROM tblLog WHERE Trade_IDOpen = ?", {id});
            exec("DELETE FROM tblBuy WHERE Buy_ID = ?", {id});
        } else if (c.change == Split) {
            // Two for one: 2,000 at 2.50, the cost of 5,000 kept.
            exec("UPDATE tblBuy SET Opening_Qty = 2000, Opening_Price = 2.5 WHERE Buy_ID = ?", {id});
        } else {
            // Closed at 5.50: 5,500 - 29.95 = 5,470.05 credited, a profit of 500.
            exec("UPDATE tblBuy SET TradeOpen = False, SoldDate = ?, Closing_Price = 5.5, Closing_Qty = 1000, "
                 "TotalSellPrice = 5500, ProfitLoss = 500 WHERE Buy_ID = ?",
                 {zv::Variant(zv::Date::FromYMD(2024, 6, 20)), id});
            // The line refers to the lot through Trade_IDCLose and has 0 as its opening id, so a
            // query by Trade_IDOpen still finds the purchase alone. The balance is -5,029.95 +
            // 5,470.05 = 440.10.
            exec("INSERT INTO tblLog (Credit, Debit, Balance, Trade_IDOpen, Trade_IDCLose, Account_ID, "
                 "Transaction_Type_ID, Description) VALUES (5470.05, 0, 440.1, 0, ?, 1, 8, 'Close')",
                 {id});
        }
        // Taken after the other window's change, since that is the state to be kept: two lines for
        // a closed lot, none for a deleted one, one for a split one.
        const long lines = count("tblLog");

        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        if (confirm)
            confirm->btnSave->click();
        else
            trade->btnSave->click();
        Drain();

        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
        EXPECT_EQ(count("tblBuy"), c.change == Deleted ? 0 : 1);
        EXPECT_EQ(count("tblLog"), lines);
        if (c.change == Split) {
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Qty FROM tblBuy")), 2000);
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Price FROM tblBuy")), 2.5);
            // The split keeps the cost of 5,000, so the debit of the purchase stays the same
            // although quantity and price have changed.
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog WHERE Trade_IDOpen = ?", {id})), 5029.95);
        }
        if (c.change == Closed) {
            EXPECT_FALSE(zv::CBool(scalar("SELECT TradeOpen FROM tblBuy")));
            EXPECT_TRUE(scalar("SELECT SoldDate FROM tblBuy").IsDate());
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Price FROM tblBuy")), 5);
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT ProfitLoss FROM tblBuy")), 500);
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog WHERE Trade_IDOpen = ?", {id})), 5029.95);
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblLog WHERE Trade_IDCLose = ?", {id})), 5470.05);
        }
        // The confirmation goes even after a refusal raised inside it, while the entry window
        // stays: the user is taken back to the entries.
        EXPECT_FALSE(Loaded("frmTradeComfirm"));
        ASSERT_TRUE(Loaded("frmTrade"));
        EXPECT_EQ(trade->txtPrice->text(), "4.5");
        // The entry window is still open with its unsaved price, so it is closed and both tables
        // are emptied before the next case.
        Forms::UnloadAll();
        Drain();
        exec("DELETE FROM tblLog");
        exec("DELETE FROM tblBuy");
    }
}

// Clears one list at a time while the other two keep their preselected defaults, so each message
// can be put down to the list it names. One entry window serves all three confirmations.
TEST_F(ConfirmTrade, MissingChoicesStopTheSaveWithTheirMessage)
{
    struct Case {
        const char *list;
        const char *message;
    };
    const Case cases[] = {
        {"cmbAccount", "What account do you wish to assign this trade to?"},
        {"cmbSystem", "What system do you wish to assign this trade to?"},
        {"cmbFinance", "What finance provider do you wish to assign this trade to?"},
    };
    ASSERT_TRUE(EnterShareTrade());
    for (const Case &c : cases) {
        frmTradeComfirm *confirm = Confirm();
        // An index of -1 is Qt's state for no entry chosen.
        confirm->findChild<QComboBox *>(c.list)->setCurrentIndex(-1);
        ui->Reply(1);
        confirm->btnSave->click();
        EXPECT_EQ(ui->Last().text, c.message) << c.list;
        EXPECT_EQ(ui->Last().icon, 2);
        EXPECT_EQ(ui->Last().buttons, 0);
        EXPECT_TRUE(Loaded("frmTradeComfirm")) << c.list;
        // A refused save keeps the confirmation open, so it is unloaded by hand to give the next
        // pass one with its defaults back.
        Forms::Unload(confirm);
        Drain();
    }
    EXPECT_EQ(count("tblBuy"), 0);
    EXPECT_EQ(count("tblLog"), 0);
    EXPECT_TRUE(Loaded("frmTrade"));
}

// With nothing to choose from, asking which system to use would leave the user stuck. The list and
// its label are hidden, and the save gives the cause instead of the usual question.
TEST_F(ConfirmTrade, WithoutAnActiveSystemTheListIsHiddenAndTheSaveSaysWhy)
{
    exec("UPDATE tblSystem SET Active = False");
    ASSERT_TRUE(EnterShareTrade());
    frmTradeComfirm *confirm = Confirm();
    EXPECT_TRUE(confirm->cmbSystem->isHidden());
    EXPECT_TRUE(confirm->lblSystem->isHidden());
    ui->Reply(1);
    confirm->btnSave->click();
    EXPECT_TRUE(ui->Last().text.startsWith("There is no active trading system")) << ui->Last().text.toStdString();
    EXPECT_EQ(count("tblBuy"), 0);
    EXPECT_TRUE(Loaded("frmTradeComfirm"));
}

// A lot may carry the id of an account, system or provider that has since been made inactive. The
// lists must then show no choice, rather than fall back to the default 1 and move the trade there
// unnoticed.
TEST_F(ConfirmTrade, StoredIdsThatAreNoLongerActiveAreNotPreselected)
{
    frmTrade *trade = EnterShareTrade();
    ASSERT_TRUE(trade);
    trade->lblAccount_ID->setText("2");
    trade->lblSystem_ID->setText("2");
    trade->lblFinance_ID->setText("2");
    frmTradeComfirm *confirm = Confirm();
    for (QComboBox *list : {confirm->cmbAccount, confirm->cmbSystem, confirm->cmbFinance})
        EXPECT_EQ(list->currentIndex(), -1) << list->objectName().toStdString();
    ui->Reply(1);
    confirm->btnSave->click();
    // All three choices are missing, and the account is the first one asked for.
    EXPECT_EQ(ui->Last().text, "What account do you wish to assign this trade to?");
    EXPECT_EQ(count("tblBuy"), 0);
}

// Starts with a share, where the box is hidden, then turns the same entry into a put and follows
// the box from its loaded state through an untick and a tick to the stored row.
TEST_F(ConfirmTrade, InsuranceBoxOnlyForACallOrPutAndItsHintWhenTicked)
{
    ASSERT_TRUE(EnterShareTrade());
    frmTradeComfirm *share = Confirm();
    EXPECT_TRUE(share->chkInsurance->isHidden());
    Forms::Unload(share);
    Drain();

    frmTrade *trade = qobject_cast<frmTrade *>(Forms::LoadForm("frmTrade"));
    Choose(trade->cmbInstrument, "Option");
    Choose(trade->cmbCallPut, "Put");
    trade->txtNumberofShares->setText("100");
    // Set before the confirmation is loaded, because that is when the box takes its state from
    // this label.
    trade->lblInsurance->setText("1");
    frmTradeComfirm *option = Confirm();
    EXPECT_FALSE(option->chkInsurance->isHidden());
    EXPECT_TRUE(option->chkInsurance->isChecked());
    EXPECT_TRUE(ui->Messages().empty()); // set while loading: no hint

    option->chkInsurance->click(); // untick: nothing said
    EXPECT_TRUE(ui->Messages().empty());
    ui->Reply(1);
    option->chkInsurance->click();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_TRUE(ui->Last().text.startsWith("If this option trade is insurance for a stock holding position"));
    // The hint carries a key under which the user can ask not to see it again.
    EXPECT_EQ(ui->Last().dontShowKey, "Insurance");
    EXPECT_EQ(ui->Last().icon, 2);

    // The box is ticked once more after the two clicks, so the lot is expected to be stored as
    // insurance.
    option->btnSave->click();
    ASSERT_EQ(count("tblBuy"), 1) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_TRUE(zv::CBool(scalar("SELECT Insurance FROM tblBuy")));
}

// Covers two things a save does about notes: it links a note written before the trade had an id,
// and, where the setting asks for it, it offers to open the notes window.
TEST_F(ConfirmTrade, NotesQuestionAndTheEarlierNoteLink)
{
    Forms::registerForm("frmNotes", [] { return new NotesStandIn; });
    exec("INSERT INTO tblNotes (Notes_ID) VALUES (7)");
    struct Case {
        bool ask;
        int answer;
        bool notesShown;
    };
    // Of the two answers tried, 7 leaves the notes window closed and 6 opens it. With ask off no
    // answer is queued, because no question may come.
    const Case cases[] = {{false, 0, false}, {true, 7, false}, {true, 6, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "ask " << c.ask << " answer " << c.answer);
        askNotes = c.ask;
        ui->Clear();
        // Undoes the link made by the pass before, so the id found after the save is the one this
        // pass has written.
        exec("UPDATE tblNotes SET Trade_ID = 0");
        frmTrade *trade = EnterShareTrade();
        // An empty id makes every pass add a lot of its own. The lots pile up, which is why the
        // newest Buy_ID is read below.
        trade->lblTrade_ID->clear();
        trade->lblNotes_ID->setText("7");
        frmTradeComfirm *confirm = Confirm();
        if (c.ask)
            ui->Reply(c.answer);
        confirm->btnSave->click();
        const std::int32_t id = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy ORDER BY Buy_ID DESC"));
        // Holds in all three cases: linking the earlier note does not depend on the question or
        // its answer.
        EXPECT_EQ(zv::CLng(scalar("SELECT Trade_ID FROM tblNotes WHERE Notes_ID = 7")), id);
        EXPECT_EQ(ui->Messages().size(), c.ask ? 1u : 0u);
        if (c.ask) {
            EXPECT_EQ(ui->Last().text, "Would you like to save some notes about this trade?");
            EXPECT_EQ(ui->Last().buttons, 4);
        }
        EXPECT_EQ(Loaded("frmNotes"), c.notesShown);
        if (c.notesShown) {
            // LoadedForm was set by the Loaded call just above, so no other window may be asked
            // about in between.
            auto *notes = qobject_cast<NotesStandIn *>(LoadedForm.data());
            EXPECT_EQ(notes->Label("lblTrade_ID"), QString::number(id));
            EXPECT_EQ(notes->Label("lblCode"), "BHP");
            EXPECT_EQ(notes->Label("lblcode_ID"),
                      zv::CStr(scalar("SELECT Code_ID FROM tblBuy WHERE Buy_ID = ?", {id})));
            EXPECT_EQ(notes->TopBar->Caption(), "Trade notes for BHP");
            EXPECT_FALSE(notes->isHidden());
            // A new trade is handed over through the labels alone. Update is kept for a trade that
            // was edited, as the second half shows.
            EXPECT_TRUE(NotesStandIn::updates.isEmpty());

            // An edited trade's note is looked up by the trade instead.
            Forms::Unload(notes);
            Drain();
            ui->Reply(6);
            trade = EnterShareTrade();
            // Turns the entry into an edit of the lot just stored, so the save overwrites it and
            // the notes window is told to look the note up by this id.
            trade->lblTrade_ID->setText(QString::number(id));
            Confirm()->btnSave->click();
            EXPECT_EQ(NotesStandIn::updates, QStringList{QStringLiteral("%1 1").arg(id)});
        }
        Forms::UnloadAll();
        Drain();
    }
}

// Both windows are registered and loaded before the save. The view has to receive the tab it has
// selected, and the cash register one reload.
TEST_F(ConfirmTrade, OpenTradeViewAndCashRegisterAreRefreshed)
{
    Forms::registerForm("frmViewTrade", [] { return new ViewStandIn; });
    Forms::registerForm("frmBanking", [] { return new BankingStandIn; });
    Forms::LoadForm("frmViewTrade");
    Forms::LoadForm("frmBanking");
    ASSERT_TRUE(EnterShareTrade());
    Confirm()->btnSave->click();
    EXPECT_EQ(ViewStandIn::calls, QStringList{"3I 1 0 0 0"});
    EXPECT_EQ(BankingStandIn::loads, 1);
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

// Follows the fills of one lot through two saves: stored while their window is loaded, removed
// when the price is later typed by hand.
TEST_F(ConfirmTrade, FillsOfTheLoadedFillsWindowAreStoredAndATypedPriceLaterRemovesThem)
{
    frmTrade *trade = EnterShareTrade();
    auto *fills = qobject_cast<frmMultiple *>(Forms::LoadForm("frmMultiple"));
    ASSERT_TRUE(fills);
    // 400 x 4.90 + 600 x 5.0667 = 1,960 + 3,040.02 = 5,000.02, which over 1,000 units is 5.0000 to
    // four places and matches the price of the lot.
    TypeFills(fills, {{"4.90", "400"}, {"5.0667", "600"}});
    ASSERT_TRUE(trade->txtPrice->DataChanged()); // the price typed by hand while the fills window is loaded
    Confirm()->btnSave->click();
    Drain();
    const std::int32_t id = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy"));
    EXPECT_EQ(count("tblMultipleEntry"), 2);
    EXPECT_EQ(zv::CLng(scalar("SELECT SUM(Qty) FROM tblMultipleEntry WHERE Trade_IDOpen = ?", {id})), 1000);
    EXPECT_EQ(zv::CLng(scalar("SELECT MultiplePriceOpen FROM tblBuy")), 1);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Price FROM tblBuy")), 5);
    EXPECT_FALSE(Loaded("frmMultiple"));

    // Edited later with a price typed and no fills window: the stored fills go.
    trade = qobject_cast<frmTrade *>(Forms::LoadForm(QStringLiteral("frmTrade")));
    trade->lblTrade_ID->setText(QString::number(id));
    trade->EditTradeOpen(id);
    // A price typed with no fills window loaded contradicts the stored fills. They are deleted and
    // MultiplePriceOpen goes back to 0, or the lot would show fills that do not average to 5.10.
    trade->txtPrice->setText("5.1");
    Confirm()->btnSave->click();
    EXPECT_EQ(count("tblMultipleEntry"), 0);
    EXPECT_EQ(zv::CLng(scalar("SELECT MultiplePriceOpen FROM tblBuy")), 0);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Price FROM tblBuy")), 5.1);
}

// The whole way for an option: the price button opens the fills window, its save hands quantity
// and average back to the entry window, and the confirmation stores the lot with its fills.
TEST_F(ConfirmTrade, OptionFilledAtTwoPricesThroughTheFillsWindowIsStoredWithItsFills)
{
    auto *trade = qobject_cast<frmTrade *>(Forms::LoadForm(QStringLiteral("frmTrade")));
    ASSERT_TRUE(trade);
    Choose(trade->cmbInstrument, "Option");
    Choose(trade->cmbLongShort, "Long");
    Choose(trade->cmbCallPut, "Call");
    trade->txtSecurityCode->setText("BHPXY6");
    emit trade->txtSecurityCode->LostFocus();
    trade->txtNumberofShares->setText("100");
    trade->txtStrike->setText("46");
    // Queued before the button is pressed, for the same reason as with the confirmation: the fills
    // are typed and saved while the window is open, and the checks below need its result.
    QTimer::singleShot(0, [] {
        auto *fills = qobject_cast<frmMultiple *>(Forms::LoadForm(QStringLiteral("frmMultiple")));
        ASSERT_TRUE(fills);
        TypeFills(fills, {{"0.80", "6"}, {"0.90", "4"}});
        fills->btnSave->click();
    });
    emit trade->txtPrice->ButtonClick(); // the price box's button opens the fills window
    // 6 + 4 contracts, and (6 x 0.80 + 4 x 0.90) / 10 = 8.40 / 10 = 0.84.
    EXPECT_EQ(trade->txtQty->text(), "10");
    EXPECT_DOUBLE_EQ(zv::Val(trade->txtPrice->text()), 0.84);
    QTimer::singleShot(0, [] {
        // A plain condition rather than an assertion: if no confirmation opened, the count of lots
        // below fails and prints the logged errors.
        if (IsFormLoaded(QStringLiteral("frmTradeComfirm")))
            qobject_cast<frmTradeComfirm *>(LoadedForm.data())->btnSave->click();
    });
    trade->btnSave->click();
    Drain();

    ASSERT_EQ(count("tblBuy"), 1) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_TRUE(zv::CBool(scalar("SELECT Call FROM tblBuy")));
    EXPECT_EQ(zv::CLng(scalar("SELECT MultiplePriceOpen FROM tblBuy")), 1);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Price FROM tblBuy")), 0.84);
    // 10 contracts x 100 shares x 0.84.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalCost FROM tblBuy")), 840);
    EXPECT_EQ(count("tblMultipleEntry"), 2);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Qty FROM tblMultipleEntry WHERE TradePrice = 0.9")), 4);
    EXPECT_FALSE(Loaded("frmMultiple"));
    EXPECT_FALSE(Loaded("frmTrade"));
}

// Cancelling must cost the user nothing: the entry window stays loaded with its texts, no row is
// written, and the confirmation can be loaded again.
TEST_F(ConfirmTrade, CloseLeavesTheEntryWindowAsTyped)
{
    frmTrade *trade = EnterShareTrade();
    frmTradeComfirm *confirm = Confirm();
    confirm->btnCancel->click();
    Drain();
    EXPECT_FALSE(Loaded("frmTradeComfirm"));
    ASSERT_TRUE(Loaded("frmTrade"));
    // The very same window and not one loaded anew, which would have lost the typed entries.
    EXPECT_EQ(LoadedForm.data(), trade);
    EXPECT_EQ(trade->txtSecurityCode->text(), "BHP");
    EXPECT_EQ(trade->txtQty->text(), "1000");
    EXPECT_EQ(count("tblBuy"), 0);
    // Saving again loads a fresh confirmation window.
    EXPECT_NE(Confirm(), nullptr);
    EXPECT_EQ(count("tblBuy"), 0);
}

TEST_F(ConfirmTrade, FailedSaveWritesNothingAndKeepsBothWindows)
{
    // Without this table the ledger line cannot be written. A row left in tblBuy would be a lot
    // with no ledger line, so the save has to leave neither.
    exec("DROP TABLE tblLog");
    frmTrade *trade = EnterShareTrade();
    frmTradeComfirm *confirm = Confirm();
    confirm->btnSave->click();
    Drain();
    EXPECT_EQ(count("tblBuy"), 0);
    EXPECT_FALSE(zvtest::LoggedErrors().isEmpty());
    EXPECT_TRUE(Loaded("frmTradeComfirm"));
    EXPECT_TRUE(Loaded("frmTrade"));
    // Still empty, so a later save adds the trade. An id left here would make it try to overwrite
    // a lot that was never stored.
    EXPECT_TRUE(trade->lblTrade_ID->text().isEmpty());
    EXPECT_EQ(confirm->cmbAccount->currentText(), "Trading");
}

// A portfolio the user may read but not write: the connection opened read-only refuses every write with
// error 75, as a file in a folder the user cannot write does (root writes anywhere, so the mode stands in).
TEST_F(ConfirmTrade, SaveToAPortfolioThatCannotBeWrittenSaysSoAndKeepsTheEntries)
{
    frmTrade *trade = EnterShareTrade();
    frmTradeComfirm *confirm = Confirm();
    // Done after both windows are loaded, so that the save is what meets the read-only connection.
    // The mode takes effect with the next Open, hence the close and reopen.
    db().Close();
    db().SetMode(1);
    db().Open(path);
    // The second click shows that a failed save leaves the button usable. The messages are not
    // cleared in between, so their number has to equal the number of clicks.
    for (int click = 1; click <= 2; ++click) {
        ui->Reply(zv::ui::result::OK);
        confirm->btnSave->click();
        Drain();
        ASSERT_EQ(ui->Messages().size(), static_cast<std::size_t>(click));
        EXPECT_EQ(ui->Messages().back().title, "Error number 75");
        EXPECT_TRUE(ui->Messages().back().text.startsWith("Zorvane could not write to the portfolio."));
        EXPECT_EQ(AppLog->LastErrNumber(), 75);
    }
    EXPECT_TRUE(Loaded("frmTradeComfirm"));
    EXPECT_TRUE(Loaded("frmTrade"));
    EXPECT_EQ(trade->txtSecurityCode->text(), "BHP");
    EXPECT_EQ(trade->txtQty->text(), "1000");
    EXPECT_EQ(count("tblBuy"), 0);
}

// Guards against one trade being stored twice when a second click is already waiting while the
// first save runs.
TEST_F(ConfirmTrade, ASecondClickWaitingInTheQueueDoesNotSaveAgain)
{
    askNotes = true;
    ASSERT_TRUE(EnterShareTrade());
    frmTradeComfirm *confirm = Confirm();
    QTimer::singleShot(0, confirm->btnSave, &QPushButton::click); // runs in the save's own yield
    // Two answers although one question is expected: a second save would get its own answer and
    // run to the end, so it would show up plainly in the counts below.
    ui->Reply(7).Reply(7);
    confirm->btnSave->click();
    Drain();
    EXPECT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(count("tblBuy"), 1);
    EXPECT_EQ(count("tblLog"), 1);
}

} // namespace

// A minimum of 29.95 excluding 10 % tax: 32.945 including it. What the window shows is what the trade row and
// its ledger line hold, whatever the Decimals setting.
struct StoredAmountsCase {
    // Becomes part of the test's name, so GoogleTest allows only letters, digits and underscores
    // here, and each case needs a different one.
    const char *name;
    std::int16_t decimals;
    const char *description;
    // Object name of a box or label in the entry window, paired with the text it has to show.
    std::vector<std::pair<const char *, const char *>> boxes;
};

// Inherits the fixture unchanged; each test sets the tax rule and the Decimals it needs on top of
// it.
class ConfirmTenPercentTax : public ConfirmTrade, public ::testing::WithParamInterface<StoredAmountsCase> {};

TEST_P(ConfirmTenPercentTax, BoxesDescriptionTradeRowAndLedgerLineAgree)
{
    const StoredAmountsCase &c = GetParam();
    // The minimum now excludes tax: 29.95 x 1.10 = 32.945, kept as 32.95. The tax of 2.995 is kept
    // as 3.00, so that 29.95 + 3.00 still gives 32.95 exactly.
    exec("UPDATE tblBroker SET Min_fee_inc_GST = ? WHERE Broker_ID = 1", {false});
    // Set before the window is loaded and filled, so that the amounts in it are written with these
    // places.
    Decimals = c.decimals;
    frmTrade *trade = EnterShareTrade();
    ASSERT_TRUE(trade);
    for (const auto &[box, want] : c.boxes) {
        auto *w = trade->findChild<QWidget *>(QString::fromLatin1(box));
        ASSERT_TRUE(w) << box;
        // Some of the names are line edits and others labels. Both have a text property, so one
        // lookup serves all of them.
        EXPECT_EQ(w->property("text").toString(), want) << c.name << " " << box;
    }
    QString shown;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(Loaded("frmTradeComfirm"));
        auto *confirm = qobject_cast<frmTradeComfirm *>(LoadedForm.data());
        shown = confirm->lblTradeDetails->text();
        confirm->btnSave->click();
    });
    trade->btnSave->click();
    Drain();
    EXPECT_EQ(shown, c.description);
    ASSERT_EQ(count("tblBuy"), 1) << zvtest::LoggedErrors().join("\n").toStdString();
    // From here on the expected numbers are the same for both cases: Decimals may change how an
    // amount is written, but not what is stored. The debit is 5,000 + 32.95.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalCost FROM tblBuy")), 5000);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT BrokerageIn FROM tblBuy")), 32.95);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Brokerage_Ex_In FROM tblBuy")), 29.95);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Brokerage_GST_In FROM tblBuy")), 3);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT GST FROM tblBuy")), 3);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog")), 5032.95);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), shown);
}

// The two cases differ only in the number of places shown. Unrounded, the brokerage would appear
// as $32.9450 with four places and disagree with the stored cents.
INSTANTIATE_TEST_SUITE_P(
    Decimals, ConfirmTenPercentTax,
    ::testing::Values(StoredAmountsCase{"unset",
                                        4,
                                        "Open Long 1000 BHP Share @ $5.0000 for a total of -$5,032.9500",
                                        {{"txtBrokerageInc", "$32.9500"},
                                         {"txtBrokerageEx", "$29.9500"},
                                         {"txtBrokerageGST", "$3.0000"},
                                         {"lblTotalFeesIncGST", "$32.9500"},
                                         {"lblGstTotal", "$3.0000"},
                                         {"lblTotal", "-$5,032.9500"}}},
                      StoredAmountsCase{"two",
                                        2,
                                        "Open Long 1000 BHP Share @ $5.00 for a total of -$5,032.95",
                                        {{"txtBrokerageInc", "$32.95"},
                                         {"txtBrokerageEx", "$29.95"},
                                         {"txtBrokerageGST", "$3.00"},
                                         {"lblTotalFeesIncGST", "$32.95"},
                                         {"lblGstTotal", "$3.00"},
                                         {"lblTotal", "-$5,032.95"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// However wide the details are, an amount stays on one line with its sign; the text itself, which the
// ledger stores, is as it was set.
TEST_F(ConfirmTrade, AnAmountIsNeverBrokenAcrossLines)
{
    // No entry window is needed, since only the layout of the sentence is tested.
    frmTradeComfirm *confirm = Confirm();
    ASSERT_TRUE(confirm);
    const QString amount = "-$45,254.6900";
    const QString text = "Open Long 10000 BHPNEWCODE Share @ $4.5254 for a total of " + amount;
    confirm->lblTradeDetails->setText(text);
    confirm->show();
    QCoreApplication::processEvents();
    // Whatever keeps the amount together must stay out of the label's text, because that text goes
    // into the ledger.
    EXPECT_EQ(confirm->lblTradeDetails->text(), text);
    // The form in which the sentence is laid out. It may be longer than the text, so positions are
    // taken from it and not from the original.
    const QString laid = SentenceLabel::KeptTogether(text);
    // The text has no other hyphen, so the first one found is the sign of the amount.
    const int start = laid.indexOf('-');
    ASSERT_GE(start, 0);
    const int width = confirm->lblTradeDetails->contentsRect().width();
    // Tries every third width from the narrowest the label accepts up to 600 or its present width,
    // whichever is larger, so the break falls at many different places in the sentence.
    for (int w = confirm->lblTradeDetails->minimumSizeHint().width(); w <= std::max(width, 600); w += 3) {
        QTextLayout layout(laid, confirm->lblTradeDetails->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        // Each line needs its width before the next is created, since the width decides where the
        // next one starts. An invalid line means the text is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(w);
        layout.endLayout();
        // The amount ends the sentence, so its sign and the last character being on one line means
        // that it has not been broken.
        EXPECT_EQ(layout.lineForTextPosition(start).lineNumber(),
                  layout.lineForTextPosition(laid.size() - 1).lineNumber())
            << w;
    }
    // The sentence gets the height its lines take at the window's size.
    EXPECT_GE(confirm->lblTradeDetails->height(), confirm->lblTradeDetails->heightForWidth(width) - 1);
    // Saves a picture of the window only when this variable names a folder; otherwise the test
    // writes no file.
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (!folder.isEmpty())
        confirm->grab().save(folder + "/frmTradeComfirm.png");
}

// Where the currency symbol stands apart from its amount, the space between them is no place for a line
// break either; other spaces stay as they are.
TEST(SentenceLabels, AnAmountKeepsItsSymbolApartFromItOnItsLine)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QStringLiteral("de_DE")));
    const QString laid = SentenceLabel::KeptTogether(QStringLiteral("a total of -45.254,69 € today"));
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    // A word joiner (U+2060) after the minus sign forbids a break there without adding width, and
    // the space before the euro sign becomes a no-break space. The space before "today" stays an
    // ordinary one.
    EXPECT_EQ(laid, QString("a total of -") + QChar(0x2060) + "45.254,69" + QChar(0x00A0) + "€ today");
}

// Edit Trade open on a lot of 1,000 BHP at 5.00 with a stop of 4.50; the trader types a quantity of 800;
// View Trades' Stop Loss cell tightens the stop to 4.80; Edit Trade asked for the lot again comes forward
// with the 800 kept; saved, the lot holds 800 (cost 4,000.00, a debit of 4,000.00 + 29.95 = 4,029.95) and
// the stop of 4.80.
TEST_F(ConfirmTrade, EditTradeSavedAfterTheGridTightenedTheStopKeepsTheTighterStop)
{
    frmTrade *entered = EnterShareTrade();
    ASSERT_TRUE(entered);
    entered->txtStopLoss->setText(QStringLiteral("4.50"));
    Confirm()->btnSave->click();
    Drain();
    ASSERT_EQ(count("tblBuy"), 1);
    const std::int32_t id = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy"));

    auto *trade = qobject_cast<frmTrade *>(Forms::LoadForm(QStringLiteral("frmTrade")));
    trade->lblTrade_ID->setText(QString::number(id));
    trade->EditTradeOpen(id);
    // Edits is true only for the lot that the window holds, so another id must be denied.
    EXPECT_FALSE(frmTradeFace::Edits(trade, id + 1));
    trade->txtQty->setText(QStringLiteral("800"));
    // Goes straight to the table while the entry window still shows the stop it loaded, 4.50.
    ASSERT_EQ(trade_view::StoreGridEdit(db(), id, 11, QStringLiteral("4.80"), Decimals),
              trade_view::EditOutcome::Stored);
    ASSERT_TRUE(frmTradeFace::Edits(trade, id));
    // Asks for the lot that is already being edited. Loading it afresh would bring back the stored
    // 1,000 units and lose the 800.
    frmTradeFace::EditTradeOpen(trade, id);
    EXPECT_EQ(trade->txtQty->text(), "800");

    Confirm()->btnSave->click();
    Drain();
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
    // The stop was not touched in the entry window, so its old 4.50 must not be written over the
    // tighter one.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT intStopLoss FROM tblBuy")), 4.8);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Qty FROM tblBuy")), 800);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalCost FROM tblBuy")), 4000);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog WHERE Trade_IDOpen = ?", {id})), 4029.95);
}

#include "test_frmTradeComfirm.moc"
