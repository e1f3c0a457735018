/*
 * Drives the position size calculator through its boxes and buttons and checks the texts it shows,
 * the messages it raises and the values it hands to the trade window. The fixture fills a
 * database, sets the global settings and registers the forms; a test then adds its rows, opens a
 * window and reads the labels. Rows and globals a test relies on are set before the window is
 * opened, because its opening figures are checked straight afterwards. Most calculation tests
 * start from one worked sizing of 400 units at $5.00 and change a box or two from there.
 */
#include "Portfolio.h"
#include "addon/help/HelpInterface.h"
#include "com/Com.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/SettingsStore.h"
#include "common/Twips.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "options/Register.h"
#include "options/frmCalculator.h"
#include "refdata/DefaultData.h"
#include "trade_entry/Register.h"
#include "trade_entry/frmTrade.h"
#include "trade_entry/frmTradeFace.h"

#include "runtime/Regional.h"

#include "QStringPrinter.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Resets the process-wide settings before and after a test, since globals such as CurrencySymbol
// and DefaultBrokerId outlive a single fixture object. The helpers below write straight to the
// tables, so a test controls exactly which rows the window finds.
class CalculatorWindow : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the lines below already use db().
        zvtest::PortfolioTest::SetUp();
        // The expected texts are written with "." for decimals and "," for thousands, so they must
        // not depend on the machine's own regional settings.
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
        refdata::AddDefaultData(db());
        ProgramState::ResetPortfolioSettings();
        // Assigned after the reset, so these values stand whatever the reset leaves behind. Two
        // decimals and "$" are what give texts such as "$10,500.50".
        CurrencySymbol = QStringLiteral("$");
        Decimals = 2;
        DefaultBrokerId = 1;
        // Registration has to come before a test asks Forms for a window by name.
        options::Register();
        trade_entry::Register();
    }
    void TearDown() override
    {
        // Windows are unloaded and their pending deletions run while the database fixture is still
        // up; the base tear-down comes last for that reason.
        Forms::UnloadAll();
        Drain();
        ProgramState::ResetPortfolioSettings();
        zvtest::PortfolioTest::TearDown();
    }

    // Runs deletions that are still waiting. Qt leaves DeferredDelete events alone in a plain
    // processEvents call, so they are sent explicitly. The loop goes round three times because
    // handling one event can post another, for instance when a deleted window schedules further
    // work.
    static void Drain()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // A new window, as every opening from the menu makes one.
    frmCalculator *Open()
    {
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be
        // used in a function that returns a pointer.
        auto *w = qobject_cast<frmCalculator *>(Forms::NewForm(QStringLiteral("frmCalculator")));
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Picks a list entry as a user would. QComboBox emits activated only on user interaction, not
    // from setCurrentIndex, so the signal is emitted by hand. An unknown text fails the ASSERT,
    // which leaves this helper but not the calling test.
    static void Choose(QComboBox *list, const QString &text)
    {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->setCurrentIndex(i);
        emit list->activated(i);
    }

    // The new id is read back by name, so a test must give its accounts different names.
    std::int32_t AddAccount(const QString &name, bool active)
    {
        exec("INSERT INTO tblAccount (Accountname, Account_Type_ID, Active, [Default]) VALUES (?, 1, ?, False)",
             {name, active});
        return zv::CLng(scalar("SELECT Account_ID FROM tblAccount WHERE Accountname = ?", {name}));
    }

    // Credit and Debit are 0, so Balance is the one figure in the row that can affect a total. The
    // order of the calls matters where two rows share a date.
    void AddLedgerRow(std::int32_t account, const zv::Date &date, double balance)
    {
        exec("INSERT INTO tblLog (Account_ID, Log_date, Balance, Credit, Debit) VALUES (?, ?, ?, 0, 0)",
             {account, date, zv::Currency::FromDouble(balance)});
    }

    // The two amounts are Variants so that a test can pass Null as well as a Currency; a missing
    // value and a value of 0 are separate cases.
    void AddTrade(bool open, bool isLong, const zv::Variant &tempValue, const zv::Variant &totalCost)
    {
        exec("INSERT INTO tblBuy (Code_ID, TradeOpen, [Long], tempValue, TotalCost, Account_ID) VALUES (1, ?, ?, ?, ?, "
             "1)",
             {open, isLong, tempValue, totalCost});
    }

    // A Fixed Percent Risk sizing: 2 % of 10,000 with a stop 0.50 under a price of 5.
    static void FixedPercentRisk(frmCalculator *w)
    {
        Choose(w->cmbMMModel, "Fixed Percent Risk");
        w->txtCapitalAvailable->setText("$10,000.00");
        w->txtPercent->setText("2");
        w->txtMMMPrice->setText("$5.00");
        w->txtStopLoss->setText("$4.50");
        w->txtTarget->setText("$6.00");
        w->txtLeverage->setText("50");
        // Ends with the click, so the caller gets a window that already shows a result and can
        // check what a later change does to it.
        w->cmdCalculate->click();
    }
};

TEST_F(CalculatorWindow, CapitalIsTheLastBalanceOfEachActiveAccount)
{
    // Out of date order on purpose: the last row is the latest date, then the highest id.
    const std::int32_t first = AddAccount("Trading", true);
    AddLedgerRow(first, zv::Date::FromYMD(2024, 3, 1), 7000);
    AddLedgerRow(first, zv::Date::FromYMD(2024, 1, 1), 999);
    const std::int32_t second = AddAccount("Super", true);
    // Two rows on the same date: the one added second, 3,500.50, must win over 111.
    AddLedgerRow(second, zv::Date::FromYMD(2024, 5, 1), 111);
    AddLedgerRow(second, zv::Date::FromYMD(2024, 5, 1), 3500.5);
    // The inactive account has the latest date and the largest balance, so counting it by mistake
    // would show at once.
    const std::int32_t closed = AddAccount("Closed", false);
    AddLedgerRow(closed, zv::Date::FromYMD(2024, 6, 1), 50000);
    // The default account is active and has no rows.
    refdata::AddSettingsRow(db());
    // An UPDATE changes only rows that exist, which is why the settings row is added first.
    exec("UPDATE tblGlobal SET MaxTradePercent = 2.5");

    frmCalculator *w = Open();
    EXPECT_EQ(w->windowTitle(), "Position Size Calculator");
    // 7,000 from the first account plus 3,500.50 from the second. The label shows the formatted
    // amount, while its Tag and the capital box hold the plain number.
    EXPECT_EQ(w->lblAvailable->text(), "$10,500.50");
    EXPECT_EQ(w->lblAvailable->property("Tag").toString(), "10500.5");
    EXPECT_EQ(w->txtCapitalAvailable->text(), "10500.5");
    EXPECT_EQ(w->txtPercent->text(), "2.5");
    EXPECT_EQ(w->lblResult->text(), "");
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join('\n').toStdString();
}

TEST_F(CalculatorWindow, NoLedgerAndNoMaximumShowZeroAndAnEmptyPercent)
{
    frmCalculator *w = Open();
    EXPECT_EQ(w->lblAvailable->text(), "$0.00");
    // Missing capital is shown as 0, but a missing percentage leaves its box empty.
    EXPECT_EQ(w->txtCapitalAvailable->text(), "0");
    EXPECT_EQ(w->txtPercent->text(), "");
    EXPECT_EQ(w->lblOpen->text(), "$0.00");
}

TEST_F(CalculatorWindow, OpenLongPositionsOnlyUnderTheSetting)
{
    AddTrade(true, true, zv::Currency::FromDouble(1500.004), zv::Currency::FromDouble(900)); // its value
    AddTrade(true, true, zv::Currency::FromDouble(0), zv::Currency::FromDouble(800)); // no value: its cost
    AddTrade(true, true, zv::Variant::Null(), zv::Currency::FromDouble(200));
    AddTrade(false, true, zv::Currency::FromDouble(4000), zv::Currency::FromDouble(4000)); // closed
    AddTrade(true, false, zv::Currency::FromDouble(3000), zv::Currency::FromDouble(3000)); // short
    const std::int32_t account = AddAccount("Trading", true);
    AddLedgerRow(account, zv::Date::FromYMD(2024, 3, 1), 1000);

    // With the setting on, 1,500.004 + 800 + 200 = 2,500.004, shown to two decimals as $2,500.00.
    // The closed trade of 4,000 and the short one of 3,000 stay out of the sum.
    const struct {
        bool include;
        const char *open;
    } cases[] = {{true, "$2,500.00"}, {false, "$0.00"}};
    for (const auto &c : cases) {
        IncludeOpenPositions = c.include;
        frmCalculator *w = Open();
        EXPECT_EQ(w->lblOpen->text(), c.open) << c.include;
        EXPECT_EQ(w->lblAvailable->text(), "$1,000.00") << "the open positions are not taken off";
    }
}

TEST_F(CalculatorWindow, StoredModelChosenWithoutRegardToCase)
{
    // The case with nothing stored must stay first: the later ones save a model and nothing in the
    // loop removes it. A name not in the list, "Kelly", gives index -1 and leaves all four
    // model-dependent boxes enabled.
    const struct {
        const char *stored; // nullptr: nothing stored
        int index;
        bool quantity, percent, capital, dollarRisk;
    } cases[] = {
        {nullptr, 0, true, false, false, false},        {"FIXED PERCENT RISK", 3, false, true, true, false},
        {"fixed dollar", 1, false, false, true, false}, {"Fixed Dollar Risk", 2, false, false, false, true},
        {"Kelly", -1, true, true, true, true},
    };
    for (const auto &c : cases) {
        if (c.stored)
            AppRegistry->SaveSetting("Settings", "MMM", c.stored);
        frmCalculator *w = Open();
        EXPECT_EQ(w->cmbMMModel->currentIndex(), c.index) << c.stored;
        EXPECT_EQ(w->txtMMMQty->isEnabled(), c.quantity) << c.stored;
        EXPECT_EQ(w->txtPercent->isEnabled(), c.percent) << c.stored;
        EXPECT_EQ(w->txtCapitalAvailable->isEnabled(), c.capital) << c.stored;
        EXPECT_EQ(w->txtDollartoRisk->isEnabled(), c.dollarRisk) << c.stored;
        // Price, stop loss, target and leverage stay enabled whichever model is chosen.
        for (Keybox *k : {w->txtMMMPrice, w->txtStopLoss, w->txtTarget, w->txtLeverage})
            EXPECT_TRUE(k->isEnabled()) << c.stored;
    }
}

TEST_F(CalculatorWindow, CalculateWritesTheResultAndTheHiddenUnits)
{
    frmCalculator *w = Open();
    FixedPercentRisk(w);
    // 2 % of 10,000 is a risk of 200.00; over the 0.50 between price and stop loss that makes 400
    // units. The position is 400 x 5.00 x 50 % = 1,000.00. The target lies 1.00 above the price,
    // twice the 0.50 at risk, hence 1 : 2 and a gain of 400.00.
    EXPECT_EQ(w->lblResult->text(), "400 units at $5.00\r\n"
                                    "Total position size = $1,000.00      Risk = $200.00\r\n"
                                    "Stop loss = $4.50     Potential Loss: $200.00\r\n"
                                    "Leverage = 50%\r\n"
                                    "Risk Reward Ratio = 1 : 2     Potential Gain: $400.00");
    EXPECT_EQ(w->lblQty->text(), "400");
    // The window has not been shown, so isVisible would be false for any label. isVisibleTo asks
    // whether the label would appear once the window does.
    EXPECT_FALSE(w->lblQty->isVisibleTo(w));
    EXPECT_TRUE(ui->Messages().empty());

    // A refused model replaces the text; the units fall back to the quantity as typed.
    Choose(w->cmbMMModel, "Fixed Dollar Risk");
    w->txtDollartoRisk->setText("");
    w->txtMMMQty->setText("7");
    w->cmdCalculate->click();
    EXPECT_EQ(w->lblResult->text(), "Please check all data is entered.");
    EXPECT_EQ(w->lblQty->text(), "7");
}

// The other boxes are kept; the result went with the leverage it was worked out from.
TEST_F(CalculatorWindow, LeverageAboveOneHundredEmptiesTheBoxAndKeepsTheOthers)
{
    frmCalculator *w = Open();
    // The focus check below needs an active window, since focusWidget returns null when the
    // application has none.
    modWindows::ShowWindow(w);
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    FixedPercentRisk(w);

    // The answer is supplied before the click because the message comes up while the click is
    // being handled.
    ui->Reply(zv::ui::result::OK);
    w->txtLeverage->setText("100.01");
    w->cmdCalculate->click();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text, "Leverage can not be greater then 100.");
    EXPECT_EQ(ui->Messages()[0].buttons, zv::ui::buttons::OK);
    EXPECT_EQ(ui->Messages()[0].icon, zv::ui::icon::Information);
    EXPECT_EQ(w->txtLeverage->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), w->txtLeverage);
    EXPECT_EQ(w->txtPercent->text(), "2");
    EXPECT_EQ(w->txtMMMPrice->text(), "$5.00");
    EXPECT_EQ(w->lblResult->text(), "");
    EXPECT_EQ(w->lblQty->text(), "");

    // The limit itself is allowed: 100 raises no second message, and the position becomes 400 x
    // 5.00 x 100 % = 2,000.00. The risk stays at 200.00, as leverage has no part in it.
    w->txtLeverage->setText("100");
    w->cmdCalculate->click();
    EXPECT_EQ(ui->Messages().size(), 1u);
    EXPECT_TRUE(w->lblResult->text().contains("Total position size = $2,000.00      Risk = $200.00\r\n"));
    EXPECT_TRUE(w->lblResult->text().contains("Leverage = 100%"));
}

TEST_F(CalculatorWindow, ASumBeyondADoubleIsLoggedAndLeavesNoResult)
{
    frmCalculator *w = Open();
    // A valid sizing first, so that there is a result on show for the failing calculation to lose.
    FixedPercentRisk(w);
    Choose(w->cmbMMModel, "No Model");
    // 1e300 x 1e300 would be 1e600, far above the largest double of about 1.8e308, though each box
    // on its own holds a valid number.
    w->txtMMMQty->setText("1e300");
    w->txtMMMPrice->setText("1e300");
    ui->Reply(zv::ui::result::OK);
    w->cmdCalculate->click();
    EXPECT_TRUE(zvtest::LoggedErrors().join("\n").contains("FRMCALCULATOR  CMDCALCULATE_CLICK"))
        << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_EQ(w->lblResult->text(), "");
    EXPECT_EQ(w->lblQty->text(), "");
}

// A box is read whole or named: "5,00" where the decimal symbol is "." and "5abc" are no price of 500 or
// 5; nothing is worked out and the result of the price before is gone.
TEST_F(CalculatorWindow, ABoxHoldingNoNumberIsNamedAndNothingIsWorkedOut)
{
    frmCalculator *w = Open();
    FixedPercentRisk(w);
    for (const char *typed : {"5,00", "5abc"}) {
        SCOPED_TRACE(typed);
        // Cleared in every round so that the count of one below belongs to this input alone. The
        // reply is given after Clear, so it stands whatever Clear drops.
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        w->txtMMMPrice->setText(QString::fromLatin1(typed));
        w->cmdCalculate->click();
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, "Price is not a number. Please enter it as 1,234.56.");
        EXPECT_EQ(w->lblResult->text(), "");
        EXPECT_EQ(w->lblQty->text(), "");
    }
}

// An emptied box is no 0. The Fixed Percent Risk sizing read an empty price as 0: 2 % of 10,000 is a risk
// of 200.00 over 4.50 a unit, 44 units at $0.00. Now the price, and every box the model works from,
// must hold a number; a box it does not work from (the quantity here, the stop loss) may stay empty.
TEST_F(CalculatorWindow, AnEmptiedBoxTheModelWorksFromLeavesNoFigure)
{
    const struct {
        const char *model;
        // A pointer to the member that holds the box, not to a box itself. Each case opens its own
        // window, and w->*c.emptied finds the matching box in it.
        Keybox *frmCalculator::*emptied;
        const char *result;
    } cases[] = {
        {"Fixed Percent Risk", &frmCalculator::txtMMMPrice, "Please check all data is entered."},
        {"Fixed Percent Risk", &frmCalculator::txtPercent, "Please check all data is entered."},
        {"Fixed Percent Risk", &frmCalculator::txtCapitalAvailable, "Please check all data is entered."},
        {"No Model", &frmCalculator::txtMMMPrice, "Please check all data is entered."},
        {"No Model", &frmCalculator::txtMMMQty, "Please check all data is entered."},
        {"Fixed Dollar", &frmCalculator::txtMMMPrice, "Please check all data is entered."},
        // No target is no box the sizing works from: 200.00 of risk over 0.50 a unit are 400 units, 400 x
        // 5.00 x 50 % = 1,000.00, and no reward ratio is told.
        {"Fixed Percent Risk", &frmCalculator::txtTarget,
         "400 units at $5.00\r\nTotal position size = $1,000.00      Risk = $200.00\r\n"
         "Stop loss = $4.50     Potential Loss: $200.00\r\nLeverage = 50%"},
    };
    for (const auto &c : cases) {
        frmCalculator *w = Open();
        SCOPED_TRACE(std::string(c.model) + " " + (w->*c.emptied)->objectName().toStdString());
        FixedPercentRisk(w);
        Choose(w->cmbMMModel, c.model);
        // The quantity is typed for every model, though "No Model" is the one that must have it;
        // the others work out their own units.
        w->txtMMMQty->setText("400");
        w->cmdCalculate->click();
        // Guards the checks that follow: an empty result after the box is emptied proves something
        // only if a figure stood there before.
        ASSERT_TRUE(w->lblResult->text().contains("units at $5.00")) << w->lblResult->text().toStdString();
        (w->*c.emptied)->setText("");
        EXPECT_EQ(w->lblResult->text(), "") << "the figure of the box before goes as it is emptied";
        EXPECT_EQ(w->lblQty->text(), "");
        w->cmdCalculate->click();
        EXPECT_EQ(w->lblResult->text(), c.result);
        EXPECT_FALSE(w->lblResult->text().contains("$0.00"));
        // An empty box is reported in the result label, not in a message box, unlike a box holding
        // text that is no number.
        EXPECT_TRUE(ui->Messages().empty());
    }
}

TEST_F(CalculatorWindow, SubmitTradeFillsANewTradeWindow)
{
    frmCalculator *w = Open();
    FixedPercentRisk(w);
    w->cmdNext->click();

    // LoadForm returns the trade window that is already loaded, as the next test confirms by
    // comparing pointers. It would also create one if none were loaded, so the visibility and the
    // filled boxes are what show that the click did its work.
    auto *trade = qobject_cast<frmTrade *>(Forms::LoadForm(frmTradeFace::Name));
    ASSERT_NE(trade, nullptr);
    EXPECT_TRUE(trade->isVisible());
    EXPECT_EQ(trade->txtLeverage->text(), "50");
    EXPECT_EQ(trade->txtQty->text(), "400");
    EXPECT_EQ(trade->txtStopLoss->text(), "$4.50");
    EXPECT_EQ(trade->txtTarget->text(), "$6.00");
    EXPECT_EQ(trade->txtPrice->text(), "$5.00");
    EXPECT_TRUE(Forms::Loaded().contains(w)) << "the calculator stays open";
}

TEST_F(CalculatorWindow, SubmitTradeReusesAnOpenTradeWindowAndKeepsItsOtherBoxes)
{
    auto *trade = qobject_cast<frmTrade *>(Forms::LoadForm(frmTradeFace::Name));
    ASSERT_NE(trade, nullptr);
    trade->txtSecurityCode->setText("BHP");
    // A quantity that must be overwritten, while the security code, which the calculator does not
    // hand on, must survive.
    trade->txtQty->setText("999");

    frmCalculator *w = Open();
    // Before any calculation: no units and an empty leverage hand on 0.
    w->txtMMMPrice->setText("12.34");
    w->cmdNext->click();
    EXPECT_EQ(qobject_cast<frmTrade *>(Forms::LoadForm(frmTradeFace::Name)), trade);
    EXPECT_EQ(trade->txtSecurityCode->text(), "BHP");
    EXPECT_EQ(trade->txtQty->text(), "0");
    EXPECT_EQ(trade->txtLeverage->text(), "0");
    // The price arrives as typed, without a currency symbol, because no calculation has run. Empty
    // stop loss and target boxes are handed on empty, whereas units and leverage become 0.
    EXPECT_EQ(trade->txtPrice->text(), "12.34");
    EXPECT_EQ(trade->txtStopLoss->text(), "");
    EXPECT_EQ(trade->txtTarget->text(), "");
}

TEST_F(CalculatorWindow, EveryOpeningIsANewWindowAndCloseUnloadsOnlyItself)
{
    frmCalculator *first = Open();
    frmCalculator *second = Open();
    ASSERT_NE(first, second);
    first->txtMMMQty->setText("5");
    EXPECT_EQ(second->txtMMMQty->text(), "");
    first->cmdClose->click();
    // Pending deletions run before the list of loaded windows is examined.
    Drain();
    EXPECT_FALSE(Forms::Loaded().contains(first));
    EXPECT_TRUE(Forms::Loaded().contains(second));
}

TEST_F(CalculatorWindow, EveryWindowKeepsItsPlacementUnderTheOneName)
{
    frmCalculator *first = Open();
    // This size differs from the default of 6810 x 6870 twips, so the next window can match it
    // only by restoring the stored placement.
    first->resize(Twips::ToPixels(7500), Twips::ToPixels(7200));
    first->cmdClose->click();
    Drain();
    frmCalculator *next = Open();
    EXPECT_EQ(next->size(), QSize(Twips::ToPixels(7500), Twips::ToPixels(7200)));
}

TEST_F(CalculatorWindow, HelpShowsTopicTen)
{
    // The component has to be registered before CreateObject can make the help object from its
    // class id.
    ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZorvaneAddon.so"), true));
    AppHelp = zv::com::CreateObject<_clsHelp>(zv::com::CLSID_clsHelp);
    ASSERT_TRUE(AppHelp);
    AppHelp->SetCHMFile(QStringLiteral(ZV_BIN_DIR "/Zorvane.qhc"));

    frmCalculator *w = Open();
    // Emitting the top bar's signal stands in for a click on its help button.
    emit w->TopBar->HelpClick();
    EXPECT_EQ(AppHelp->HHTopicID(), 10);
    EXPECT_EQ(AppHelp->HHWindow(), "Main");
    QWidget *help = qobject_cast<QWidget *>(AppHelp->HelpWindow());
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    AppHelp->HHClose();
    // AppHelp is global, so the reference is dropped here, after the help window is closed, and
    // does not carry over into later tests.
    AppHelp.Reset();
}

TEST_F(CalculatorWindow, EveryControlFitsTheDefaultSize)
{
    frmCalculator *w = Open();
    // Showing the window makes Qt lay out its controls; the positions measured below mean little
    // before that.
    modWindows::ShowWindow(w);
    FixedPercentRisk(w);
    Drain();
    EXPECT_EQ(w->size(), QSize(Twips::ToPixels(6810), Twips::ToPixels(6870)));
    const QRect inside = w->rect();
    // Control positions are relative to their parents, so mapTo converts them to window
    // coordinates before they are compared with the window's rectangle.
    for (QWidget *c : {static_cast<QWidget *>(w->lblResult), static_cast<QWidget *>(w->cmdClose),
                       static_cast<QWidget *>(w->cmdNext), static_cast<QWidget *>(w->txtCapitalAvailable)})
        EXPECT_TRUE(inside.contains(QRect(c->mapTo(w, QPoint(0, 0)), c->size()))) << c->objectName().toStdString();
    EXPECT_GE(w->lblResult->height(), w->lblResult->sizeHint().height()) << "the five result lines are cut";
}

TEST_F(CalculatorWindow, Screenshot)
{
    // Runs only when the variable names a folder; otherwise the test is reported as skipped.
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    // A ledger balance of 10,000 makes the available capital on the picture agree with the amount
    // typed by the sizing.
    const std::int32_t account = AddAccount("Trading", true);
    AddLedgerRow(account, zv::Date::FromYMD(2024, 3, 1), 10000);
    frmCalculator *w = Open();
    modWindows::ShowWindow(w);
    FixedPercentRisk(w);
    Drain();
    // QPixmap::save does not create missing folders, so the path is made first.
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + "/frmCalculator.png"));
}

} // namespace
