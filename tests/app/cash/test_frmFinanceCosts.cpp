// The finance-cost window of one trade and the bulk daily update, on a real portfolio and a loopback server.
#include "CashTest.h"
#include "LocalHttpServer.h"
#include "QStringPrinter.h"
#include "ViewStandIn.h"
#include "cash/FinanceCost.h"
#include "cash/FinanceUpdate.h"
#include "cash/Register.h"
#include "cash/frmFinanceCosts.h"
#include "cash/frmGlobalFinanceUpdate.h"
#include "common/InternetState.h"
#include "common/Keybox.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmFinanceCostsFace.h"
#include "common/modForms.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "controls/tabstrip/TabStrip.h"
#include "quotes/WebPriceUpdate.h"
#include "registry/Registry.h"
#include "runtime/Regional.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using zvtest::ViewStandIn;

// Fixture for the tests of both windows. Its helpers write providers, trades and log entries
// straight into the tables and read totals back the same way, so that a test compares what a
// window shows with what is stored, without going through the window's own code for the set-up.
class FinanceTest : public zvtest::CashTest {
protected:
    // The base set-up runs first because the rows below need its database. The symbol and the
    // number of decimals are fixed here since the expected texts depend on them; a test may change
    // Decimals afterwards, as the one for large totals does, and the next set-up puts 2 back.
    void SetUp() override
    {
        CashTest::SetUp();
        CurrencySymbol = "$";
        Decimals = 2;
        exec("INSERT INTO tblExchanges (Exchange_ID, ExchangeName, ExchangePrefix, ExchangeDelay) "
             "VALUES (900, 'Test', '.AX', 0)");
        exec("INSERT INTO tblCodes (Code, Company, Exchange_ID) VALUES ('BHP', 'BHP Group', 900)");
        // The key is given by the database, so it is read back for Trade to use.
        code = zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = 'BHP'"));
        // The two lenders differ only in the long side: 5.5 % is charged by the first and paid by
        // the second, while both pay 2.5 % on a short trade. The credit flag decides the sign, so
        // a long trade with debit gets negative amounts and a short one with credit positive
        // amounts.
        debit = Provider("Margin Lender", 5.5, false, 2.5, true);
        credit = Provider("Paying Lender", 5.5, true, 2.5, true);
        cash::Register();
        // The list of calls is static and outlives a test, so what an earlier test left in it is
        // dropped here.
        ViewStandIn::calls.clear();
        // The connection state is forced, so that the result does not hang on the machine the test
        // runs on. TearDown takes the override away again with nullopt.
        InternetState::SetForTest(true);
    }
    // The windows go before the base tears down what they work on. A widget released with
    // deleteLater is destroyed only when its DeferredDelete event is delivered, and no event loop
    // is running here to do that, so the events are sent by hand. Several rounds are made because
    // destroying one object can post further events.
    void TearDown() override
    {
        InternetState::SetForTest(std::nullopt);
        Forms::UnloadAll();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        CashTest::TearDown();
    }
    // Adds a provider and returns its key. The key is looked up by name, so a name should be used
    // once in a test, or the row found may not be the one just added. An inactive provider is
    // stored like the others but is not preselected in the window.
    std::int32_t Provider(const char *name, double longRate, bool longCredit, double shortRate, bool shortCredit,
                          double year = 365, bool active = true)
    {
        exec(
            "INSERT INTO tblFinance (FinancerName, Long_percent, Long_credit, Short_Percent, Short_credit, DaysInYear, "
            "Default_Finance, Active) VALUES (?, ?, ?, ?, ?, ?, False, ?)",
            {name, longRate, longCredit, shortRate, shortCredit, year, active});
        return zv::CLng(scalar("SELECT Finance_ID FROM tblFinance WHERE FinancerName = ?", {name}));
    }
    // An open long share trade of 1000 bought on 1 March 2024 for 10,000, not valued since.
    std::int32_t Trade(std::int32_t financeId, bool isLong = true,
                       const zv::Date &bought = zv::Date::FromYMD(2024, 3, 1))
    {
        // tempPrice and tempValue of 0 mean that the trade has not been valued, and the window
        // then starts from the opening price: 1,000 at 10 gives "$10.000" and a value of
        // $10,000.00. Finance_Total starts as NULL, not 0. The cost is 10,000 whatever the
        // direction or date passed in.
        exec(
            "INSERT INTO tblBuy (Code_ID, Opening_Qty, TradeOpen, Instrument_ID, Account_ID, Long, BuyDate, TotalCost, "
            "tempValue, tempPrice, Opening_Price, Finance_ID, Finance_Total) "
            "VALUES (?, 1000, True, 2, ?, ?, ?, 10000, 0, 0, 10, ?, NULL)",
            {code, main, isLong, bought, financeId});
        // The highest key is that of the row just inserted, so this must follow the insert
        // directly.
        return zv::CLng(scalar("SELECT Buy_ID FROM tblBuy ORDER BY Buy_ID DESC"));
    }
    // Writes the log row only and leaves Finance_Total as it was; a test that needs both to agree
    // sets the total itself. The provider is debit even for a trade held with another one. Method
    // 1 is also what the window's own Apply stores, while the bulk update stores 2.
    void Entry(std::int32_t buyId, const zv::Date &day, double amount)
    {
        exec("INSERT INTO tblFinance_Log (Trade_ID, Finance_ID, Finance_Valid_Date, Finance_Amount, Update_Method) "
             "VALUES (?, ?, ?, ?, 1)",
             {buyId, debit, day, amount});
    }
    double Total(std::int32_t buyId)
    {
        return zv::CDbl(FieldValue(scalar("SELECT Finance_Total FROM tblBuy WHERE Buy_ID = ?", {buyId})));
    }
    // Sum(1) over no rows gives NULL, not 0. The value goes through FieldValue before CLng, and
    // the tests rely on getting 0 for a trade without entries.
    long Entries(std::int32_t buyId)
    {
        return zv::CLng(FieldValue(scalar("SELECT Sum(1) FROM tblFinance_Log WHERE Trade_ID = ?", {buyId})));
    }
    // Opens the window without blocking, unlike ShowForTrade, so the test can go on driving it.
    // The details are loaded before it is shown. The result is null when the form loaded is of
    // another class, which is why callers assert on it.
    frmFinanceCosts *Open(std::int32_t buyId)
    {
        auto *w = qobject_cast<frmFinanceCosts *>(Forms::LoadForm(frmFinanceCostsFace::Name));
        if (!w)
            return nullptr;
        frmFinanceCostsFace::GetDetails(w, buyId);
        w->show();
        return w;
    }
    bool Loaded(const QString &name = frmFinanceCostsFace::Name) { return IsFormLoaded(name); }
    std::int32_t code = 0, debit = 0, credit = 0;
};

// Follows one trade through two entries. The first is calculated: 10,000 x 5.5 % / 365 = 1.50685 a
// day, times 30 days = 45.2055, stored as -45.21 since the lender charges a long trade. The second
// is typed as -50, which brings the total to -95.21.
TEST_F(FinanceTest, ACalculatedEntryThenATypedOneRaiseTheTotalAndStartTheNextPeriod)
{
    const std::int32_t buy = Trade(debit);
    frmFinanceCosts *w = Open(buy);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lblLastDate->text(), "01/03/2024");
    // Row 0 holds the headings, so a trade without entries has one row and the first entry is in
    // row 1.
    EXPECT_EQ(w->grdFinance->Rows(), 1);
    EXPECT_EQ(w->txtCurrentPrice->text(), "$10.000");
    EXPECT_EQ(w->lblPosition->text(), "Long");
    EXPECT_EQ(w->cmbFinanceProvider->currentText(), "Margin Lender");
    EXPECT_EQ(w->txtAutoFinanceAmount->text(), "$0.000"); // the end starts at the start

    w->dtFinanceDate->SetValue(zv::Date::FromYMD(2024, 3, 31));
    // The start day is not counted: 1 March to 31 March is 30 days, not 31.
    EXPECT_EQ(w->FinanceDays(), 30);
    EXPECT_EQ(w->txtAutoFinanceAmount->text(), "-$45.210");
    EXPECT_EQ(w->lblTopCalc->text(), "$10,000.00 x 5.5%");
    EXPECT_EQ(w->lblDaysinYear->text(), "365 days in year");
    EXPECT_EQ(w->lblCostis->text(), "Debit");
    emit w->cmdApplyFinance->clicked();
    // The log of errors is printed with a failure here, because a failed Apply would otherwise
    // show only as a missing row.
    ASSERT_EQ(Entries(buy), 1) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_DOUBLE_EQ(Total(buy), -45.21);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Finance_Days FROM tblFinance_Log")), 30);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Total_Trade_Value FROM tblFinance_Log")), 10000);
    EXPECT_EQ(zv::CLng(scalar("SELECT Update_Method FROM tblFinance_Log")), 1);
    EXPECT_EQ(w->lblFinaceCostToDate->text(), "-$45.210");
    // The end of the stored entry becomes the start of the next period. The amount box is emptied
    // along with it, so that a second Apply cannot store the same 30 days again unnoticed.
    EXPECT_EQ(w->lblLastDate->text(), "31/03/2024");
    EXPECT_EQ(w->txtAutoFinanceAmount->text(), "");
    ASSERT_EQ(w->grdFinance->Rows(), 2);
    EXPECT_EQ(w->grdFinance->TextMatrix(1, 1), "-$45.210");
    EXPECT_EQ(w->grdFinance->TextMatrix(1, 5), "5.5% for 30 days");
    // Each entry shows whole in its column, beside the three pixels the cell keeps either side.
    for (int c = 0; c < 6; ++c)
        EXPECT_GE(w->grdFinance->ColWidth(c) / zv::controls::kTwipsPerPixel,
                  QFontMetrics(w->grdFinance->CellFont(1, c)).horizontalAdvance(w->grdFinance->TextMatrix(1, c)) + 6)
            << "column " << c;

    // A typed entry: the calculated columns stay empty and the grid shows dashes.
    w->optTotalFinance->click();
    // isVisible is true only when the window itself is shown too, so these two checks depend on
    // Open having called show.
    EXPECT_FALSE(w->fraCalc->isVisible());
    EXPECT_TRUE(w->lblManualFinance->isVisible());
    w->txtAutoFinanceAmount->setText("-50");
    w->dtFinanceDate->SetValue(zv::Date::FromYMD(2024, 4, 10));
    emit w->cmdApplyFinance->clicked();
    EXPECT_DOUBLE_EQ(Total(buy), -95.21);
    // A typed amount has no number of days behind it. NULL is stored rather than 0, and that is
    // what the grid turns into a dash.
    EXPECT_TRUE(scalar("SELECT Finance_Days FROM tblFinance_Log WHERE Finance_Amount = -50").IsNull());
    ASSERT_EQ(w->grdFinance->Rows(), 3);
    EXPECT_EQ(w->grdFinance->TextMatrix(2, 1), "-$50.00");
    EXPECT_EQ(w->grdFinance->TextMatrix(2, 2), "-");
    EXPECT_EQ(w->grdFinance->TextMatrix(2, 5), "-");
}

// The tip for a typed entry writes its figures as the amount box reads them: "50,00" and "-50,00" with a
// decimal comma, where "50.00" would be no number there.
TEST_F(FinanceTest, TheTypedEntryTipWritesItsFiguresAsTheBoxReadsThem)
{
    zv::RegionalSettings german = zv::RegionalSettings::Defaults();
    german.decimal = ",";
    german.grouping = ".";
    const struct {
        bool german;
        const char *received, *paid;
    } cases[] = {{false, "as 50.00 if", "as -50.00"}, {true, "as 50,00 if", "as -50,00"}};
    const std::int32_t buy = Trade(debit);
    // The settings are put in place before the window opens, so that the tip is written under
    // them, and the window is unloaded before the next case so that the following Open starts from
    // a new one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.german ? "decimal comma" : "decimal point");
        zv::RegionalSettings::SetCurrent(c.german ? german : zv::RegionalSettings::Defaults());
        frmFinanceCosts *w = Open(buy);
        ASSERT_TRUE(w);
        const QString tip = w->lblManualFinance->text();
        EXPECT_TRUE(tip.contains(QString::fromLatin1(c.received))) << tip.toStdString();
        EXPECT_TRUE(tip.endsWith(QString::fromLatin1(c.paid))) << tip.toStdString();
        Forms::Unload(w);
    }
    // The current settings are shared by the whole process, so the defaults are put back for the
    // tests that follow.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// Each step mends just what the step before was refused for, so the message seen shows which check
// comes next: provider, empty amount, amount that is no number, amount of zero, and last the date.
// An answer is queued before each click because the message is answered while the click is being
// handled.
TEST_F(FinanceTest, TheChecksOfApplyComeInOrder)
{
    // The last argument makes the provider inactive, while the trade still refers to it.
    const std::int32_t buy = Trade(Provider("Gone", 5, false, 5, false, 365, false));
    Entry(buy, zv::Date::FromYMD(2024, 3, 20), -10);
    exec("UPDATE tblBuy SET Finance_Total = -10");
    frmFinanceCosts *w = Open(buy);
    // The trade's provider is inactive: nothing chosen, the labels stay empty.
    EXPECT_EQ(w->cmbFinanceProvider->currentIndex(), -1);
    EXPECT_EQ(w->lblCostis->text(), "");
    ui->Reply(zv::ui::result::OK);
    emit w->cmdApplyFinance->clicked();
    EXPECT_EQ(ui->Last().text, "Please select the finance provider.");
    // The entries of the list carry the provider's key as their data, so one is chosen by key and
    // not by its text or place.
    w->cmbFinanceProvider->setCurrentIndex(w->cmbFinanceProvider->findData(credit));
    w->optTotalFinance->click();
    w->txtAutoFinanceAmount->setText("");
    ui->Reply(zv::ui::result::OK);
    emit w->cmdApplyFinance->clicked();
    EXPECT_EQ(ui->Last().text, "You have not entered an amount to update the finance costs by.");
    w->txtAutoFinanceAmount->setText("abc");
    ui->Reply(zv::ui::result::OK);
    emit w->cmdApplyFinance->clicked();
    EXPECT_EQ(ui->Last().text, "Finance Amount to Add is not a number. Please enter it as 1,234.56.");
    // 0.001 is not zero as typed but is zero at two decimals, so the question appears. The answer
    // No ends the Apply there, before the date is looked at.
    w->txtAutoFinanceAmount->setText("0.001");
    ui->Reply(zv::ui::result::No);
    emit w->cmdApplyFinance->clicked();
    EXPECT_EQ(ui->Last().text, "You are adding zero ($0.00) finance do you wish to continue?");
    w->txtAutoFinanceAmount->setText("5");
    // One day before the last entry of 20 March, so it is the date that is refused now that the
    // amount is good.
    w->dtFinanceDate->SetValue(zv::Date::FromYMD(2024, 3, 19));
    ui->Reply(zv::ui::result::OK);
    emit w->cmdApplyFinance->clicked();
    EXPECT_EQ(ui->Last().text, "The vaild date needs to be after the previous date.");
    EXPECT_EQ(Entries(buy), 1);
    // The last valid date itself is accepted.
    w->dtFinanceDate->SetValue(zv::Date::FromYMD(2024, 3, 20));
    // No answer is queued here, since an accepted entry asks nothing. The total goes from -10 to
    // -10 + 5 = -5.
    emit w->cmdApplyFinance->clicked();
    EXPECT_EQ(Entries(buy), 2);
    EXPECT_DOUBLE_EQ(Total(buy), -5);
    // An answer left in the queue would mean that an expected message did not appear.
    EXPECT_EQ(ui->Pending(), 0);
}

// Takes Delete and Purge through their answers in turn. Purge asks two things, first whether to
// delete the history and then whether to reset the total, and the two can be answered differently.
TEST_F(FinanceTest, DeleteAndPurgeUnderEachAnswer)
{
    const std::int32_t buy = Trade(debit);
    Entry(buy, zv::Date::FromYMD(2024, 3, 10), -20);
    Entry(buy, zv::Date::FromYMD(2024, 3, 20), -30);
    exec("UPDATE tblBuy SET Finance_Total = -50");
    frmFinanceCosts *w = Open(buy);
    ASSERT_EQ(w->grdFinance->Rows(), 3);
    // No entry row chosen: nothing asked, nothing deleted.
    emit w->cmdDelete->clicked();
    EXPECT_EQ(Entries(buy), 2);
    // Row 1 is the entry of 10 March, the older one. Once it is deleted, -30 is left and the last
    // date stays 20 March.
    w->grdFinance->SetRow(1);
    ui->Reply(zv::ui::result::No);
    emit w->cmdDelete->clicked();
    EXPECT_EQ(
        ui->Last().text,
        "This will delete the selected transaction and reduce the trade finance costs.\nDo you wish to continue?");
    EXPECT_EQ(Entries(buy), 2);
    // The row is chosen again before the second try, so that the result does not depend on what
    // the refused one did to the selection.
    w->grdFinance->SetRow(1);
    ui->Reply(zv::ui::result::Yes);
    emit w->cmdDelete->clicked();
    EXPECT_EQ(Entries(buy), 1);
    EXPECT_DOUBLE_EQ(Total(buy), -30);
    EXPECT_EQ(w->grdFinance->Rows(), 2);
    EXPECT_EQ(w->lblLastDate->text(), "20/03/2024");

    ui->Reply(zv::ui::result::No);
    emit w->cmdPurge->clicked();
    EXPECT_EQ(Entries(buy), 1);
    // The answers are used in the order queued: Yes deletes the history, No keeps the total.
    ui->Reply(zv::ui::result::Yes).Reply(zv::ui::result::No);
    emit w->cmdPurge->clicked();
    EXPECT_EQ(ui->Last().text,
              "The finance history has been deleted.\nDo you wish to reset the trade finance costs to zero($0.00)");
    EXPECT_EQ(Entries(buy), 0);
    // The one case in which the total and the entries part: the history is gone, but the user
    // chose to keep the -30.
    EXPECT_DOUBLE_EQ(Total(buy), -30);
    // With no entry left the period starts again at the day the trade was bought.
    EXPECT_EQ(w->lblLastDate->text(), "01/03/2024");
    EXPECT_EQ(w->grdFinance->Rows(), 1);
    // Purge emptied the log, so an entry is put back to give the second round something to delete.
    Entry(buy, zv::Date::FromYMD(2024, 3, 10), -20);
    ui->Reply(zv::ui::result::Yes).Reply(zv::ui::result::Yes);
    emit w->cmdPurge->clicked();
    EXPECT_EQ(Entries(buy), 0);
    EXPECT_DOUBLE_EQ(Total(buy), 0);
    EXPECT_EQ(w->lblFinaceCostToDate->text(), "$0.00");
}

// The trade deleted in another window while this one is open on it: Apply, Delete and Purge say so and
// store or delete nothing, and nothing is logged. A closed trade still takes an entry.
TEST_F(FinanceTest, ATradeDeletedMeanwhileIsSaidPlainlyAndNothingIsStored)
{
    const QString gone = "This trade has been deleted in another window, so nothing has been saved.";
    const std::int32_t buy = Trade(debit);
    Entry(buy, zv::Date::FromYMD(2024, 3, 10), -20);
    frmFinanceCosts *w = Open(buy);
    ASSERT_TRUE(w);
    // Only the trade's row goes. Its log entry stays behind, which is why the counts below expect
    // 1 and not 0.
    exec("DELETE FROM tblBuy WHERE Buy_ID = ?", {buy});
    const long logLines = count("tblLog");
    // A typed amount and a later date are filled in so that Apply has nothing else to object to,
    // and the message can only be about the missing trade.
    w->optTotalFinance->click();
    w->txtAutoFinanceAmount->setText("-5");
    w->dtFinanceDate->SetValue(zv::Date::FromYMD(2024, 3, 31));
    const std::vector<std::pair<const char *, QPushButton *>> buttons = {
        {"Apply", w->cmdApplyFinance}, {"Delete", w->cmdDelete}, {"Purge", w->cmdPurge}};
    for (const auto &[name, button] : buttons) {
        SCOPED_TRACE(name);
        // Delete does nothing and says nothing when no entry row is chosen, so a row is set for it
        // to get as far as looking for the trade.
        w->grdFinance->SetRow(1);
        // The messages of the button before are cleared so that the size below counts this
        // button's alone. Exactly one message also shows that Delete and Purge do not ask for
        // confirmation first.
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        emit button->clicked();
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, gone);
        EXPECT_EQ(Entries(buy), 1);
    }
    EXPECT_EQ(count("tblLog"), logLines);
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
    // The save itself refuses too, whoever calls it.
    cash::NewFinanceEntry entry;
    entry.buyId = buy;
    entry.financeId = debit;
    entry.validTo = zv::Date::FromYMD(2024, 3, 31);
    entry.amount = -5;
    // The window's check is not the only guard: the save throws when the trade's row does not
    // exist, and the log is unchanged afterwards.
    EXPECT_THROW(cash::ApplyFinanceEntry(db(), entry), zv::Error);
    EXPECT_EQ(Entries(buy), 1);

    const std::int32_t closed = Trade(debit);
    exec("UPDATE tblBuy SET TradeOpen = False WHERE Buy_ID = ?", {closed});
    entry.buyId = closed;
    EXPECT_DOUBLE_EQ(cash::ApplyFinanceEntry(db(), entry), -5);
}

// The stored total is the sum of the trade's entries after every add, delete, purge and bulk write, so
// that a small entry beside a huge one survives that one's deletion.
TEST_F(FinanceTest, TheTotalIsTheSumOfTheEntriesAfterEachChange)
{
    const std::int32_t buy = Trade(debit);
    // The old total is far from the sum of the entries, which are none. A total made by adding to
    // it would stay near 1E+20, so the comparisons below pass only when the total is worked out
    // from the entries.
    exec("UPDATE tblBuy SET Finance_Total = 1E+20"); // left by a running sum
    frmFinanceCosts *w = Open(buy);
    w->optTotalFinance->click();
    // Asks the database for the sum directly, as an independent figure to hold the stored total
    // against.
    auto sum = [&] {
        return zv::CDbl(FieldValue(scalar("SELECT Sum(Finance_Amount) FROM tblFinance_Log WHERE Trade_ID = ?", {buy})));
    };
    // Each call for an accepted entry uses a later day than the last, because Apply refuses a date
    // before the previous entry.
    auto add = [&](const char *amount, int day) {
        w->txtAutoFinanceAmount->setText(amount);
        w->dtFinanceDate->SetValue(zv::Date::FromYMD(2024, 3, day));
        emit w->cmdApplyFinance->clicked();
    };
    // Beyond the currency range the amount is named and nothing is written.
    for (const char *huge : {"1e20", "-1e400"}) {
        ui->Reply(zv::ui::result::OK);
        add(huge, 5);
        EXPECT_EQ(ui->Last().text, "Finance Amount to Add is out of range. Please enter a number from "
                                   "-922,337,203,685,477.5807 to 922,337,203,685,477.5807.")
            << huge;
        EXPECT_EQ(Entries(buy), 0);
    }

    // Just inside the currency range, and large enough to swallow cents: near 9E+14 a double moves
    // in steps of 0.125, so adding -79.56 and then taking the large amount off again would leave
    // -79.5. Summing the entries that remain gives -79.56.
    add("900000000000000", 5);
    add("-79.56", 10);
    EXPECT_DOUBLE_EQ(Total(buy), sum());
    w->grdFinance->SetRow(1);
    ui->Reply(zv::ui::result::Yes);
    emit w->cmdDelete->clicked();
    // Compared exactly, because one entry is left and its amount must come back unchanged.
    EXPECT_EQ(Total(buy), -79.56);
    EXPECT_EQ(w->lblFinaceCostToDate->text(), "-$79.560");

    add("900000000000000", 15);
    ui->Reply(zv::ui::result::Yes).Reply(zv::ui::result::Yes);
    emit w->cmdPurge->clicked();
    EXPECT_EQ(Total(buy), 0);

    // The bulk update sets the same total.
    Entry(buy, zv::Date::FromYMD(2024, 3, 20), -79.56);
    // The total is spoilt once more, so that the bulk write has to work it out from the entries
    // too.
    exec("UPDATE tblBuy SET Finance_Total = 1E+20");
    cash::UpdateTrade trade;
    trade.buyId = buy;
    trade.financeId = debit;
    trade.qty = 1000;
    trade.rate = 5.5;
    trade.daysInYear = 365;
    const cash::WrittenDays written = cash::WriteFinanceDays(
        db(), trade, {{zv::Date::FromYMD(2024, 3, 21), 12.5}, {zv::Date::FromYMD(2024, 3, 22), 12.5}});
    // Each day is rounded before it is added: 12,500 x 5.5 % / 365 = 1.88356, stored as 1.88, so
    // two days make 3.76 where the unrounded sum would give 3.77. With the entry of -79.56 the
    // total is -83.32.
    EXPECT_DOUBLE_EQ(written.total, -79.56 - 1.88 - 1.88);
    EXPECT_DOUBLE_EQ(Total(buy), sum());
}

// A typed price revalues the trade once it is finished: Enter, leaving the box or Apply. The keys on the
// way, a box that reads as no price and a Close store nothing.
TEST_F(FinanceTest, OnlyAFinishedPriceRevaluesTheTrade)
{
    const std::int32_t buy = Trade(credit, false);
    frmFinanceCosts *w = Open(buy);
    ASSERT_TRUE(w);
    // Typing and leaving a box work through keyboard focus, which a widget has only in an active
    // window. Without the wait the key and focus steps below could go nowhere.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->dtFinanceDate->SetValue(zv::Date::FromYMD(2024, 3, 31));
    // Short at 2.5 % paid: 10,000 x 2.5 % / 365 x 30 = 20.55.
    EXPECT_EQ(w->txtAutoFinanceAmount->text(), "$20.550");
    // The queries name no trade because this test has just one.
    const auto price = [this] { return zv::CDbl(FieldValue(scalar("SELECT tempPrice FROM tblBuy"))); };
    const auto value = [this] { return zv::CDbl(FieldValue(scalar("SELECT tempValue FROM tblBuy"))); };
    Keybox *box = w->txtCurrentPrice;
    // Replaces the text through key events, as a user would, and stops short of Enter, so the new
    // price is still unfinished when it returns.
    const auto type = [box](const char *text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QString::fromLatin1(text));
    };

    type("12.505");
    EXPECT_DOUBLE_EQ(price(), 0);
    EXPECT_DOUBLE_EQ(value(), 0);
    // The amount at the price before is no amount at the one typed: none is shown until it is taken.
    EXPECT_EQ(w->txtAutoFinanceAmount->text(), "");
    QTest::keyClick(box, Qt::Key_Return);
    // The price is stored as 12.5 and not as the 12.505 typed, and the value is worked out from
    // the stored one: 1,000 x 12.5 = 12,500, not 12,505.
    EXPECT_DOUBLE_EQ(price(), 12.5);
    EXPECT_DOUBLE_EQ(value(), 12500);
    // 12,500 x 2.5 % / 365 x 30 = 25.68.
    EXPECT_EQ(w->txtAutoFinanceAmount->text(), "$25.680");
    EXPECT_EQ(w->lblTopCalc->text(), "$12,500.00 x 2.5%");

    type("abc"); // the box takes only the "e", which reads as no price
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(price(), 12.5);

    type("3");
    EXPECT_DOUBLE_EQ(price(), 12.5);
    // Moving the focus is all that happens here. Leaving the box takes the price just as Enter
    // does.
    w->cmbFinanceProvider->setFocus(); // leaving the box
    EXPECT_DOUBLE_EQ(price(), 3);
    EXPECT_DOUBLE_EQ(value(), 3000);

    // Apply takes the price still in the box and works the entry out at it: 4,000 x 2.5 % / 365 x 30 = 8.22.
    type("4");
    // The handler is called directly, so the focus stays in the box and Apply itself has to take
    // the 4 that is still being typed.
    w->cmdApplyFinance_Click();
    EXPECT_DOUBLE_EQ(price(), 4);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Total_Trade_Value FROM tblFinance_Log")), 4000);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Finance_Amount FROM tblFinance_Log")), 8.22);

    // Closed half typed: the trade keeps its value.
    type("35");
    // A real mouse click can move the focus out of the box, and leaving it normally takes the
    // price. The 35 must not be stored when it is the Close button that is clicked.
    QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(price(), 4);
    EXPECT_DOUBLE_EQ(value(), 4000);
}

// A price emptied, even after one the box took, leaves no amount or calculation worked out at the one before;
// Apply asks for the price.
TEST_F(FinanceTest, AnEmptiedPriceLeavesNoFigureOfTheOneBefore)
{
    const std::int32_t buy = Trade(credit, false);
    frmFinanceCosts *w = Open(buy);
    ASSERT_TRUE(w);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->dtFinanceDate->SetValue(zv::Date::FromYMD(2024, 3, 31));
    Keybox *box = w->txtCurrentPrice;
    // Same as typing by hand and pressing Enter. With an empty text only the deletion and the
    // Enter are sent, which is how a price is emptied.
    const auto enter = [box](const char *text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Return);
    };
    // Short at 2.5 % paid, 1,000 units at 1e3: 1,000,000 x 2.5 % / 365 x 30 = 2,054.79.
    enter("1e3");
    EXPECT_EQ(w->txtAutoFinanceAmount->text(), "$2,054.790");
    EXPECT_EQ(w->lblTopCalc->text(), "$1,000,000.00 x 2.5%");
    enter("");
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(w->txtAutoFinanceAmount->text(), "");
    EXPECT_EQ(w->lblTopCalc->text(), "");
    // Nor does another day bring the old price's amount back.
    w->dtFinanceDate->SetValue(zv::Date::FromYMD(2024, 4, 30));
    EXPECT_EQ(w->txtAutoFinanceAmount->text(), "");
    ui->Reply(zv::ui::result::OK);
    w->cmdApplyFinance_Click();
    EXPECT_EQ(ui->Last().text, "Please enter the current price.");
    EXPECT_EQ(Entries(buy), 0);
}

// A price the trade cannot be valued at, or none at all, is refused by the box's name on Apply: no entry
// is written beside an amount worked out at the old price, and the trade keeps its price.
TEST_F(FinanceTest, ApplyRefusesAPriceItCannotValueTheTradeAt)
{
    const std::int32_t buy = Trade(debit);
    frmFinanceCosts *w = Open(buy);
    ASSERT_TRUE(w);
    w->dtFinanceDate->SetValue(zv::Date::FromYMD(2024, 3, 31));
    const QString range = "Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.";
    // A message that ends in a space is the start of a longer one: the loop adds the sentence with
    // the permitted range to it. The others are compared as they stand.
    const struct {
        const char *typed, *message;
    } cases[] = {
        {"1e308", "Current Price is out of range. "},
        {"NaN", "Current Price is not a number. Please enter it as 1,234.56."},
        {"", "Please enter the current price."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The text is set directly, which gets past the filter on the keys, and textEdited is then
        // emitted by hand because setting a text from code does not report it as typed.
        w->txtCurrentPrice->setText(QString::fromLatin1(c.typed));
        emit w->txtCurrentPrice->textEdited(w->txtCurrentPrice->text());
        ui->Reply(zv::ui::result::OK);
        emit w->cmdApplyFinance->clicked();
        const QString expected = QString::fromLatin1(c.message);
        EXPECT_EQ(ui->Last().text, expected.endsWith(' ') ? expected + range : expected);
        EXPECT_EQ(Entries(buy), 0);
        // The price is still the 0 the trade was created with, so the refusal came before anything
        // was stored.
        EXPECT_DOUBLE_EQ(zv::CDbl(FieldValue(scalar("SELECT tempPrice FROM tblBuy"))), 0);
    }
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
    // A grouped price is read as shown: 1,000 units at $1,000.00, 30 days of 5.5 % on 1,000,000 = 4,520.55.
    w->txtCurrentPrice->setText("1,000.00");
    emit w->txtCurrentPrice->textEdited(w->txtCurrentPrice->text());
    emit w->cmdApplyFinance->clicked();
    EXPECT_DOUBLE_EQ(zv::CDbl(FieldValue(scalar("SELECT tempPrice FROM tblBuy"))), 1000);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Finance_Amount FROM tblFinance_Log")), -4520.55);
}

TEST_F(FinanceTest, ClosingRefreshesAnOpenTradeViewKeepingItsMonth)
{
    Forms::registerForm("frmViewTrade", [] { return new ViewStandIn("1O", "Open"); });
    // The view is loaded before the finance window opens, so that there is one to refresh when
    // that closes.
    Forms::LoadForm("frmViewTrade");
    const std::int32_t buy = Trade(debit);
    // Opened as the trade view's menu opens it: modal, with the code in its caption; Esc closes it.
    QString caption;
    // ShowForTrade blocks until the window is closed, so the steps that look at it and close it
    // must be queued beforehand. The timer fires inside the window's own event loop, where it is
    // the active modal widget.
    QTimer::singleShot(0, [&caption] {
        auto *w = qobject_cast<frmFinanceCosts *>(QApplication::activeModalWidget());
        if (!w)
            return;
        caption = w->TopBar->Caption();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
    });
    // Returns once Esc has closed the window; the caption was copied out by then, as the window is
    // gone afterwards.
    frmFinanceCostsFace::ShowForTrade(buy, "BHP");
    EXPECT_EQ(caption, "Finance Costs : BHP");
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(ViewStandIn::calls, QStringList({"1O1kept"}));
    Forms::unregisterForm("frmViewTrade");
}

// The bulk update against a loopback quote service, one trade ticked at a time.
class FinanceUpdateTest : public FinanceTest {
protected:
    // The address of the quote service is a registry setting, and it is pointed at the loopback
    // server before a window is opened. The test stops here if the setting cannot be written,
    // since the requests would otherwise go somewhere else.
    void SetUp() override
    {
        FinanceTest::SetUp();
        ASSERT_TRUE(zv::reg::SetString(zv::reg::Hive::CurrentUser, zv::reg::ConfigPath(), zvquotes::QuoteServiceSetting,
                                       server.baseUrl()));
    }
    frmGlobalFinanceUpdate *OpenUpdate()
    {
        auto *w = qobject_cast<frmGlobalFinanceUpdate *>(Forms::LoadForm("frmGlobalFinanceUpdate"));
        if (w) {
            w->SetTimeout(3000);
            w->show();
        }
        return w;
    }
    // Finds the trade by its key in column 0, so tests do not depend on the order of the list. Row
    // 0 is the heading; -1 means that the trade is not listed.
    int RowOf(frmGlobalFinanceUpdate *w, std::int32_t buy)
    {
        for (int r = 1; r < w->grdTrades->Rows(); ++r)
            if (w->grdTrades->TextMatrix(r, 0) == QString::number(buy))
                return r;
        return -1;
    }
    // Ticks only `buy`.
    void TickOnly(frmGlobalFinanceUpdate *w, std::int32_t buy)
    {
        // A tick is the text "True" in column 2 and no tick an empty one. Rows other than the
        // wanted one are cleared, because trades with history come ticked.
        for (int r = 1; r < w->grdTrades->Rows(); ++r)
            w->grdTrades->SetTextMatrix(r, 2, w->grdTrades->TextMatrix(r, 0) == QString::number(buy) ? "True" : "");
    }
    // The history requests.
    QList<QByteArray> Gets()
    {
        // Only GET requests are kept, in the order received; a test that cares about other methods
        // compares this list with all requests.
        QList<QByteArray> gets;
        for (const auto &r : server.requests())
            if (r.method == "GET")
                gets << r.target;
        return gets;
    }
    QString Status(frmGlobalFinanceUpdate *w, std::int32_t buy) { return w->grdTrades->TextMatrix(RowOf(w, buy), 8); }
    // Registers the reply under the path alone, so it answers whatever the dates in the query are.
    // A test that needs different replies per trade registers the full target instead.
    void Serve(const QByteArray &body, int status = 200)
    {
        zvtest::HttpReply reply;
        reply.status = status;
        reply.reason = status == 200 ? "OK" : "Not Found";
        reply.body = body;
        server.setReply("/table.csv", reply);
    }
    // A member, so it is running before SetUp asks for its address and is still there while
    // TearDown closes the windows.
    zvtest::LocalHttpServer server;
};

TEST_F(FinanceUpdateTest, EachStatusOfTheRun)
{
    const std::int32_t dated = Trade(debit); // history up to Tuesday 11 June
    Entry(dated, zv::Date::FromYMD(2024, 6, 11), -1);
    exec("UPDATE tblBuy SET Finance_Total = -1 WHERE Buy_ID = ?", {dated});
    const std::int32_t none = Trade(0);
    const std::int32_t current = Trade(debit);
    Entry(current, zv::Date::FromYMD(2024, 6, 14), -1);
    const std::int32_t fresh = Trade(credit, false, zv::Date::FromYMD(2024, 6, 12));

    frmGlobalFinanceUpdate *w = OpenUpdate();
    ASSERT_TRUE(w);
    // Four trades and the heading.
    ASSERT_EQ(w->grdTrades->Rows(), 5);
    // Trades with history come ticked; the others wait for the user.
    EXPECT_TRUE(w->grdTrades->IsChecked(RowOf(w, dated), 2));
    EXPECT_FALSE(w->grdTrades->IsChecked(RowOf(w, fresh), 2));
    EXPECT_EQ(w->grdTrades->TextMatrix(RowOf(w, dated), 1), "BHP Share Long");
    // Columns 3 and 4 show where the trade stands before the run: the last date and the stored
    // total. Columns 5 to 7 are filled by the run with the new last date, the amount added and the
    // new total; column 8 holds the status. A trade without entries shows the day it was bought as
    // its last date.
    EXPECT_EQ(w->grdTrades->TextMatrix(RowOf(w, dated), 3), "11/06/2024");
    EXPECT_EQ(w->grdTrades->TextMatrix(RowOf(w, fresh), 3), "12/06/2024");
    EXPECT_EQ(w->grdTrades->TextMatrix(RowOf(w, dated), 4), "-$1.00");

    Serve("Date,Open,High,Low,Close,Volume,Adj Close\n2024-06-14,0,0,0,0,0,12.80\n2024-06-13,0,0,0,0,0,12.60\n"
          "2024-06-11,0,0,0,0,0,12.50\n");
    TickOnly(w, dated);
    w->cmdUpdate_Click();
    EXPECT_EQ(Status(w, dated), "Updated") << zvtest::LoggedErrors().join("\n").toStdString();
    ASSERT_EQ(Gets().size(), 1);
    // The months in the query count from 0, so a=5 and d=5 both stand for June: the range is 11
    // June to 14 June 2024. It starts at the last entry's own day, since that day's price is
    // needed when the next day has none.
    EXPECT_EQ(Gets().at(0), "/table.csv?s=BHP.AX&a=5&b=11&c=2024&d=5&e=14&f=2024&g=d&ignore=.csv");
    // The 11th (the start) prices the 12th, the 13th is written, the 14th waits: 12500 x 5.5 % / 365 = 1.88.
    EXPECT_EQ(Entries(dated), 3);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Sum(Finance_Amount) FROM tblFinance_Log WHERE Update_Method = 2")),
                     -1.88 - 1.9);
    // 12,500 x 5.5 % / 365 gives 1.88 for the 12th and 12,600 x 5.5 % / 365 gives 1.90 for the
    // 13th. With the earlier -1 that makes -4.78, and the -3.78 in column 6 is the part this run
    // added.
    EXPECT_DOUBLE_EQ(Total(dated), -1 - 1.88 - 1.9);
    EXPECT_EQ(w->grdTrades->TextMatrix(RowOf(w, dated), 5), "13/06/2024");
    EXPECT_EQ(w->grdTrades->TextMatrix(RowOf(w, dated), 6), "-$3.78");
    EXPECT_EQ(w->grdTrades->TextMatrix(RowOf(w, dated), 7), "-$4.78");
    EXPECT_EQ(w->prgUpdate->value(), 1);

    TickOnly(w, none);
    w->cmdUpdate_Click();
    EXPECT_EQ(Status(w, none), "Updating...");
    TickOnly(w, current);
    w->cmdUpdate_Click();
    EXPECT_EQ(Status(w, current), "Up To Date");
    // Still the one request of the first run: neither the trade without a provider nor the one
    // already dated 14 June asked the service for anything.
    EXPECT_EQ(Gets().size(), 1);

    // Not found: nothing written, the cause logged without a message.
    Serve("no such code", 404);
    TickOnly(w, fresh);
    w->cmdUpdate_Click();
    EXPECT_EQ(Status(w, fresh), "No Data");
    EXPECT_EQ(Entries(fresh), 0);
    ASSERT_FALSE(zvtest::LoggedErrors().isEmpty());
    EXPECT_TRUE(zvtest::LoggedErrors().last().contains("CMDUPDATE_CLICK"));

    // Bought on the 12th: the 12th and 13th at their prices, the newest (14th) too; short, paid 2.5 %.
    Serve("Date,Open,High,Low,Close,Volume,Adj Close\n2024-06-14,0,0,0,0,0,12.80\n2024-06-12,0,0,0,0,0,12.50\n");
    // The trade is still ticked from the run that found no data, so the same window can simply try
    // again.
    w->cmdUpdate_Click();
    EXPECT_EQ(Status(w, fresh), "Updated");
    EXPECT_EQ(Entries(fresh), 3);
    // 12,500 x 2.5 % / 365 = 0.856, stored as 0.86. It is positive because this lender pays on a
    // short trade.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Finance_Amount FROM tblFinance_Log WHERE Trade_ID = ? AND "
                                     "Finance_Valid_Date = ?",
                                     {fresh, zv::Date::FromYMD(2024, 6, 12)})),
                     0.86);
    EXPECT_EQ(ui->Pending(), 0);
}

// Large figures are shown whole, not cut to "-...", in the list as opened and after a run (prices at
// four decimals, the program's default).
TEST_F(FinanceUpdateTest, LargeTotalsAreShownWhole)
{
    // Set before the window opens, as the list is filled then. It makes the new total in column 7
    // two digits longer, which is the widest text its column has to hold here.
    Decimals = 4;
    const std::int32_t buy = Trade(debit);
    Entry(buy, zv::Date::FromYMD(2024, 6, 11), -17609500.95);
    exec("UPDATE tblBuy SET Finance_Total = -17609500.95 WHERE Buy_ID = ?", {buy});
    frmGlobalFinanceUpdate *w = OpenUpdate();
    ASSERT_TRUE(w);
    const QFontMetrics metrics(w->grdTrades->font());
    // The row is looked up once and used again after the run, which fills the list in place and
    // does not reorder it.
    const int row = RowOf(w, buy);
    EXPECT_EQ(w->grdTrades->TextMatrix(row, 4), "-$17,609,500.95");
    EXPECT_GE(w->grdTrades->ColWidthPx(4), metrics.horizontalAdvance("-$17,609,500.95"));

    // 12500 x 5.5 % / 365 = 1.88 for the 12th; the 13th at 12.60 is 12600 x 5.5 % / 365 = 1.90.
    Serve("Date,Open,High,Low,Close,Volume,Adj Close\n2024-06-14,0,0,0,0,0,12.80\n2024-06-13,0,0,0,0,0,12.60\n"
          "2024-06-11,0,0,0,0,0,12.50\n");
    TickOnly(w, buy);
    w->cmdUpdate_Click();
    ASSERT_EQ(Status(w, buy), "Updated");
    const QString total = w->grdTrades->TextMatrix(row, 7);
    // -17,609,500.95 - 1.88 - 1.90 = -17,609,504.73, written with the four decimals set above,
    // while the total before the run keeps two in column 4.
    EXPECT_EQ(total, "-$17,609,504.7300");
    EXPECT_GE(w->grdTrades->ColWidthPx(7), metrics.horizontalAdvance(total));
}

// One connection serves the whole run, without a HEAD before each history; a trade whose history is missing
// or unreadable fails alone, and the trades after it are still updated.
TEST_F(FinanceUpdateTest, OneConnectionServesTheRunAndEachTradeKeepsItsOwnOutcome)
{
    const QByteArray history = "Date,Open,High,Low,Close,Volume,Adj Close\n2024-06-14,0,0,0,0,0,12.80\n"
                               "2024-06-13,0,0,0,0,0,12.60\n2024-06-12,0,0,0,0,0,12.50\n"
                               "2024-06-11,0,0,0,0,0,12.40\n2024-06-10,0,0,0,0,0,12.30\n"
                               "2024-06-07,0,0,0,0,0,12.20\n";
    // The days written run from the day after the last entry to 13 June. From the 10th those are
    // the 11th, 12th and 13th, so 1 + 3 = 4 entries. From Friday the 7th they are the 8th to the
    // 13th with the weekend included, so 1 + 6 = 7. The two failing trades keep their single
    // entry.
    const struct {
        int lastDay; // of June: the trade's last entry, so its own request
        int status;
        QByteArray body;
        const char *outcome;
        long entries; // afterwards, the last one included
    } cases[] = {
        {10, 200, history, "Updated", 4},
        {11, 404, "no such code", "No Data", 1},
        {12, 200, "<html>\n<body>busy</body>\n</html>\n", "No Data", 1},
        {7, 200, history, "Updated", 7},
    };
    std::vector<std::int32_t> trades;
    for (const auto &c : cases) {
        trades.push_back(Trade(debit));
        Entry(trades.back(), zv::Date::FromYMD(2024, 6, c.lastDay), -1);
        zvtest::HttpReply reply;
        reply.status = c.status;
        reply.reason = c.status == 200 ? "OK" : "Not Found";
        reply.body = c.body;
        // The trades share one code, so their requests differ only in the start day. Registering
        // the whole target gives each trade its own reply.
        server.setReply(
            QStringLiteral("/table.csv?s=BHP.AX&a=5&b=%1&c=2024&d=5&e=14&f=2024&g=d&ignore=.csv").arg(c.lastDay),
            reply);
    }
    frmGlobalFinanceUpdate *w = OpenUpdate();
    ASSERT_TRUE(w);
    // Nothing is ticked by hand, because trades with history come ticked and all four have an
    // entry.
    w->cmdUpdate_Click();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].lastDay);
        EXPECT_EQ(Status(w, trades[i]), cases[i].outcome);
        EXPECT_EQ(Entries(trades[i]), cases[i].entries);
    }
    EXPECT_EQ(Gets().size(), qsizetype(std::size(cases)));
    // Equal counts mean that each request was a GET, so no HEAD was sent.
    EXPECT_EQ(server.requests().size(), Gets().size());
    EXPECT_EQ(server.connections(), 1);
    // The bar counts the trades dealt with, those that failed included.
    EXPECT_EQ(w->prgUpdate->value(), int(std::size(cases)));
}

TEST_F(FinanceUpdateTest, OfflineAsksNothingOfTheService)
{
    const std::int32_t buy = Trade(debit);
    Entry(buy, zv::Date::FromYMD(2024, 6, 11), -1);
    // Replaces the state set by SetUp. TearDown clears it, so nothing needs to be put back here.
    InternetState::SetForTest(false);
    frmGlobalFinanceUpdate *w = OpenUpdate();
    ui->Reply(zv::ui::result::OK);
    w->cmdUpdate_Click();
    EXPECT_EQ(ui->Last().text, "No internet connection available for price updates.");
    // The status stays empty: the run ends at the message, before it gets to the first trade.
    EXPECT_EQ(Status(w, buy), "");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FinanceUpdateTest, AFailedWriteLeavesThatTradeAsBefore)
{
    const std::int32_t buy = Trade(debit);
    Entry(buy, zv::Date::FromYMD(2024, 6, 11), -1);
    exec("UPDATE tblBuy SET Finance_Total = -1");
    // The trigger makes the database refuse the change of the total, which is one part of the bulk
    // write. It is created after the update above, which it would refuse as well. The single entry
    // expected below shows that no log rows are kept when the total cannot be stored.
    Sqlite("CREATE TRIGGER refuse BEFORE UPDATE OF Finance_Total ON tblBuy BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Serve("Date,Open,High,Low,Close,Volume,Adj Close\n2024-06-14,0,0,0,0,0,12.80\n2024-06-13,0,0,0,0,0,12.60\n"
          "2024-06-11,0,0,0,0,0,12.50\n");
    frmGlobalFinanceUpdate *w = OpenUpdate();
    w->cmdUpdate_Click();
    EXPECT_EQ(Entries(buy), 1);
    EXPECT_DOUBLE_EQ(Total(buy), -1);
    EXPECT_NE(Status(w, buy), "Updated");
    // The button must come back after a failure, or the run could not be started again without
    // reopening the window.
    EXPECT_TRUE(w->cmdUpdate->isEnabled());
    ASSERT_FALSE(zvtest::LoggedErrors().isEmpty());
    EXPECT_TRUE(zvtest::LoggedErrors().last().contains("FRMGLOBALFINANCEUPDATE"));
}

TEST_F(FinanceUpdateTest, ClosingMidRunStopsTheDownloadAndWritesNothing)
{
    const std::int32_t first = Trade(debit);
    Entry(first, zv::Date::FromYMD(2024, 6, 11), -1);
    const std::int32_t second = Trade(debit);
    Entry(second, zv::Date::FromYMD(2024, 6, 11), -1);
    Serve("Date,Open,High,Low,Close,Volume,Adj Close\n2024-06-14,0,0,0,0,0,12.80\n2024-06-13,0,0,0,0,0,12.60\n"
          "2024-06-11,0,0,0,0,0,12.50\n");
    frmGlobalFinanceUpdate *w = OpenUpdate();
    QPointer<frmGlobalFinanceUpdate> alive(w);
    // The callback closes the window as soon as the first download starts, while cmdUpdate_Click
    // is still on the stack. The run then has to notice this, write nothing for the first trade
    // and not ask for the second.
    w->SetDownloadStarted([w](int) { w->close(); });
    w->cmdUpdate_Click();
    EXPECT_EQ(Entries(first), 1);
    EXPECT_EQ(Entries(second), 1);
    EXPECT_EQ(Gets().size(), 1);
    EXPECT_FALSE(Loaded("frmGlobalFinanceUpdate"));
}

// Not a check: both windows, for a look by eye.
TEST_F(FinanceUpdateTest, Screenshot)
{
    // The folder comes from the environment. When it is not set the test is skipped, so an
    // ordinary run writes no pictures.
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    const std::int32_t buy = Trade(debit);
    Entry(buy, zv::Date::FromYMD(2024, 3, 10), -20);
    // Runs before the second trade is added, so without a condition it changes only the first.
    exec("UPDATE tblBuy SET Finance_Total = -20, LVG = 50");
    Trade(credit, false);
    frmFinanceCosts *f = Open(buy);
    // Open goes past ShowForTrade, which is what normally puts the code into the caption, so it is
    // set by hand.
    f->SetCaption("Finance Costs : BHP");
    f->dtFinanceDate->SetValue(zv::Date::FromYMD(2024, 3, 31));
    // Lets the pending layout and paint events run, so the picture shows the window as it finally
    // looks.
    QCoreApplication::processEvents();
    f->grab().save(folder + "/frmFinanceCosts.png");
    f->close();
    Serve("Date,Open,High,Low,Close,Volume,Adj Close\n2024-06-14,0,0,0,0,0,12.80\n2024-06-13,0,0,0,0,0,12.60\n");
    frmGlobalFinanceUpdate *w = OpenUpdate();
    w->cmdUpdate_Click();
    QCoreApplication::processEvents();
    w->grab().save(folder + "/frmGlobalFinanceUpdate.png");
}

} // namespace
