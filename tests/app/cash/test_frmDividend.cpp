// The dividend window on a real portfolio, driven by object name.
#include "CashTest.h"
#include "QStringPrinter.h"
#include "ViewStandIn.h"
#include "cash/Register.h"
#include "cash/frmDividend.h"
#include "cash/frmDividendFace.h"
#include "common/Keybox.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/tabstrip/TabStrip.h"
#include "runtime/Regional.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

using zvtest::ViewStandIn;

// Fixture shared by the tests below. A test opens the window, writes into its boxes, raises KeyUp
// by hand so that the figures are worked out, and emits clicked on cmdSave. The outcome is read in
// two ways: a save that went through unloads the window, so Loaded() turns false, while a refused
// one leaves it loaded with its message in ui->Last().
class DividendWindow : public zvtest::CashTest {
protected:
    void SetUp() override
    {
        CashTest::SetUp();
        // The expected texts, such as "$480.00", depend on these settings. Some tests change them,
        // so they are set again before each test.
        CurrencySymbol = "$";
        Decimals = 2;
        // TypeCash picks neither a system nor an account, although Save asks for both, so the
        // tests that save rely on the window opening with defaults already chosen.
        DefaultSystemId = 1;
        exec("INSERT INTO tblCodes (Code, Company) VALUES ('BHP', 'BHP Group')");
        // The ID is read back because the database assigns it. It then serves both as a bound
        // value in the lots and as the item data that finds BHP in cmbCode.
        code = zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = 'BHP'"));
        cash::Register();
        // The list of calls is static and outlives a test, so entries left by an earlier one would
        // spoil an exact comparison.
        ViewStandIn::calls.clear();
    }
    void TearDown() override
    {
        // Windows go before CashTest::TearDown, while what the base fixture set up is still there
        // for them.
        Forms::UnloadAll();
        // Qt destroys an object given to deleteLater only when its DeferredDelete event is
        // delivered, and processEvents alone does not do that outside a running event loop, hence
        // the explicit send. Repeating it lets deletions posted during one round be carried out in
        // the next.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        CashTest::TearDown();
    }
    // Returns null when the form cannot be loaded or is not a frmDividend. The pointer is good
    // only while the window is loaded: after a successful save a test has to call Open again
    // instead of using the old one.
    frmDividend *Open()
    {
        auto *w = qobject_cast<frmDividend *>(Forms::LoadForm(frmDividendFace::Name));
        if (w)
            w->show();
        return w;
    }
    // Asks by form name, not through a pointer, so it can be called after the window has gone.
    bool Loaded() { return IsFormLoaded(frmDividendFace::Name); }
    // A cash dividend of the worked example typed in.
    void TypeCash(frmDividend *w)
    {
        // The cash option goes first because the other one, DRP, fixes the type at 4 and disables
        // cmbType. A click is used so that the button's own handler runs.
        w->optDRP[1]->click();
        // The code has to be chosen before the quantity is typed: choosing it fills txtQty from
        // the holding and would overwrite the 1000 below.
        SelectComboByData(code, w->cmbCode);
        // Types and statuses are found by their data, not by their position in the list. Type 2
        // reads "Final"; status 1 is a paid dividend, which gets a ledger line, and status 2 a
        // forecast, which gets none.
        w->cmbType->setCurrentIndex(w->cmbType->findData(2));
        w->cmbStatus->setCurrentIndex(w->cmbStatus->findData(1));
        w->dtDividendDate->SetValue(zv::Date::FromYMD(2024, 6, 3));
        w->txtQty->setText("1000");
        w->txtDistributionRate->setText("0.5");
        w->txtWithHolding->setText("20");
        w->txtFranked->setText("70");
        w->txtCompanyTaxRate->setText("30");
        // One KeyUp at the end works out the totals from all the boxes together, so the order in
        // which the figures above are typed does not matter to them.
        emit w->txtCompanyTaxRate->KeyUp(0);
    }
    std::int32_t code = 0;
};

TEST_F(DividendWindow, APaidCashDividendIsWorkedOutSavedWithItsLineAndRefreshesTheView)
{
    // The four lots have different sizes so that a wrong total tells which condition was lost: 600
    // is right, 1,000 would include the savings account, 650 the option and 670 the closed lot.
    exec("INSERT INTO tblBuy (Code_ID, Long, Opening_Qty, TradeOpen, Instrument_ID, Account_ID) VALUES (?, True, 600, "
         "True, 2, ?)",
         {code, main});
    exec("INSERT INTO tblBuy (Code_ID, Long, Opening_Qty, TradeOpen, Instrument_ID, Account_ID) VALUES (?, True, 400, "
         "True, 8, ?)",
         {code, savings});
    exec("INSERT INTO tblBuy (Code_ID, Long, Opening_Qty, TradeOpen, Instrument_ID, Account_ID) VALUES (?, True, 50, "
         "True, 1, ?)",
         {code, main});
    exec("INSERT INTO tblBuy (Code_ID, Long, Opening_Qty, TradeOpen, Instrument_ID, Account_ID) VALUES (?, True, 70, "
         "False, 2, ?)",
         {code, main});
    Forms::registerForm("frmViewTrade", [] { return new ViewStandIn; });
    Forms::LoadForm("frmViewTrade");
    frmDividend *w = Open();
    ASSERT_TRUE(w);
    // Nothing of the main frame shows until the user has said whether the payment was reinvested.
    EXPECT_FALSE(w->fraMain->isVisible());
    // Chosen by a caller as "Dividend Earning" does: the quantity follows at once, the default account's
    // shares only (the savings account's 400, the option and the closed lot are not its holding).
    SelectComboByData(code, w->cmbCode);
    EXPECT_EQ(w->txtQty->text(), "600") << zvtest::LoggedErrors().join("\n").toStdString();

    TypeCash(w);
    EXPECT_TRUE(w->fraDivdend->isVisible());
    // 1,000 x 0.50 = 500.00 before tax, less 20 withheld = 480.00. The franked and unfranked parts
    // are split from the 500.00, not from the net: 70 % is 350.00, leaving 150.00. The credit is
    // 350 x 30 / (100 - 30) = 150.00.
    EXPECT_EQ(w->txtNetTotal->text(), "$480.00");
    EXPECT_EQ(w->txtFrankedTotal->text(), "$350.00");
    EXPECT_EQ(w->txtUnfranked->text(), "$150.00");
    EXPECT_EQ(w->txtInputation->text(), "$150.00");
    EXPECT_EQ(w->lblNetDividend->text(), "Net Total Dividend $");
    emit w->cmdSave->clicked();
    EXPECT_FALSE(Loaded()) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_EQ(count("tblDividend"), 1);
    // The ledger is credited with the net amount, after withholding, and the account's balance
    // moves by the same 480.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblLog")), 480);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), "Dividend Final: BHP 1,000.00 @ $0.50");
    EXPECT_DOUBLE_EQ(LastBalance(main), 480);
    // The whole list is compared, so a second refresh fails the test just as a missing one does.
    EXPECT_EQ(ViewStandIn::calls, QStringList({"7I1"}));
    // The registration is separate from the loaded window and is not undone by unloading it, so it
    // is taken back here for the tests that follow.
    Forms::unregisterForm("frmViewTrade");
}

// 1,000 and 500 shares in the default account, 3,000 in the savings account: each account's dividend is
// paid on its own shares.
TEST_F(DividendWindow, TheQuantityIsTheChosenAccountsHoldingAndFollowsTheAccount)
{
    for (const auto &[qty, account] : {std::pair{1000, main}, std::pair{500, main}, std::pair{3000, savings}})
        exec("INSERT INTO tblBuy (Code_ID, Long, Opening_Qty, TradeOpen, Instrument_ID, Account_ID) VALUES (?, True, "
             "?, True, 2, "
             "?)",
             {code, qty, account});
    frmDividend *w = Open();
    ASSERT_TRUE(w);
    TypeCash(w);
    EXPECT_EQ(w->txtQty->text(), "1000"); // as typed
    // Choosing the code that is already selected still works the quantity out again: the typed
    // 1000 gives way to the holding, 1,000 + 500.
    SelectComboByData(code, w->cmbCode);
    EXPECT_EQ(w->txtQty->text(), "1500");
    // The figures follow at once: 1,500 x 0.50 - 20 withheld = 730.00; 3,000 x 0.50 - 20 = 1,480.00.
    EXPECT_EQ(w->txtNetTotal->text(), "$730.00");
    // No KeyUp is raised here or after the code above: a change of account by itself has to renew
    // both the quantity and the totals.
    SelectComboByData(savings, w->cmbAccount);
    EXPECT_EQ(w->txtQty->text(), "3000");
    EXPECT_EQ(w->txtNetTotal->text(), "$1,480.00");
    w->txtDistributionRate->setText("0.2");
    // An empty withholding box counts as nothing withheld.
    w->txtWithHolding->clear();
    emit w->txtDistributionRate->KeyUp(0);
    EXPECT_EQ(w->txtNetTotal->text(), "$600.00"); // 3,000 x 0.20
    emit w->cmdSave->clicked();
    ASSERT_FALSE(Loaded()) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblLog")), savings);
    EXPECT_DOUBLE_EQ(LastBalance(savings), 600);
    // The row keeps the quantity of the account chosen last, not the 1,000 typed at the start.
    EXPECT_EQ(zv::CLng(scalar("SELECT No_Shares_Owned FROM tblDividend")), 3000);
}

// Shares owned are the long lots: 40,000 + 3,630 shares and 21,000 warrants make 64,630; a short CFD of
// 8,666 and 790 shares sold short pay the dividend, they do not receive it. At 0.05: 64,630 x 0.05 = 3,231.50.
TEST_F(DividendWindow, ShortLotsAreNotSharesOwned)
{
    const struct {
        int qty, instrument;
        bool isLong;
    } lots[] = {{40000, 2, true}, {3630, 2, true}, {21000, 3, true}, {8666, 4, false}, {790, 2, false}};
    // Long and Short are written as opposites, so each lot is plainly one or the other.
    for (const auto &l : lots)
        exec("INSERT INTO tblBuy (Code_ID, Long, Short, Opening_Qty, TradeOpen, Instrument_ID, Account_ID) "
             "VALUES (?, ?, ?, ?, True, ?, ?)",
             {code, l.isLong, !l.isLong, l.qty, l.instrument, main});
    frmDividend *w = Open();
    ASSERT_TRUE(w);
    TypeCash(w);
    // TypeCash leaves its own 1000 in the box; choosing the code again puts the holding there.
    SelectComboByData(code, w->cmbCode);
    // Counting the short lots in would give 74,086 and taking them off 55,174, so the figure tells
    // both mistakes from the right answer.
    EXPECT_EQ(w->txtQty->text(), "64630");
    w->txtDistributionRate->setText("0.05");
    w->txtWithHolding->clear();
    emit w->txtDistributionRate->KeyUp(0);
    EXPECT_EQ(w->txtNetTotal->text(), "$3,231.50");
}

// Each step mends just what the previous message asked for and saves again. The mended boxes stay
// filled, so every message shows both that the earlier checks now pass and which check comes next.
// Moving a check in the window means moving its step here.
TEST_F(DividendWindow, TheChecksOfAnEmptyWindowComeInOrder)
{
    frmDividend *w = Open();
    // The window opens with defaults in these two lists. They are emptied so that the checks for a
    // missing account and system can be reached.
    w->cmbAccount->setCurrentIndex(-1);
    w->cmbSystem->setCurrentIndex(-1);
    // The first step changes nothing and so tests the untouched window. Type 4, the DRP type, gets
    // the same message as no type at all, because it may only be entered through the option at the
    // top. The limits in the last message are those of a 64-bit integer scaled by 10,000, far
    // below 1e20.
    const struct {
        std::function<void()> fix;
        const char *message;
    } steps[] = {
        {[] {}, "Was the payment was reinvested?"},
        {[w] { w->optDRP[1]->click(); }, "Please select the security code for this dividend payment."},
        {[w, this] { SelectComboByData(code, w->cmbCode); },
         "Please select the account to assign this dividend payment to."},
        {[w] { w->cmbAccount->setCurrentIndex(0); }, "Please select the system to assign this dividend payment to."},
        {[w] { w->cmbSystem->setCurrentIndex(0); },
         "Please select the dividend type.\n\nIf it was a DRP then use the options at the top of the window to enter "
         "a DRP payment."},
        {[w] { w->cmbType->setCurrentIndex(w->cmbType->findData(4)); },
         "Please select the dividend type.\n\nIf it was a DRP then use the options at the top of the window to enter "
         "a DRP payment."},
        {[w] { w->cmbType->setCurrentIndex(w->cmbType->findData(1)); },
         "Plese select if this dividend is paid or forecast."},
        {[w] { w->cmbStatus->setCurrentIndex(w->cmbStatus->findData(2)); },
         "Please enter the dividend rate per share."},
        {[w] { w->txtDistributionRate->setText("0.1"); }, "Please enter the percent this dividend is franked."},
        {[w] { w->txtFranked->setText("0"); }, "Please enter a net total for this dividend."},
        {[w] { w->txtNetTotal->setText("1e20"); },
         "Net Dividend is out of range. Please enter a number from -922,337,203,685,477.5807 to "
         "922,337,203,685,477.5807."},
    };
    for (const auto &step : steps) {
        step.fix();
        // The answer is queued before the click, because the message box is raised and answered
        // while clicked is still being handled.
        ui->Reply(zv::ui::result::OK);
        emit w->cmdSave->clicked();
        EXPECT_EQ(ui->Last().text, step.message);
        EXPECT_TRUE(Loaded());
    }
    // The DRP type was refused and cleared.
    EXPECT_EQ(count("tblDividend"), 0);
    // Switching to DRP sets the status to paid, replacing the forecast chosen in the steps above,
    // and locks the type at 4.
    w->optDRP[0]->click();
    EXPECT_EQ(w->cmbStatus->currentData().toInt(), 1);
    EXPECT_EQ(w->cmbType->currentData().toInt(), 4);
    EXPECT_FALSE(w->cmbType->isEnabled());
    ui->Reply(zv::ui::result::OK);
    emit w->cmdSave->clicked();
    EXPECT_EQ(ui->Last().text, "What was the total amount reinvested?");
    // About eleven times beyond the lower limit, so the range check is tried on the negative side
    // as well.
    w->txtTotalDividend->setText("-1e16");
    ui->Reply(zv::ui::result::OK);
    emit w->cmdSave->clicked();
    EXPECT_EQ(ui->Last().text, "Total Dividend is out of range. Please enter a number from -922,337,203,685,477.5807 "
                               "to 922,337,203,685,477.5807.");
    // A negative total is accepted for a DRP and goes to the ledger as a positive debit of 40, not
    // as a negative credit.
    w->txtTotalDividend->setText("-40");
    emit w->cmdSave->clicked();
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(zv::CLng(scalar("SELECT Transaction_Type_ID FROM tblLog")), 13);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog")), 40);
}

// Saves a paid dividend, reads every kind of box back in a new window, then saves it as a
// forecast. The second save has to update the same row and remove the ledger line the first one
// wrote.
TEST_F(DividendWindow, ShowDividendRoundTripAndASecondSaveAsForecast)
{
    frmDividend *w = Open();
    TypeCash(w);
    w->txtDistributionRate->setText("0.4567");
    w->txtForeginIncome->setText("11");
    w->txtForeginCredit->setText("22");
    emit w->cmdSave->clicked();
    ASSERT_FALSE(Loaded());
    const auto id = zv::CLng(scalar("SELECT Dividend_ID FROM tblDividend"));

    w = Open();
    w->ShowDividend(id);
    EXPECT_TRUE(w->optDRP[1]->isChecked());
    EXPECT_EQ(w->lblDividend_ID->text(), QString::number(id));
    // The rate shows four places although Decimals is 2, so it does not follow the setting that
    // the money boxes use.
    EXPECT_EQ(w->txtDistributionRate->text(), "$0.4567"); // as typed, to the 4 places it is kept with
    EXPECT_EQ(w->txtForeginIncome->text(), "$11.00");
    EXPECT_EQ(w->txtForeginCredit->text(), "$22.00");
    EXPECT_EQ(w->cmbCode->currentText(), "BHP");
    EXPECT_EQ(w->cmbType->currentText(), "Final");
    // The quantity comes back formatted, with a thousands separator, and the save below has to
    // read that text again.
    EXPECT_EQ(w->txtQty->text(), "1,000.00");
    w->cmbStatus->setCurrentIndex(w->cmbStatus->findData(2));
    emit w->cmdSave->clicked();
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(count("tblDividend"), 1);
    // A forecast has paid nothing yet, so the credit written while the dividend was paid must be
    // gone.
    EXPECT_EQ(count("tblLog"), 0);
}

TEST_F(DividendWindow, AFigureOutOfItsBoundsIsNamedAndNothingIsStored)
{
    // Each case names its box by a pointer to member, so one loop can spoil any box of the window.
    // The limit for withholding is the gross dividend, 1,000 x 0.50 = 500.00, which 600 passes. A
    // company tax rate of 100 is refused because the credit divides by 100 less the rate. 1e400 is
    // beyond what a double can hold, while 1e308 still fits.
    const struct {
        Keybox *frmDividend::*box;
        const char *text;
        const char *message;
    } cases[] = {
        {&frmDividend::txtFranked, "150", "The % Dividend Franking must be from 0 to 100."},
        {&frmDividend::txtFranked, "-1", "The % Dividend Franking must be from 0 to 100."},
        {&frmDividend::txtDistributionRate, "-0.5", "The Rate Per Share cannot be negative."},
        {&frmDividend::txtWithHolding, "600",
         "The Withholding Tax cannot be more than the dividend it is taken from ($500.00: the Rate Per Share times "
         "the Qty Shares Owned)."},
        {&frmDividend::txtCompanyTaxRate, "100", "The % Company Tax Rate must be from 0 to less than 100."},
        {&frmDividend::txtFranked, "1e400",
         "% Dividend Franking is out of range. Please enter a number from 0 to 922,337,203,685,477."},
        // Figures whose working out overflowed in the box's own handler.
        {&frmDividend::txtFranked, "1e308",
         "% Dividend Franking is out of range. Please enter a number from 0 to 922,337,203,685,477."},
        {&frmDividend::txtDistributionRate, "1e308",
         "Rate Per Share is out of range. Please enter a number from 0 to 922,337,203,685,477."},
        {&frmDividend::txtDistributionRate, "NaN", "Rate Per Share is not a number. Please enter it as 1,234.56."},
        {&frmDividend::txtWithHolding, "1; DROP TABLE tblLog",
         "Withholding Tax is not a number. Please enter it as 1,234.56."},
    };
    frmDividend *w = Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Typing the whole example again restores the box spoiled by the previous case, so only
        // one figure is wrong at a time.
        TypeCash(w);
        (w->*c.box)->setText(c.text);
        // The box's handler meets the bad figure before Save does. It must neither raise an error
        // nor log one, which the check on LoggedErrors at the end of the loop makes sure of.
        emit(w->*c.box)->KeyUp(0);
        ui->Reply(zv::ui::result::OK);
        emit w->cmdSave->clicked();
        EXPECT_EQ(ui->Last().text, c.message);
        EXPECT_TRUE(Loaded());
        EXPECT_EQ(count("tblDividend"), 0);
        EXPECT_EQ(count("tblLog"), 0);
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
    }
    // The bounds themselves are taken.
    TypeCash(w);
    // 100 % franked is the inclusive upper limit, unlike the company tax rate, where 100 itself is
    // refused.
    w->txtFranked->setText("100");
    emit w->txtFranked->KeyUp(0);
    emit w->cmdSave->clicked();
    EXPECT_FALSE(Loaded());
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Franked_Percent FROM tblDividend")), 100);
}

// 4,000 shares at 0.075 pay 300.00, whatever places Decimals shows: the rate is kept as typed, the ledger
// line reads it so, and an edit of the franking alone keeps the amount and its credit. A rate an older
// file kept rounded (0.08 beside the 300.00 paid) is shown as kept, and the same edit keeps 300.00 too.
TEST_F(DividendWindow, ARateIsKeptAsTypedAndAnEditBesideItKeepsTheAmount)
{
    for (const int decimals : {4, 2}) {
        SCOPED_TRACE(decimals);
        Decimals = decimals;
        // Both tables are emptied on each pass, because the scalar queries below name no ID and
        // rely on there being a single row.
        exec("DELETE FROM tblLog");
        exec("DELETE FROM tblDividend");
        frmDividend *w = Open();
        TypeCash(w);
        w->txtQty->setText("4,000");
        w->txtDistributionRate->setText("0.075");
        w->txtWithHolding->clear();
        w->txtFranked->setText("100");
        emit w->txtDistributionRate->KeyUp(0);
        // A total that has just been worked out follows Decimals, so the same 300 is written with
        // two or with four places.
        EXPECT_EQ(w->txtNetTotal->text(), decimals == 2 ? "$300.00" : "$300.0000");
        emit w->cmdSave->clicked();
        ASSERT_FALSE(Loaded()) << ui->Last().text.toStdString();
        const auto id = zv::CLng(scalar("SELECT Dividend_ID FROM tblDividend"));
        EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Distribution_Rate FROM tblDividend")), 0.075);
        EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), "Dividend Final: BHP 4,000.00 @ $0.075");

        // The franked part follows the franking edited: 4,000 x the kept rate x 50 %.
        const struct {
            const char *kept;
            double rate, franked;
        } reopened[] = {{"0.075", 0.075, 150}, {"0.08", 0.08, 160}};
        for (const auto &[kept, rate, franked] : reopened) {
            SCOPED_TRACE(kept);
            // The rate is changed behind the window's back to imitate a row whose rate no longer
            // multiplies out to its total: 4,000 x 0.08 would be 320, not the 300 paid.
            exec("UPDATE tblDividend SET Distribution_Rate = ?", {rate});
            w = Open();
            w->ShowDividend(id);
            EXPECT_EQ(w->txtDistributionRate->text(), QString("$") + kept);
            w->txtFranked->setText("50");
            emit w->txtFranked->KeyUp(0);
            // Two places even on the pass where Decimals is 4: this is the text loaded from the
            // row, not a total worked out again, which would read "$300.0000", or show 320 for the
            // rate of 0.08.
            EXPECT_EQ(w->txtNetTotal->text(), "$300.00"); // as stored
            emit w->cmdSave->clicked();
            ASSERT_FALSE(Loaded()) << ui->Last().text.toStdString();
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalDividend FROM tblDividend")), 300);
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Franked_Percent FROM tblDividend")), 50);
            // The franked amount does follow the kept rate, 4,000 x 0.08 x 50 % = 160, although
            // the total beside it stays at 300.
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Franked_Amount FROM tblDividend")), franked);
            // An edit replaces the ledger line. A second line would also double the balance
            // checked below.
            EXPECT_EQ(count("tblLog"), 1);
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblLog")), 300);
            EXPECT_DOUBLE_EQ(LastBalance(main), 300);
            EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")),
                      QString("Dividend Final: BHP 4,000.00 @ $") + kept);
        }
    }
}

// Money worked out from the boxes is kept to the cent whatever places Decimals shows prices with: at 0
// places, 1,000 shares at 0.30 fully franked at 30 % carry a credit of 300 x 30 / 70 = 128.5714..., 128.57,
// never 129; an edit of the franking alone works it out again to the cent (60 %: 180 x 30 / 70 = 77.14).
TEST_F(DividendWindow, AtNoDecimalPlacesTheCreditsAreKeptToTheCent)
{
    Decimals = 0;
    frmDividend *w = Open();
    TypeCash(w);
    w->txtDistributionRate->setText("0.30");
    w->txtWithHolding->clear();
    w->txtFranked->setText("100");
    emit w->txtFranked->KeyUp(0);
    EXPECT_EQ(w->txtFrankedTotal->text(), "$300.00");
    EXPECT_EQ(w->txtInputation->text(), "$128.57");
    emit w->cmdSave->clicked();
    ASSERT_FALSE(Loaded()) << ui->Last().text.toStdString();
    const auto id = zv::CLng(scalar("SELECT Dividend_ID FROM tblDividend"));
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Imputation_Credit FROM tblDividend")), 128.57);

    // The first edit types the same 100 % again, so working the credit out a second time must give
    // the figure already stored. The second one really changes it.
    const struct {
        const char *franking, *shown;
        double credit;
    } edits[] = {{"100", "$128.57", 128.57}, {"60", "$77.14", 77.14}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.franking);
        w = Open();
        w->ShowDividend(id);
        w->txtFranked->setText(QString::fromLatin1(e.franking));
        emit w->txtFranked->KeyUp(0);
        EXPECT_EQ(w->txtInputation->text(), e.shown);
        emit w->cmdSave->clicked();
        ASSERT_FALSE(Loaded()) << ui->Last().text.toStdString();
        EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Imputation_Credit FROM tblDividend")), e.credit);
        EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalDividend FROM tblDividend")), 300);
    }
}

// A rate is paid to 6 places: 5,000 shares at 0.075321 pay 376.605, a half cent, to the cent halves to even
// 376.60. Fully franked at a company tax rate of 27.5 % the credit is 376.60 x 27.5 / 72.5 = 376.60 x 11 / 29
// = 4,142.60 / 29 = 142.848..., 142.85. The confirmation, the row and the ledger line agree; an edit of the
// franking alone (50 %: 5,000 x 0.075321 x 0.5 = 188.3025, 188.30) works the credit from 27.5 % again:
// 188.30 x 11 / 29 = 2,071.30 / 29 = 71.424..., 71.42 (from 28 % it would be 188.30 x 28 / 72 = 73.23).
TEST_F(DividendWindow, ARateToSixPlacesAndACompanyRateOf27AndAHalfAreKept)
{
    frmDividend *w = Open();
    TypeCash(w);
    w->txtQty->setText("5000");
    w->txtDistributionRate->setText("0.075321");
    w->txtWithHolding->clear();
    w->txtFranked->setText("100");
    w->txtCompanyTaxRate->setText("27.5");
    emit w->txtCompanyTaxRate->KeyUp(0);
    EXPECT_EQ(w->txtNetTotal->text(), "$376.60");
    EXPECT_EQ(w->txtFrankedTotal->text(), "$376.60");
    // The unfranked part is exactly nothing: the half cent lost when 376.605 is rounded must not
    // turn up here as a remainder.
    EXPECT_EQ(w->txtUnfranked->text(), "$0.00");
    EXPECT_EQ(w->txtInputation->text(), "$142.85");
    emit w->cmdSave->clicked();
    ASSERT_FALSE(Loaded()) << ui->Last().text.toStdString();
    const auto id = zv::CLng(scalar("SELECT Dividend_ID FROM tblDividend"));
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Distribution_Rate FROM tblDividend")), 0.075321);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Company_Percent FROM tblDividend")), 27.5);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalDividend FROM tblDividend")), 376.60);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Imputation_Credit FROM tblDividend")), 142.85);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblLog")), 376.60);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), "Dividend Final: BHP 5,000.00 @ $0.075321");
    EXPECT_DOUBLE_EQ(LastBalance(main), 376.60);

    w = Open();
    w->ShowDividend(id);
    EXPECT_EQ(w->txtDistributionRate->text(), "$0.075321");
    // The company rate has to come back with its half per cent, since the credit below is worked
    // out from this text.
    EXPECT_EQ(w->txtCompanyTaxRate->text(), "27.50%");
    w->txtFranked->setText("50");
    emit w->txtFranked->KeyUp(0);
    EXPECT_EQ(w->txtFrankedTotal->text(), "$188.30");
    EXPECT_EQ(w->txtInputation->text(), "$71.42");
    emit w->cmdSave->clicked();
    ASSERT_FALSE(Loaded()) << ui->Last().text.toStdString();
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Imputation_Credit FROM tblDividend")), 71.42);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Company_Percent FROM tblDividend")), 27.5);
    // Franking changes the credit only. What was paid, and so the ledger line, stays at 376.60.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblLog")), 376.60);
}

// A rate typed with a seventh place (0.0753214) would be worked and stored as 0.075321: nothing is worked
// out from it, and Save names the box.
TEST_F(DividendWindow, ARateWithMorePlacesThanItKeepsIsRefusedByName)
{
    frmDividend *w = Open();
    TypeCash(w);
    w->txtQty->setText("5000");
    w->txtWithHolding->clear();
    w->txtDistributionRate->setText("0.0753214");
    emit w->txtDistributionRate->KeyUp(0);
    // TypeCash had already put $480.00 here, so an empty box shows that the old total was cleared
    // and not left standing beside a rate it does not belong to.
    EXPECT_EQ(w->txtNetTotal->text(), "");
    ui->Reply(zv::ui::result::OK);
    emit w->cmdSave->clicked();
    EXPECT_EQ(ui->Last().text,
              "Rate Per Share has more decimal places than it keeps. Please enter it with at most 6 decimal places.");
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(count("tblDividend"), 0);
    EXPECT_EQ(count("tblLog"), 0);
}

// The code or the account of a dividend removed while its window was open: Save names it and stores
// nothing, neither the dividend nor its ledger credit.
TEST_F(DividendWindow, ADividendOnARemovedCodeOrAccountIsRefused)
{
    const struct {
        const char *removal;
        const char *message;
    } cases[] = {
        {"DELETE FROM tblCodes WHERE Code = 'BHP'",
         "The security code BHP has been deleted since this window was opened, so the dividend has not been saved. "
         "Please choose another one."},
        {"DELETE FROM tblAccount WHERE Accountname = 'Savings'",
         "The account Savings has been deleted since this window was opened, so the dividend has not been saved. "
         "Please choose another one."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.removal);
        // The first case deletes the code, so the second has to put it back. Its ID is read again
        // because the new row may be given a different one.
        if (count("tblCodes WHERE Code = 'BHP'") == 0) {
            exec("INSERT INTO tblCodes (Code, Company) VALUES ('BHP', 'BHP Group')");
            code = zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = 'BHP'"));
        }
        // Set before Open, because the window takes its account from this default when it loads.
        // The assertion below confirms it, since otherwise the second case would delete an account
        // the dividend does not use.
        DefaultAccountId = savings;
        frmDividend *w = Open();
        TypeCash(w);
        ASSERT_EQ(w->cmbAccount->currentText(), "Savings");
        // The row goes while the window still lists it, so the choice on screen looks valid and
        // only a look at the database during the save can refuse it.
        exec(c.removal);
        ui->Reply(zv::ui::result::OK);
        emit w->cmdSave->clicked();
        EXPECT_EQ(ui->Last().text, c.message);
        EXPECT_TRUE(Loaded());
        EXPECT_EQ(count("tblDividend"), 0);
        EXPECT_EQ(count("tblLog"), 0);
        // A refused window stays loaded, so it is closed here and the next case starts with one
        // that has read its lists afresh.
        Forms::Unload(w);
    }
}

// The boxes come back with a % sign, and Save reads those same texts. "70.00%" has to be stored as
// 70 again: reading it as 0.7 would change the dividend on every save.
TEST_F(DividendWindow, AnEditedDividendShowsItsPercentagesAsPercentages)
{
    frmDividend *w = Open();
    TypeCash(w);
    emit w->cmdSave->clicked();
    ASSERT_FALSE(Loaded());
    w = Open();
    w->ShowDividend(zv::CLng(scalar("SELECT Dividend_ID FROM tblDividend")));
    EXPECT_EQ(w->txtFranked->text(), "70.00%");
    EXPECT_EQ(w->txtCompanyTaxRate->text(), "30.00%");
    EXPECT_EQ(w->txtWithHolding->text(), "$20.00");
    // Read back as typed: saved again unchanged, the figures stay.
    emit w->cmdSave->clicked();
    EXPECT_FALSE(Loaded());
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Franked_Percent FROM tblDividend")), 70);
    EXPECT_EQ(zv::CLng(scalar("SELECT Company_Percent FROM tblDividend")), 30);
}

TEST_F(DividendWindow, AFailedSaveLeavesNothingAndTheWindowOpen)
{
    // The trigger refuses only the ledger line. The dividend's own insert would succeed by itself,
    // so finding no row in tblDividend shows that the two writes stand or fall together.
    Sqlite("CREATE TRIGGER refuse BEFORE INSERT ON tblLog BEGIN SELECT RAISE(ABORT, 'refused'); END");
    frmDividend *w = Open();
    TypeCash(w);
    emit w->cmdSave->clicked();
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(count("tblDividend"), 0);
    // The failure is logged exactly once, with the name of the form in it.
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains("FRMDIVIDEND"));
}

// Not a check: the window in cash mode, for a look by eye.
// German money is longer: a six-figure dividend worked out to the four places prices keep, with its
// symbol after it, shows whole in each result box.
TEST_F(DividendWindow, ASixFigureResultInGermanMoneyShowsWhole)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QStringLiteral("de_DE")));
    // The regional settings are shared by the whole program. A destructor puts them back even when
    // an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    } restore;
    CurrencySymbol = QStringLiteral("€");
    Decimals = 4;
    frmDividend *w = Open();
    ASSERT_TRUE(w);
    w->optDRP[1]->click();
    QCoreApplication::processEvents();
    w->txtQty->setText("13600");
    // The decimal comma is read by the German settings; the result then has points between
    // thousands and the symbol at the end.
    w->txtDistributionRate->setText("73,5");
    emit w->txtDistributionRate->KeyUp(0);
    // Pending layout work is finished first, so that the widths measured below are final.
    QCoreApplication::processEvents();
    // 13 600 shares at 73.50 each, nothing withheld or franked.
    const QString figure = QStringLiteral("999.600,0000 €");
    EXPECT_EQ(w->txtUnfranked->text(), figure);
    EXPECT_EQ(w->txtNetTotal->text(), figure);
    // All four boxes are measured against the same long figure, including the two for franked
    // money and its credit, which do not show it here but could hold one as long.
    for (const Keybox *box : {w->txtUnfranked, w->txtFrankedTotal, w->txtInputation, w->txtNetTotal}) {
        const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
        const QMargins margins = box->textMargins();
        // The edit keeps two pixels either side of its text.
        EXPECT_GE(box->width() - 2 * frame - margins.left() - margins.right() - 4,
                  box->fontMetrics().horizontalAdvance(figure))
            << box->objectName().toStdString();
    }
}

// Runs only when ZV_SCREENSHOTS names a folder; otherwise the test is reported as skipped, not
// passed.
TEST_F(DividendWindow, Screenshot)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    frmDividend *w = Open();
    TypeCash(w);
    // Lets the window finish its layout after the boxes are filled, before its picture is taken.
    QCoreApplication::processEvents();
    w->grab().save(folder + "/frmDividend.png");
}

} // namespace
