#include "TradeEntryTest.h"
#include "common/FigureLabels.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "refdata/DefaultData.h"
#include "trade_entry/OpenTradeSave.h"
#include "trade_entry/frmMultiple.h"
#include "trade_entry/frmTrade.h"

#include "runtime/Clock.h"

#include "QStringPrinter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Stands in for the security-code editor: the boxes the trade window presets by name.
class CodeEditorStandIn : public QWidget {
public:
    CodeEditorStandIn()
    {
        Forms::Enter(this, QStringLiteral("frmAddCode"));
        txtCode = new QLineEdit(this);
        txtCode->setObjectName(QStringLiteral("txtCode"));
        cmbExchange = new QComboBox(this);
        cmbExchange->setObjectName(QStringLiteral("cmbExchange"));
        // The second argument is the id kept with the entry. The ids differ from the positions, so
        // a default of 7 finds NYSE by its id and could not find it by counting entries.
        cmbExchange->addItem(QStringLiteral("ASX"), 3);
        cmbExchange->addItem(QStringLiteral("NYSE"), 7);
        // A combo box selects its first entry as soon as one is added. Clearing that means a
        // choice read later can have come from nothing but the preset.
        cmbExchange->setCurrentIndex(-1);
        cmbUpdateVia = new QComboBox(this);
        cmbUpdateVia->setObjectName(QStringLiteral("cmbUpdateVia"));
        cmbUpdateVia->addItems({QStringLiteral("DDE"), QStringLiteral("Web")});
        cmbUpdateVia->setCurrentIndex(-1);
    }
    QLineEdit *txtCode;
    QComboBox *cmbExchange;
    QComboBox *cmbUpdateVia;
};

// Stands in for the confirmation window: records the description it was given.
class ConfirmStandIn : public QWidget {
public:
    ConfirmStandIn()
    {
        // The spelling is the key under which the form is registered and looked up, so it has to
        // be the same here, in the registrations and in TearDown.
        Forms::Enter(this, QStringLiteral("frmTradeComfirm"));
        lblTradeDetails = new QLabel(this);
        lblTradeDetails->setObjectName(QStringLiteral("lblTradeDetails"));
    }
    // The description has to be in the label before the window is shown, because it is copied at
    // this moment. Unloading waits for a zero timer so that the window is not taken down inside
    // its own show event; the timer is bound to the window and ends with it.
    void showEvent(QShowEvent *) override
    {
        shownWith = lblTradeDetails->text();
        QTimer::singleShot(0, this, [this] { Forms::Unload(this); });
    }
    QLabel *lblTradeDetails;
    // Static, because the window has already unloaded itself when a test reads the text. It also
    // outlives a test, so a test that expects no confirmation clears it before saving.
    static inline QString shownWith;
};

// Adds two brokers to the base fixture's database and offers the helpers for opening the window,
// leaving a box and walking through the checks of Save.
class TradeWindow : public zvtest::TradeEntryTest {
protected:
    void SetUp() override
    {
        zvtest::TradeEntryTest::SetUp();
        // A broker charging 0.11 % with a minimum of 29.95 including tax at 10 %.
        exec("INSERT INTO tblBroker (CompanyName, Fee, Percent_Fee, Taxrate, Clearing_House_Fees, Brokerage_System, "
             "Min_fee_inc_GST, percent_fee_inc_GST, GST_Brokerage_Round, GST_OCH_Round, Round_Option_Price, OCH_GST, "
             "Active, [Default]) VALUES ('Cheap Trades', 29.95, 0.11, 10, 0.5, 0, True, False, False, False, False, "
             "False, True, True)");
        // Charges 2 a contract with 10 as the least fee, before 10 % tax: 2 contracts cost 10.00
        // and 10,000 cost 20,000.00. It must stay the second broker inserted, because the stored
        // trades refer to it by id 2.
        exec("INSERT INTO tblBroker (CompanyName, Fee, Percent_Fee, Taxrate, Brokerage_System, Contract_Fee, "
             "Min_fee_inc_GST, percent_fee_inc_GST, GST_Brokerage_Round, GST_OCH_Round, Round_Option_Price, OCH_GST, "
             "Active, [Default]) VALUES ('Per Contract', 10, 0, 10, 1, 2, False, False, False, False, False, False, "
             "True, False)");
        // A global that outlives the window. It is set again for each test because the formatting
        // test raises it to 4.
        Decimals = 2;
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        Forms::unregisterForm(QStringLiteral("frmAddCode"));
        Forms::unregisterForm(QStringLiteral("frmTradeComfirm"));
        zvtest::TradeEntryTest::TearDown();
    }

    // Loads the window without showing it, so tests that depend on layout or focus call show
    // themselves. The check is an EXPECT because ASSERT can be used in void functions alone; a
    // failed load still returns null to the caller.
    frmTrade *Open()
    {
        auto *w = qobject_cast<frmTrade *>(Forms::LoadForm(QStringLiteral("frmTrade")));
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Stands for typing and then leaving the box. The text alone sets off the running calculation,
    // while formatting, the code lookup and the splitting of typed fees wait for LostFocus.
    static void Type(Keybox *box, const QString &text)
    {
        box->setText(text);
        emit box->LostFocus();
    }

    // One correction after another; after each, Save must stop at the next check with its message.
    struct Step {
        // Fixes add up: a step starts from the boxes as the steps before it left them, so the
        // order of the list is part of the test.
        std::function<void()> fix;
        const char *message; // the check that fails next
    };
    // Clears the messages before each click, so exactly one message means that Save stopped at the
    // first failing check and did not go on to the next. A failed ASSERT leaves this helper but
    // not the test that called it.
    void ExpectChecksInOrder(frmTrade *w, const std::vector<Step> &steps)
    {
        for (const Step &s : steps) {
            s.fix();
            ui->Clear();
            // Queued before the click, because the message is answered while Save is still
            // running.
            ui->Reply(1);
            emit w->btnSave->clicked();
            ASSERT_EQ(ui->Messages().size(), 1u) << s.message;
            EXPECT_EQ(ui->Messages()[0].text, s.message);
            EXPECT_EQ(ui->Messages()[0].icon, 2);
        }
    }

    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const auto &m : ui->Messages())
            texts << m.text;
        return texts;
    }
};

TEST_F(TradeWindow, OpensWithTheDefaultInstrumentBrokerAndDates)
{
    frmTrade *w = Open();
    EXPECT_EQ(w->TopBar->Caption(), "Enter Trade");
    EXPECT_EQ(w->cmbInstrument->currentText(), "Share");
    EXPECT_FALSE(w->cmbCallPut->isEnabled()); // the share's rules are already applied
    EXPECT_FALSE(w->txtStrike->isEnabled());
    EXPECT_FALSE(w->txtOCHInc->isEnabled());
    EXPECT_EQ(w->cmbBroker->currentText(), "Cheap Trades");
    EXPECT_EQ(w->lblTax->text(), "10");
    EXPECT_EQ(w->lblMinBrokerage->text(), "29.95");
    // The side and the call or put start unchosen, so Save has to ask for them instead of assuming
    // the first entry.
    EXPECT_EQ(w->cmbLongShort->currentIndex(), -1);
    EXPECT_EQ(w->cmbCallPut->currentIndex(), -1);
    EXPECT_EQ(w->cmbCallPut->count(), 2);
    EXPECT_EQ(w->dtBuyDate->DateValue().DayNumber(), zv::Clock::Today().DayNumber());
    EXPECT_EQ(w->dtExpire->DateValue().DayNumber(), zv::Clock::Today().DayNumber() + 30);
    // This text holds while the clock stands at 14 June 2024; the two checks above follow whatever
    // day the clock gives.
    EXPECT_EQ(w->dtBuyDate->Text(), "14/06/2024");
    // instruments by name, active only
    QStringList names;
    for (int i = 0; i < w->cmbInstrument->count(); ++i)
        names << w->cmbInstrument->itemText(i);
    EXPECT_EQ(names.first(), "CFD");
    EXPECT_TRUE(names.contains("Managed Fund"));
    EXPECT_EQ(w->lblExTax->text(), "Ex GST");
    EXPECT_EQ(w->lblTotalIncTax->text(), "Total Fees Inc GST");
    EXPECT_EQ(w->lblClearingHouseFees->text(), "OCH Fees");
    EXPECT_EQ(w->lblmargin->text(), "Required Margin $");
    EXPECT_EQ(w->txtSecurityCode->maxLength(), 10);
}

TEST_F(TradeWindow, InactiveInstrumentsAreNotListed)
{
    // Changed before the window is opened, since the instrument list is filled on loading. Finding
    // Trust afterwards shows that the list was filled and Forex is not absent merely because it is
    // empty.
    exec("UPDATE tblInstruments SET Active = False WHERE Instrument = 'Forex'");
    frmTrade *w = Open();
    EXPECT_EQ(w->cmbInstrument->findText("Forex"), -1);
    EXPECT_GE(w->cmbInstrument->findText("Trust"), 0);
}

// What each instrument does to the boxes after an option was set up with text in every box.
TEST_F(TradeWindow, InstrumentRulesSwitchClearAndShowTheBoxes)
{
    // Bond is an instrument without rules of its own. It shows what happens when no rule matches:
    // the boxes stay as the option left them.
    exec("INSERT INTO tblInstruments (Instrument, Multipler, Active, [Default], CallPut) VALUES "
         "('Bond', False, True, False, False)");
    // For the multiplier, being enabled and being shown are separate: a share shows the box but
    // does not let it be used, while a warrant hides it and shows the conversion ratio in its
    // place.
    struct Case {
        const char *instrument;
        bool callPut, optionCode, multiplier, multiplierShown, convShown, strike, expiry, clearing;
        const char *optionCodeText, *multiplierText, *strikeText;
    };
    // A disabled box may keep its text: Forex leaves BHPXYZ and 5.00 in boxes it switches off,
    // while Share empties them. The reverse happens too: ISF enables the strike but clears it.
    const Case cases[] = {
        {"Share", false, false, false, true, false, false, false, false, "", "", ""},
        {"Forex", false, false, false, true, false, false, false, false, "BHPXYZ", "", "5.00"},
        {"Trust", false, false, false, true, false, false, false, false, "BHPXYZ", "", "5.00"},
        {"Warrant", true, true, false, false, true, true, true, false, "BHPXYZ", "", "5.00"},
        {"CFD", false, false, true, true, false, false, false, false, "", "100", ""},
        {"Future", false, false, true, true, false, false, true, false, "", "", "5.00"},
        {"ISF", false, false, false, true, false, true, true, false, "", "", ""},
        {"Managed Fund", false, false, false, true, false, false, false, false, "", "", "5.00"},
        {"Bond", true, true, true, true, false, true, true, true, "BHPXYZ", "100", "5.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instrument);
        frmTrade *w = Open();
        // The option is chosen before the boxes are filled, so a blank found below is the work of
        // the second choice and not of this one.
        Choose(w->cmbInstrument, "Option");
        w->cmbCallPut->setCurrentIndex(1);
        w->txtOptionCode->setText("BHPXYZ");
        w->txtNumberofShares->setText("100");
        w->txtStrike->setText("5.00");
        w->txtOCHInc->setText("1.10");
        w->txtConvRatio->setText("3");
        Choose(w->cmbInstrument, c.instrument);
        const bool matched = QString(c.instrument) != "Bond";
        // The call or put is cleared even for a warrant, which leaves the box enabled: the old
        // choice belonged to the option and has to be made again.
        EXPECT_EQ(w->cmbCallPut->currentIndex(), matched ? -1 : 1);
        EXPECT_EQ(w->cmbCallPut->isEnabled(), c.callPut);
        EXPECT_EQ(w->lblCallPut->isEnabled(), c.callPut);
        EXPECT_EQ(w->txtOptionCode->isEnabled(), c.optionCode);
        EXPECT_EQ(w->txtNumberofShares->isEnabled(), c.multiplier);
        // The window is not shown in this test, so isVisible would be false throughout.
        // isVisibleTo tells whether the box would appear if the window did.
        EXPECT_EQ(w->txtNumberofShares->isVisibleTo(w), c.multiplierShown);
        EXPECT_EQ(w->lblMultiplier->isVisibleTo(w), c.multiplierShown);
        EXPECT_EQ(w->txtConvRatio->isVisibleTo(w), c.convShown);
        EXPECT_EQ(w->lblCobversionratio->isVisibleTo(w), c.convShown);
        EXPECT_EQ(w->txtStrike->isEnabled(), c.strike);
        EXPECT_EQ(w->dtExpire->isEnabled(), c.expiry);
        EXPECT_EQ(w->txtOCHInc->isEnabled(), c.clearing);
        EXPECT_EQ(w->lblClearingHouseFees->isEnabled(), c.clearing);
        EXPECT_EQ(w->txtOptionCode->text(), c.optionCodeText);
        EXPECT_EQ(w->txtNumberofShares->text(), c.multiplierText);
        EXPECT_EQ(w->txtStrike->text(), c.strikeText);
        // The window is unloaded and its events run before the next case, so that Open builds a
        // new one instead of handing back the boxes of this case.
        Forms::Unload(w);
        Drain();
    }
}

TEST_F(TradeWindow, OptionAgainAfterShareIsEnabledAndEmpty)
{
    frmTrade *w = Open();
    Choose(w->cmbInstrument, "Option");
    w->txtOptionCode->setText("BHPXYZ");
    w->txtStrike->setText("5.00");
    Choose(w->cmbInstrument, "Share");
    // Coming back has to undo the disabling done by Share but not its clearing: the boxes can be
    // used again, and the old option's terms do not return.
    Choose(w->cmbInstrument, "Option");
    EXPECT_TRUE(w->txtOptionCode->isEnabled());
    EXPECT_TRUE(w->txtStrike->isEnabled());
    EXPECT_TRUE(w->txtNumberofShares->isEnabled());
    EXPECT_EQ(w->txtOptionCode->text(), "");
    EXPECT_EQ(w->txtStrike->text(), "");
    EXPECT_EQ(w->txtNumberofShares->text(), "");
}

TEST_F(TradeWindow, FeesFollowTheEntriesAsTheyAreTyped)
{
    frmTrade *w = Open();
    // The side is chosen first because it gives the amounts their sign: a long trade is paid for,
    // so premium and total are negative.
    Choose(w->cmbLongShort, "Long");
    w->txtPrice->setText("5");
    w->txtQty->setText("1000");
    // 5 x 1,000 = 5,000, and 0.11 % of that is 5.50, below the minimum, so 29.95 is charged. The
    // minimum includes 10 % tax: 29.95 / 1.1 = 27.23, which leaves 2.72 of tax and a total of
    // 5,029.95.
    EXPECT_EQ(w->txtBrokerageInc->text(), "$29.95");
    EXPECT_EQ(w->txtBrokerageEx->text(), "$27.23");
    EXPECT_EQ(w->txtBrokerageGST->text(), "$2.72");
    EXPECT_EQ(w->lblPremium->text(), "-$5,000.00");
    EXPECT_EQ(w->lblTotal->text(), "-$5,029.95");
    // The tag carries the premium as a plain number without sign, dollar or commas, so other code
    // need not read the formatted label.
    EXPECT_EQ(frmTrade::PremiumTag(w->lblPremium), "5000");
    EXPECT_TRUE(w->txtPrice->DataChanged());

    // a larger order passes the minimum: 0.11 % plus tax
    w->txtQty->setText("10000");
    // 5 x 10,000 = 50,000; 0.11 % is 55.00, and 10 % tax makes 60.50, above the minimum of 29.95.
    EXPECT_EQ(w->txtBrokerageInc->text(), "$60.50");
    // another broker's schedule replaces the first at once
    Choose(w->cmbBroker, "Per Contract");
    EXPECT_EQ(w->lblTax->text(), "10");
    EXPECT_EQ(w->Schedule().brokerageSystem, 1);
    // 10,000 contracts at 2 each. The broker's 10 is a least fee and is not added, or this would
    // read 20,010.00.
    EXPECT_EQ(w->txtBrokerageEx->text(), "$20,000.00");
}

// What the boxes hold never re-lays the window: enormous figures are cut in their own place and read
// whole on their tip.
TEST_F(TradeWindow, HugeFiguresLeaveTheLayoutAsItWas)
{
    frmTrade *w = Open();
    w->show();
    Choose(w->cmbLongShort, "Long");
    w->txtPrice->setText("5");
    w->txtQty->setText("1000");
    // Events are run so that the layout has settled with ordinary figures in place; geometry taken
    // earlier could change for reasons that have nothing to do with the amounts.
    QCoreApplication::processEvents();
    QList<QWidget *> parts;
    parts << w->fraTrade << w->fraDetails << w->txtPrice << w->lblTotal << w->lblPremium << w->lblGstTotal;
    QList<QRect> before;
    for (QWidget *p : parts)
        before << p->geometry();
    const QSize size = w->size();

    w->txtPrice->setText("900000000000000");
    w->txtQty->setText("900000000000000");
    QCoreApplication::processEvents();
    // The product is 8.1 x 10^29, thirty digits before the commas. Without this check a label that
    // stayed blank or short would pass the layout checks below without testing them.
    EXPECT_TRUE(w->lblTotal->text().size() > 30) << w->lblTotal->text().toStdString();
    EXPECT_EQ(w->size(), size);
    for (int i = 0; i < parts.size(); ++i)
        EXPECT_EQ(parts[i]->geometry(), before[i]) << parts[i]->objectName().toStdString();
    // static_cast checks nothing at run time, so lblTotal has to be created as a FigureLabel for
    // the tip to be read here.
    auto *total = static_cast<FigureLabel *>(w->lblTotal);
    EXPECT_EQ(total->TipText(), total->text());
    // A figure that fits needs no tip.
    w->txtQty->setText("1000");
    w->txtPrice->setText("5");
    EXPECT_TRUE(total->TipText().isEmpty());
}

TEST_F(TradeWindow, TypedFeesAreSplitIntoTheirTax)
{
    frmTrade *w = Open();
    Choose(w->cmbInstrument, "Option");
    Choose(w->cmbLongShort, "Short");
    w->txtPrice->setText("0.5");
    w->txtNumberofShares->setText("100");
    w->txtQty->setText("10");
    // The typed amount includes tax and is worked backwards: 10.00 / 1.1 = 9.09, and the remaining
    // 0.91 is the tax. The typed amount itself stays and is not replaced by the schedule's fee.
    Type(w->txtBrokerageInc, "10.00");
    EXPECT_EQ(w->txtBrokerageEx->text(), "$9.09");
    EXPECT_EQ(w->txtBrokerageGST->text(), "$0.91");
    EXPECT_EQ(w->txtBrokerageInc->text(), "$10.00");
    // the clearing fee typed with no quantity is split as one unit, not divided by zero
    w->txtQty->setText("");
    Type(w->txtOCHInc, "1.10");
    EXPECT_EQ(w->txtOCHEx->text(), "$1.00");
    EXPECT_EQ(w->txtOCHGST->text(), "$0.10");
    // A fault while fees are worked out can end up in the log without a message, so the log is
    // checked as well as the boxes.
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
}

// A text with no number stays as typed, for Save to name the box.
TEST_F(TradeWindow, PriceAndStrikeAreFormattedWhenLeft)
{
    Decimals = 4;
    frmTrade *w = Open();
    Choose(w->cmbInstrument, "Option");
    // The two boxes differ in their rounding: with Decimals at 4, 1.23456 keeps its five places as
    // a price but becomes 1.2346 as a strike. Shorter numbers are filled up to four places in
    // both, and -0 loses its sign.
    const struct {
        const char *typed, *shown;
        const char *strike; // at Decimals places
    } cases[] = {{"1.23456", "1.23456", "1.2346"},
                 {"abc", "abc", "abc"},
                 {"--5", "--5", "--5"},
                 {"", "", ""},
                 {"-0", "0.0000", "0.0000"},
                 {"1234.5", "1,234.5000", "1,234.5000"}};
    for (const auto &c : cases) {
        Type(w->txtPrice, c.typed);
        EXPECT_EQ(w->txtPrice->text(), c.shown) << c.typed;
        Type(w->txtStrike, c.typed);
        EXPECT_EQ(w->txtStrike->text(), c.strike) << c.typed;
    }
}

TEST_F(TradeWindow, KnownCodeFillsMultiplierDerivativeCodeAndCaption)
{
    exec("INSERT INTO tblCodes (Code, Company, contract_size, Active) VALUES ('BHPXYZ', 'BHP June calls', 100, True)");
    frmTrade *w = Open();
    Choose(w->cmbInstrument, "Option");
    // Filled beforehand to show that a known code replaces a derivative code already there and
    // does not just fill an empty box.
    w->txtOptionCode->setText("OLD");
    // Typed in small letters while the table holds capitals: the code is found all the same and
    // the box takes the capital form.
    Type(w->txtSecurityCode, "bhpxyz");
    EXPECT_EQ(w->txtSecurityCode->text(), "BHPXYZ");
    EXPECT_EQ(w->txtNumberofShares->text(), "100");
    EXPECT_EQ(w->txtOptionCode->text(), "BHPXYZ");
    EXPECT_EQ(w->TopBar->Caption(), "Enter Trade: BHP June calls");
}

// BSG's options hold 100 shares a contract: that is the code's contract size. A CFD's multiplier is the
// code's last CFD's, else 1 where the code's size is its options', chosen before the symbol or after it; a
// future keeps the code's.
TEST_F(TradeWindow, ACFDsMultiplierIsItsLastCFDsNotTheOptionsContractSize)
{
    exec("INSERT INTO tblCodes (Code, Company, contract_size, Active) VALUES ('BSG', 'BSG Holdings', 100, True)");
    const zv::Variant bsg = scalar("SELECT Code_ID FROM tblCodes WHERE Code = 'BSG'");
    // Writes a lot straight into the table with just the columns this test needs. The multiplier
    // goes into SharesinOption, and the year sets the open date by which the last CFD is chosen.
    const auto lot = [&](const char *instrument, int year, double multiplier) {
        exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, BuyDate, TradeOpen, Long, Short, Opening_Price, Opening_Qty, "
             "SharesinOption, TotalCost) VALUES (?, ?, ?, True, True, False, 1, 1, ?, 1)",
             {bsg, InstrumentId(instrument), zv::Date::FromYMD(year, 1, 1), multiplier});
    };
    // This option lot marks the code's size of 100 as belonging to options. Without it the size
    // would be taken for the CFD as well, as happens with XJO further down.
    lot("Option", 2024, 100);
    const struct {
        const char *instrument;
        bool symbolFirst; // the symbol typed before the instrument is chosen
        const char *multiplier;
    } cases[] = {
        {"Option", false, "100"}, {"CFD", false, "1"},     {"CFD", true, "1"},
        {"Future", false, "100"}, {"Future", true, "100"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.instrument) + (c.symbolFirst ? " after the symbol" : ""));
        // The window starts on an option in each case. With the symbol typed first the box already
        // holds the option's 100, so choosing CFD has to replace it with 1 and not merely leave it
        // alone.
        frmTrade *w = Open();
        Choose(w->cmbInstrument, "Option");
        if (c.symbolFirst)
            Type(w->txtSecurityCode, "BSG");
        Choose(w->cmbInstrument, c.instrument);
        if (!c.symbolFirst)
            Type(w->txtSecurityCode, "BSG");
        EXPECT_EQ(w->txtNumberofShares->text(), c.multiplier);
        Forms::Unload(w);
        Drain();
    }

    // A code with no options keeps its contract size for its CFDs: an index's 10 a point.
    exec("INSERT INTO tblCodes (Code, Company, contract_size, Active) VALUES ('XJO', 'Index', 10, True)");
    {
        frmTrade *x = Open();
        Choose(x->cmbInstrument, "CFD");
        Type(x->txtSecurityCode, "XJO");
        EXPECT_EQ(x->txtNumberofShares->text(), "10");
        Forms::Unload(x);
        Drain();
    }

    // The last CFD by open date, an older one entered later counting for nothing.
    lot("CFD", 2024, 10);
    lot("CFD", 2023, 5);
    frmTrade *w = Open();
    Choose(w->cmbInstrument, "CFD");
    Type(w->txtSecurityCode, "BSG");
    EXPECT_EQ(w->txtNumberofShares->text(), "10");

    // 20 at 52.00 a unit, 1 a contract: 20 x 52.00 x 1 = 1,040.00 paid (x 100 it would be 104,000.00).
    w->txtNumberofShares->setText("1");
    Choose(w->cmbLongShort, "Long");
    w->txtQty->setText("20");
    w->txtPrice->setText("52.00");
    EXPECT_EQ(w->lblPremium->text(), "-$1,040.00");

    // Saved with a multiplier the code does not have, no question comes and the options keep 100.
    ui->Clear();
    exec("INSERT INTO tblAccount (Accountname, Account_Type_ID, Active) VALUES ('Main', 1, True)");
    const trade_entry::ConfirmChoice chosen{zv::CLng(scalar("SELECT Last(Account_ID) FROM tblAccount")), 1, 1, false};
    // Entry takes the trade as the boxes hold it, and SaveOpenTrade is called directly, so neither
    // the checks behind the Save button nor the confirmation window take part.
    const auto saved = trade_entry::SaveOpenTrade(w->Entry(), chosen, nullptr, "Open Long 20 BSG CFD", 2);
    ASSERT_TRUE(saved.saved) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_EQ(zv::CLng(scalar("SELECT contract_size FROM tblCodes WHERE Code = 'BSG'")), 100);
    // 20 x 52.00 x 1 without the fee: with the broker's 29.95 added, the stored cost would be
    // 1,069.95.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalCost FROM tblBuy WHERE Buy_ID = ?", {saved.buyId})), 1040);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT SharesinOption FROM tblBuy WHERE Buy_ID = ?", {saved.buyId})), 1);
}

TEST_F(TradeWindow, UnknownCodeOpensTheCodeEditorPreset)
{
    Forms::registerForm(QStringLiteral("frmAddCode"), [] { return new CodeEditorStandIn; });
    // The exchange is given by its id and the update method by its position, so these two defaults
    // should select NYSE and the second entry, Web.
    Default_Exchange = 7;
    Default_update = 1;
    frmTrade *w = Open();
    // The caption is given the name of some earlier code, so the check below shows that an unknown
    // code takes it away.
    w->TopBar->setCaption("Enter Trade: something");
    Type(w->txtSecurityCode, "NEWCO");
    ASSERT_TRUE(IsFormLoaded(QStringLiteral("frmAddCode")));
    auto *editor = static_cast<CodeEditorStandIn *>(LoadedForm.data());
    EXPECT_EQ(editor->txtCode->text(), "NEWCO");
    EXPECT_EQ(editor->cmbExchange->currentText(), "NYSE");
    EXPECT_EQ(editor->cmbUpdateVia->currentIndex(), 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(w->TopBar->Caption(), "Enter Trade");
    EXPECT_TRUE(IsFormLoaded(QStringLiteral("frmTrade")));
}

TEST_F(TradeWindow, SaveChecksRunInOrderAndHandOverTheDescription)
{
    Forms::registerForm(QStringLiteral("frmTradeComfirm"), [] { return new ConfirmStandIn; });
    frmTrade *w = Open();
    w->show();
    // The first step changes nothing and shows what a new window lacks. The quantity is then tried
    // as empty, as text, as zero and as negative: text gets a message of its own, while zero and
    // negative are asked for again like an empty box.
    ExpectChecksInOrder(
        w,
        {
            {[] {}, "Please select if this trade is long or short."},
            {[&] { Choose(w->cmbLongShort, "Long"); }, "Please enter the code/symbol for this transaction."},
            {[&] { w->txtSecurityCode->setText("BHP"); }, "You have not specified the opening price for this trade."},
            {[&] { w->txtPrice->setText("5"); }, "How many units are you opening?"},
            {[&] { w->txtQty->setText("abc"); }, "Quantity is not a number. Please enter it as 1,234.56."},
            {[&] { w->txtQty->setText("0"); }, "How many units are you opening?"},
            {[&] { w->txtQty->setText("-5"); }, "How many units are you opening?"},
        });
    w->txtQty->setText("1000");
    w->txtLeverage->setText("50");
    ui->Clear();
    ConfirmStandIn::shownWith.clear();
    emit w->btnSave->clicked();
    EXPECT_TRUE(ui->Messages().empty());
    // The leverage is named in the text but does not reduce this long trade's total, which stays
    // at 5 x 1,000 plus the 29.95 fee.
    EXPECT_EQ(ConfirmStandIn::shownWith.toStdString(), "Open Long 1000 BHP Share @ $5.00 for a total of -$5,029.95 "
                                                       "with 50 % leverage");
}

TEST_F(TradeWindow, SaveRefusesMissingOptionTermsAndBroker)
{
    Forms::registerForm(QStringLiteral("frmTradeComfirm"), [] { return new ConfirmStandIn; });
    frmTrade *w = Open();
    Choose(w->cmbInstrument, "Option");
    Choose(w->cmbLongShort, "Long");
    w->txtSecurityCode->setText("BHP");
    w->txtPrice->setText("0.5");
    w->txtQty->setText("10");
    // The strike may be 0 but not empty, so a typed zero lets Save go on to the derivative code.
    ExpectChecksInOrder(
        w, {
               {[] {}, "Is this a Call or a Put?"},
               {[&] { Choose(w->cmbCallPut, "Put"); }, "You have not specified the number of shares in this contract."},
               {[&] { w->txtNumberofShares->setText("100"); },
                "What is the strike price for this trade? Enter 0 for no strike price"},
               {[&] { w->txtStrike->setText("0"); }, "What is the derivative code?"},
               {[&] {
                    // Two changes in one step: the default broker is already chosen when the
                    // window opens, so it has to be taken away for the broker check to fail.
                    w->txtOptionCode->setText("BHPXYZ");
                    w->cmbBroker->setCurrentIndex(-1);
                },
                "Which broker are you using for this trade?\r\nYou can enter new brokers by going to Edit > Brokers."},
               {[&] {
                    // Choosing a broker fills the fee boxes from its schedule, so the brokerage is
                    // blanked afterwards. In the other order the fee would be back and its check
                    // would pass.
                    Choose(w->cmbBroker, "Cheap Trades");
                    w->txtBrokerageEx->setText("");
                },
                "How much is brokerage for this transaction?"},
           });
    // A fee of 0 is an answer and is accepted; an empty box is not.
    w->txtBrokerageEx->setText("0");
    ui->Clear();
    emit w->btnSave->clicked();
    EXPECT_TRUE(ui->Messages().empty());
    // Jul comes from the preset expiry, 30 days after 14 June 2024. The comparison stops before
    // the total, which this test leaves open.
    EXPECT_TRUE(ConfirmStandIn::shownWith.startsWith("Buy to open 10 Option BHPXYZ $0.00 Jul puts(s) @$0.50 for a "
                                                     "total of "))
        << ConfirmStandIn::shownWith.toStdString();
}

TEST_F(TradeWindow, OpenDateFarAheadIsAskedAndNoStopsTheSave)
{
    Forms::registerForm(QStringLiteral("frmTradeComfirm"), [] { return new ConfirmStandIn; });
    frmTrade *w = Open();
    Choose(w->cmbLongShort, "Long");
    w->txtSecurityCode->setText("BHP");
    w->txtPrice->setText("5");
    w->txtQty->setText("100");

    // Exactly seven days ahead is the last date that passes without a question; the eighth day
    // below is the first one asked about.
    w->dtBuyDate->SetValue(zv::Clock::Today().AddDays(7));
    ConfirmStandIn::shownWith.clear();
    emit w->btnSave->clicked();
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_FALSE(ConfirmStandIn::shownWith.isEmpty());

    w->dtBuyDate->SetValue(zv::Clock::Today().AddDays(8));
    // Cleared again because the first save has just filled it, and the old text would look like a
    // second confirmation.
    ConfirmStandIn::shownWith.clear();
    // This reply declines the question, so Save has to stop before the confirmation window is
    // opened.
    ui->Reply(7);
    emit w->btnSave->clicked();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].buttons, 4);
    EXPECT_TRUE(ui->Messages()[0].text.startsWith("The date you have selected is more than seven days"));
    EXPECT_TRUE(ConfirmStandIn::shownWith.isEmpty());
    // Pending events run first, so the first save's confirmation has finished unloading and cannot
    // be mistaken for a new one.
    Drain();
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmTradeComfirm")));
}

// Reopens stored trades. The lot is written by SaveOpenTrade and not by a hand-made insert, so the
// ledger line that goes with it exists too and can be compared with what the window shows.
class EditTrade : public TradeWindow {
protected:
    // Stores a trade through the save itself, as the confirmation does.
    std::int32_t Store(bool option, bool isShort, const QString &leverage)
    {
        exec("INSERT INTO tblAccount (Accountname, Active, Account_Type_ID) VALUES ('Trading', True, 1)");
        trade_entry::OpenTradeEntry e;
        e.instrumentIndex = 0;
        e.instrumentId = InstrumentId(option ? "Option" : "Share");
        e.instrumentText = option ? "Option" : "Share";
        // Side and call or put are passed as positions in their lists: 0 is Long and 1 is Short,
        // and 1 is Put.
        e.longShort = isShort ? 1 : 0;
        e.securityCode = option ? "BHPXYZ" : "BHP";
        e.price = "1000";
        e.qty = "1";
        e.multiplier = option ? "1" : "";
        e.callPutEnabled = option;
        e.callPut = option ? 1 : -1;
        e.strike = option ? "12.5" : "";
        e.optionCode = option ? "BHPXYZ" : "";
        e.buyDate = zv::Date::FromYMD(2024, 5, 2);
        e.expireDate = zv::Date::FromYMD(2024, 7, 25);
        e.brokerId = 2;
        // The fees are chosen to differ from the broker's schedule, which for one contract would
        // give 10.00 and 1.00 of tax. A window that recalculated on loading would therefore show
        // other figures than these.
        e.brokerageInc = "$30.00";
        e.brokerageEx = "$27.27";
        e.brokerageGST = "$2.73";
        e.ochInc = e.ochEx = e.ochGST = "0";
        e.gstTotal = "$2.73";
        e.premiumTag = "1000";
        e.leverage = leverage;
        e.target = "1200";
        trade_entry::ConfirmChoice c{
            zv::CLng(scalar("SELECT Account_ID FROM tblAccount WHERE Accountname = 'Trading'")), 1, 1, true};
        const auto out = trade_entry::SaveOpenTrade(e, c, nullptr, "stored", 4);
        EXPECT_TRUE(out.saved) << zvtest::LoggedErrors().join("\n").toStdString();
        return out.buyId;
    }
};

TEST_F(EditTrade, StoredTradeFillsTheWindowWithoutRecalculating)
{
    const std::int32_t id = Store(true, false, "");
    frmTrade *w = Open();
    w->lblTrade_ID->setText(QString::number(id));
    w->EditTradeOpen(id);
    // The flag has to be down again when the call returns. The end of the test changes the
    // quantity to see that entries are calculated once more.
    EXPECT_FALSE(w->Loading());
    EXPECT_EQ(w->cmbInstrument->currentText(), "Option");
    EXPECT_EQ(w->cmbCallPut->currentText(), "Put"); // restored after the rules cleared it
    EXPECT_EQ(w->cmbLongShort->currentText(), "Long");
    EXPECT_EQ(w->cmbBroker->currentText(), "Per Contract");
    EXPECT_EQ(w->txtSecurityCode->text(), "BHPXYZ");
    EXPECT_EQ(w->txtOptionCode->text(), "BHPXYZ");
    EXPECT_EQ(w->txtStrike->text(), "12.5");
    EXPECT_EQ(w->txtPrice->text(), "1000");
    EXPECT_EQ(w->txtTarget->text(), "1200");
    EXPECT_EQ(w->dtBuyDate->DateValue().DayNumber(), zv::Date::FromYMD(2024, 5, 2).DayNumber());
    EXPECT_EQ(w->dtExpire->DateValue().DayNumber(), zv::Date::FromYMD(2024, 7, 25).DayNumber());
    EXPECT_EQ(w->txtBrokerageInc->text(), "$30.00"); // the stored fees, not the schedule's
    EXPECT_EQ(w->lblTotalFeesIncGST->text(), "$30.00");
    EXPECT_EQ(w->lblGstTotal->text(), "$2.73");
    EXPECT_EQ(w->lblPremium->text(), "-$1,000.00");
    // The stored premium of 1,000 plus the stored fees of 30.00, both paid out on a long trade.
    EXPECT_EQ(w->lblTotal->text(), "-$1,030.00");
    EXPECT_EQ(frmTrade::PremiumTag(w->lblPremium), "1000");
    EXPECT_EQ(w->lblInsurance->text(), "1");
    EXPECT_EQ(w->lblSystem_ID->text(), "1");
    // Filling the box from the table is not an entry by the user, so it must not be marked as
    // changed.
    EXPECT_FALSE(w->txtPrice->DataChanged());
    // the next change recalculates from the schedule
    w->txtQty->setText("2");
    // 2 contracts at 2 each make 4.00, which the broker's least fee raises to 10.00. The stored
    // 27.27 gives way as soon as something is changed.
    EXPECT_EQ(w->txtBrokerageEx->text(), "$10.00");
}

TEST_F(EditTrade, LeveragedShortShowsItsMarginPaidAsItsLedgerLineIs)
{
    const std::int32_t id = Store(false, true, "50");
    frmTrade *w = Open();
    w->EditTradeOpen(id);
    // Half of 1,000 paid to the broker as margin, and 30 of fees.
    EXPECT_EQ(w->lblPremium->text(), "-$500.00");
    EXPECT_EQ(w->lblTotal->text(), "-$530.00");
    // The ledger keeps the payment as a positive debit where the window shows it as negative; both
    // have to come to 500 + 30.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog WHERE Trade_IDOpen = ?", {id})), 530);
    EXPECT_EQ(w->txtLeverage->text(), "50");
}

TEST_F(EditTrade, MissingTradeLeavesTheDefaults)
{
    frmTrade *w = Open();
    w->lblTrade_ID->setText("77");
    // No lot has this number. The load ends quietly: the label keeps the number, the boxes keep
    // their defaults, and nothing is logged.
    w->EditTradeOpen(77);
    EXPECT_EQ(w->lblTrade_ID->text(), "77");
    EXPECT_EQ(w->cmbInstrument->currentText(), "Share");
    EXPECT_EQ(w->txtPrice->text(), "");
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

// Lots written by other programs or older versions leave a share's strike and contract size and a lot's
// finance provider Null: the window opens on them with nothing logged.
TEST_F(EditTrade, ColumnsALotNeverHadReadAsNothing)
{
    const std::int32_t id = Store(false, false, "");
    // The lot is first stored complete and then loses just these four columns, so a failure can be
    // put down to them and not to some other gap in the row.
    exec(
        "UPDATE tblBuy SET Strike = Null, SharesinOption = Null, Finance_ID = Null, Conv_Ratio = Null WHERE Buy_ID = ?",
        {id});
    frmTrade *w = Open();
    w->EditTradeOpen(id);
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_EQ(w->txtSecurityCode->text(), "BHP");
    EXPECT_EQ(w->txtPrice->text(), "1000");
    EXPECT_EQ(w->cmbLongShort->currentText(), "Long");
    EXPECT_EQ(w->cmbBroker->currentText(), "Per Contract");
    EXPECT_EQ(w->lblTotal->text(), "-$1,030.00");
}

TEST_F(EditTrade, FailedLoadIsReportedAndTheWindowKeepsWorking)
{
    const std::int32_t id = Store(false, false, "");
    // The opening price is a column the load cannot do without, so emptying it makes the load fail
    // partway, after some boxes are already filled.
    exec("UPDATE tblBuy SET Opening_Price = Null WHERE Buy_ID = ?", {id});
    frmTrade *w = Open();
    w->EditTradeOpen(id);
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains("SHOWTRADE", Qt::CaseInsensitive))
        << zvtest::LoggedErrors()[0].toStdString();
    // The flag has to come down on the failing path too. The entries below show that the window
    // still calculates: 5 x 1,000 = 5,000.
    EXPECT_FALSE(w->Loading());
    EXPECT_EQ(w->txtSecurityCode->text(), "BHP"); // filled before the fault
    Choose(w->cmbLongShort, "Long");
    w->txtPrice->setText("5");
    w->txtQty->setText("1000");
    EXPECT_EQ(w->lblPremium->text(), "-$5,000.00");
}

TEST_F(EditTrade, FillsButtonListsTheStoredFills)
{
    const std::int32_t id = Store(false, false, "");
    exec("INSERT INTO tblMultipleEntry (Trade_IDOpen, TradePrice, Qty) VALUES (?, 10, 300)", {id});
    exec("INSERT INTO tblMultipleEntry (Trade_IDOpen, TradePrice, Qty) VALUES (?, 11, 100)", {id});
    frmTrade *w = Open();
    // The stored fills are found through the number in this label; EditTradeOpen is not called
    // here.
    w->lblTrade_ID->setText(QString::number(id));
    QStringList seen;
    // Set up before the click, because the click does not return until the fills window is closed.
    // The timer fires while that window waits, reads it and hides it, which lets the click return.
    QTimer::singleShot(0, [&] {
        auto *fills = qobject_cast<frmMultiple *>(Forms::LoadForm(QStringLiteral("frmMultiple")));
        if (!fills)
            return;
        seen << fills->Tag << fills->lblContracts->text() << fills->lblPrice->text();
        for (const auto &f : fills->FillRows())
            seen << f.price + "x" + f.qty;
        fills->hide();
    });
    emit w->txtPrice->ButtonClick();
    // The totals are worked out from the stored fills: 10 x 300 + 11 x 100 = 4,100, over 400 gives
    // 10.25.
    EXPECT_EQ(seen, QStringList({"Open", "400", "10.25", "10x300", "11x100"}));
}

TEST_F(TradeWindow, FillsButtonOnANewTradeOpensAnEmptyFillsWindow)
{
    frmTrade *w = Open();
    // Starts at -1 so that a timer that did not reach the fills window can be told from a window
    // with no lines.
    int fillRows = -1;
    QTimer::singleShot(0, [&] {
        if (auto *fills = qobject_cast<frmMultiple *>(Forms::LoadForm(QStringLiteral("frmMultiple")))) {
            fillRows = static_cast<int>(fills->FillRows().size());
            fills->hide();
        }
    });
    emit w->txtPrice->ButtonClick();
    EXPECT_EQ(fillRows, 1); // one empty line to type into
}

TEST_F(TradeWindow, CloseUnloadsSoTheNextOpeningStartsAfresh)
{
    frmTrade *w = Open();
    w->txtSecurityCode->setText("BHP");
    emit w->btnCancel->clicked();
    // Unloading finishes through the event queue, so events are run before the window is looked
    // for.
    Drain();
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmTrade")));
    frmTrade *again = Open();
    EXPECT_EQ(again->txtSecurityCode->text(), "");
    again->txtSecurityCode->setText("BHP");
    again->show();
    // A second way out besides the button: closing has to unload the window as well, because a
    // window that was merely hidden would come back with BHP still in its box.
    again->close(); // the close box
    Drain();
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmTrade")));
    EXPECT_EQ(Open()->txtSecurityCode->text(), "");
}

} // namespace

namespace {

TEST_F(TradeWindow, BrokerWithoutAFeeScheduleChargesNothingAndReportsNothing)
{
    // The fee, percentage and tax columns are left out of the insert, so the schedule has nothing
    // to read in them. They have to count as zero in the fees and as blanks in the labels.
    exec("INSERT INTO tblBroker (CompanyName, Min_fee_inc_GST, percent_fee_inc_GST, GST_Brokerage_Round, "
         "GST_OCH_Round, Round_Option_Price, OCH_GST, Active, [Default]) VALUES ('Blank Broker', False, False, False, "
         "False, False, False, True, False)");
    frmTrade *w = Open();
    Choose(w->cmbBroker, "Blank Broker");
    EXPECT_EQ(w->lblTax->text(), "");
    EXPECT_EQ(w->lblPercent->text(), "");
    Choose(w->cmbLongShort, "Long");
    w->txtPrice->setText("5");
    w->txtQty->setText("1000");
    EXPECT_EQ(w->txtBrokerageInc->text(), "$0.00");
    EXPECT_EQ(w->lblTotal->text(), "-$5,000.00");
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
}

// A broker saved while the window is open joins its list; the chosen broker and its fees stay.
TEST_F(TradeWindow, BrokerListFollowsABrokerSavedWhileOpen)
{
    frmTrade *w = Open();
    // Deliberately not the default broker, so refilling the list would show up here if it fell
    // back to Cheap Trades.
    Choose(w->cmbBroker, "Per Contract");
    const int listed = w->cmbBroker->count();
    exec("INSERT INTO tblBroker (CompanyName, Min_fee_inc_GST, percent_fee_inc_GST, GST_Brokerage_Round, "
         "GST_OCH_Round, Round_Option_Price, OCH_GST, Active, [Default]) VALUES ('Added Broker', False, False, False, "
         "False, False, False, True, False)");
    // The new broker is already in the table at this point, so an unchanged count shows that the
    // list reacts to the table's name and not to just any save.
    ReferenceSaved("tblAccount"); // another table: the list stays as it was
    EXPECT_EQ(w->cmbBroker->count(), listed);
    ReferenceSaved("tblBroker");
    EXPECT_EQ(w->cmbBroker->count(), listed + 1);
    EXPECT_GE(w->cmbBroker->findText("Added Broker"), 0);
    EXPECT_EQ(w->cmbBroker->currentText(), "Per Contract");
}

TEST_F(TradeWindow, ExpiryBeforeTheOpenDateIsRefused)
{
    frmTrade *w = Open();
    // A future is used because its expiry box is enabled; a share's is not. The other terms are
    // filled in so that the date is the one thing left for Save to refuse.
    Choose(w->cmbInstrument, "Future");
    Choose(w->cmbLongShort, "Short");
    w->txtSecurityCode->setText("SPI");
    w->txtPrice->setText("7800");
    w->txtQty->setText("1");
    w->txtNumberofShares->setText("25");
    w->dtExpire->SetValue(zv::Clock::Today().AddDays(-1));
    ui->Reply(1);
    emit w->btnSave->clicked();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text, "The expiry date is before the open date. Please check the expiry date.");
}

} // namespace

namespace {

// The trade window as a document window of a main window, driven by keys alone.
class TradeWindowByKeys : public TradeWindow {
protected:
    // The document area is announced before a window is opened, so that ShowInFront has somewhere
    // to put it. Keys need an active window; if it does not become active, the failed ASSERT keeps
    // the test body from running.
    void SetUp() override
    {
        TradeWindow::SetUp();
        main.setCentralWidget(area = new QMdiArea);
        modWindows::SetDocumentArea(area);
        main.resize(1200, 800);
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }
    // The windows inside the area are unloaded first. The shared pointer is then cleared, because
    // main and the area it owns are destroyed right afterwards and the pointer would be left
    // dangling.
    void TearDown() override
    {
        TradeWindow::TearDown();
        modWindows::SetDocumentArea(nullptr);
    }
    // Shows the window inside the document area and runs events so that its frame and focus are
    // settled before keys are sent.
    frmTrade *OpenInFront()
    {
        frmTrade *w = Open();
        modWindows::ShowInFront(w);
        QCoreApplication::processEvents();
        return w;
    }
    QMainWindow main;
    QMdiArea *area = nullptr;
};

TEST_F(TradeWindowByKeys, EscapeAndCtrlF4CloseItAsCloseDoes)
{
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *focus;
    } cases[] = {
        {"Escape in the symbol box", Qt::Key_Escape, Qt::NoModifier, "txtSecurityCode"},
        {"Escape on Save", Qt::Key_Escape, Qt::NoModifier, "btnSave"},
        {"Escape in the side list", Qt::Key_Escape, Qt::NoModifier, "cmbLongShort"},
        {"Enter on Close", Qt::Key_Return, Qt::NoModifier, "btnCancel"},
        {"Ctrl+F4 in the price box", Qt::Key_F4, Qt::ControlModifier, "txtPrice"},
        {"Ctrl+F4 in the side list", Qt::Key_F4, Qt::ControlModifier, "cmbLongShort"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        frmTrade *w = OpenInFront();
        // The window has to sit in a document frame, otherwise the check below that the frame has
        // gone would prove nothing.
        ASSERT_TRUE(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
        w->txtSecurityCode->setText("BHP");
        auto *focus = w->findChild<QWidget *>(QLatin1String(c.focus));
        ASSERT_TRUE(focus);
        focus->setFocus(Qt::TabFocusReason);
        // Makes sure the box really took the focus, so the key is tested from the place the case
        // names.
        ASSERT_EQ(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, c.key, c.modifiers);
        Drain();
        EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmTrade")));
        EXPECT_TRUE(area->subWindowList().isEmpty()); // the frame went with it
        // The next opening starts afresh, as after Close.
        EXPECT_EQ(Open()->txtSecurityCode->text(), "");
        // Open has just loaded another window for the check above; it is unloaded so that the next
        // case starts with a new one.
        Forms::UnloadAll();
        Drain();
    }
}

TEST_F(TradeWindowByKeys, TheSideListOpenedByAltDownChoosesTheEntryTheHighlightShows)
{
    // "Long" is the first entry, "Short" the second; a new trade has neither chosen.
    const struct {
        int downs;
        const char *chosen;
    } cases[] = {{1, "Long"}, {2, "Short"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.downs);
        frmTrade *w = OpenInFront();
        ASSERT_EQ(w->cmbLongShort->currentIndex(), -1);
        w->cmbLongShort->setFocus(Qt::TabFocusReason);
        // Once the list is open, keys go to its view and no longer to the combo box.
        QTest::keyClick(w->cmbLongShort, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView *list = w->cmbLongShort->view();
        ASSERT_TRUE(list->isVisible());
        EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty()); // nothing highlighted
        // With nothing highlighted the first Down has to land on the first entry: one press gives
        // Long, two give Short. If the list silently started on its first row, one press would
        // already give Short.
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        const QModelIndexList shown = list->selectionModel()->selectedIndexes();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().data().toString(), c.chosen);
        // Return takes over the highlighted entry, and the box must then show the same text that
        // the list did.
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(w->cmbLongShort->currentText(), c.chosen);
        Forms::UnloadAll();
        Drain();
    }
}

} // namespace
