// Dividends: the calculation, the ledger line of each mode and the save's row and line rules.
#include "CashTest.h"
#include "cash/Dividend.h"

#include <gtest/gtest.h>

using cash::DividendInputs;
using cash::DividendRecord;

namespace {

// Follows a dividend from the text typed in its boxes to its stored row and ledger line. The
// calculation, the wording and side of the line, and the bounds of each figure are tested on plain
// values with no portfolio. The save is then tested on a real one: the row stays through every
// change of status, while the line exists only as long as the dividend is paid. Totals reach the
// save ready-made in the record, so the calculation and the save are tested separately.
TEST(CalcDividend, TheWorkedExampleAndItsEdges)
{
    // The inputs are quantity, rate, tax withheld, franking percentage and company tax rate. In
    // the first row 1,000 x 0.5 is 500; 70 % of it is franked, 350, leaving 150 unfranked. The 20
    // withheld lowers only the net, to 480, and the credit is 350 x 30 / 70 = 150.
    const struct {
        DividendInputs in;
        double net, franked, unfranked, imputation;
    } cases[] = {
        {{"1000", "0.5", "20", "70", "30"}, 480, 350, 150, 150},
        {{"", "abc", "", "", ""}, 0, 0, 0, 0},
        // A rate is used as kept, to its 6 places.
        {{"100", "0.4567", "", "100", ""}, 45.67, 45.67, 0, 0},
        // 5,000 x 0.075321 = 376.605, a half cent: to even 376.60; the unfranked 0.005 left over to even is 0.00.
        {{"5000", "0.075321", "", "100", ""}, 376.60, 376.60, 0, 0},
        {{"4000", "0.075", "", "100", ""}, 300, 300, 0, 0},
        // 1,000 x 0.30 fully franked at 30 %: a credit of 300 x 30 / 70 = 128.5714..., kept to the cent.
        {{"1000", "0.30", "", "100", "30"}, 300, 300, 0, 128.57},
        // 35.125 units of a trust at 0.0753: 2.6449125, to the cent 2.64.
        {{"35.125", "0.0753", "", "0", ""}, 2.64, 0, 2.64, 0},
        // A company tax rate of 100 or more gives no credit instead of a division by zero.
        {{"1000", "0.5", "0", "100", "100"}, 500, 500, 0, 0},
        {{"1000", "0.5", "0", "100", "150"}, 500, 500, 0, 0},
        // Results go halves to even: 0.125 to the cent is 0.12.
        {{"1", "0.125", "", "", ""}, 0.12, 0, 0.12, 0},
        {{"0.5", "0.25", "", "", ""}, 0.12, 0, 0.12, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.qty.toStdString() + " at " + c.in.rate.toStdString());
        // Empty boxes and text that is no number count as 0, so the calculation gives an answer
        // for a half-filled form.
        const cash::DividendResults r = cash::CalcDividend(c.in);
        EXPECT_DOUBLE_EQ(r.net, c.net);
        EXPECT_DOUBLE_EQ(r.franked, c.franked);
        EXPECT_DOUBLE_EQ(r.unfranked, c.unfranked);
        EXPECT_DOUBLE_EQ(r.imputation, c.imputation);
    }
}

TEST(DividendLine, CashCreditsTheNetAndReinvestmentsOfNothingOrLessAreDebits)
{
    // This local does not hide the namespace of the same name: before :: the compiler looks only
    // for namespaces and types, so cash::DividendLine still resolves.
    DividendRecord cash;
    cash.typeText = "Final";
    cash.codeText = "BHP";
    cash.qty = "1000";
    cash.rate = "0.5";
    cash.netTotal = "480";
    // A cash dividend stays on the credit side even when negative, and -12.345 is booked as
    // -12.35, where a half to even would give -12.34. A reinvested one ignores the net and uses
    // the total: -40 becomes a debit of 40, so the debit column is never negative here.
    const struct {
        bool reinvested;
        const char *net, *total;
        int type;
        double credit, debit;
        const char *description;
    } cases[] = {
        {false, "480", "", 9, 480, 0, "Dividend Final: BHP 1,000.00 @ $0.50"},
        {false, "-12.345", "", 9, -12.35, 0, "Dividend Final: BHP 1,000.00 @ $0.50"},
        {true, "", "250.5", 13, 250.5, 0, "Dividend Payment(DRP)  : BHP $250.50"},
        {true, "", "0", 13, 0, 0, "Dividend Payment(DRP)  : BHP $0.00"},
        {true, "", "-40", 13, 0, 40, "Dividend Payment(DRP)  : BHP -$40.00"},
    };
    for (const auto &c : cases) {
        DividendRecord r = cash;
        r.reinvested = c.reinvested;
        r.netTotal = c.net;
        r.totalDividend = c.total;
        const cash::LedgerLine line = cash::DividendLine(r);
        EXPECT_EQ(line.type, c.type) << c.description;
        EXPECT_DOUBLE_EQ(line.credit, c.credit) << c.description;
        EXPECT_DOUBLE_EQ(line.debit, c.debit) << c.description;
        EXPECT_EQ(line.description, c.description);
    }
    // A managed fund's units and a rate to 6 places are told with the places they have.
    cash.qty = "35.125";
    // Both figures show at least two decimals and more only when they have them: 0.5 is told as
    // $0.50 above, while this rate keeps all six places. The record is changed only after the
    // loop, whose cases expect 1,000.00 @ $0.50.
    cash.rate = "0.075321";
    EXPECT_EQ(cash::DividendLine(cash).description, "Dividend Final: BHP 35.125 @ $0.075321");
}

TEST(CheckDividendFigures, RatesAndPercentagesOutsideTheirBoundsAreRefusedByTheirBox)
{
    using cash::DividendBox;
    // Withholding is measured against the dividend itself: 1,000 x 0.5 is 500, so 500 passes and
    // 500.01 does not. Franking may be exactly 0 or 100, but a company tax of 100 is refused,
    // since the credit divides by 100 less that rate. Empty boxes pass, and a percent sign is
    // accepted.
    const struct {
        const char *qty, *rate, *withholding, *franking, *tax;
        DividendBox box;
    } cases[] = {
        {"1000", "0.5", "20", "150", "30", DividendBox::Franking},
        {"1000", "0.5", "20", "-1", "30", DividendBox::Franking},
        {"1000", "0.5", "20", "100.0001", "30", DividendBox::Franking},
        {"1000", "0.5", "20", "100", "30", DividendBox::None},
        {"1000", "0.5", "20", "0", "30", DividendBox::None},
        {"1000", "0.5", "20", "70%", "30", DividendBox::None},
        {"1000", "-0.5", "0", "70", "30", DividendBox::Rate},
        // More places than the 6 a rate is kept with: 0.0753214 would be worked and stored as 0.075321.
        {"5000", "0.0753214", "0", "70", "30", DividendBox::Rate},
        {"5000", "0.075321", "0", "70", "30", DividendBox::None},
        {"1000", "0.5", "-1", "70", "30", DividendBox::Withholding},
        // Above 100 % of the dividend it is withheld from.
        {"1000", "0.5", "500.01", "70", "30", DividendBox::Withholding},
        {"1000", "0.5", "500", "70", "30", DividendBox::None},
        {"1000", "0.5", "20", "70", "-5", DividendBox::CompanyTax},
        {"1000", "0.5", "20", "70", "100", DividendBox::CompanyTax},
        {"", "", "", "", "", DividendBox::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.withholding + " " + c.franking + " " + c.tax);
        DividendRecord r;
        r.qty = c.qty;
        r.rate = c.rate;
        r.withholding = c.withholding;
        r.franking = c.franking;
        r.companyTax = c.tax;
        const cash::DividendRefusal refusal = cash::CheckDividendFigures(r);
        EXPECT_EQ(refusal.box, c.box);
        // The message is empty exactly when no box is refused, so a caller may test either one.
        EXPECT_EQ(refusal.message.isEmpty(), c.box == DividendBox::None);
        // A reinvested dividend has no such boxes.
        r.reinvested = true;
        EXPECT_EQ(cash::CheckDividendFigures(r).box, DividendBox::None);
    }
}

// Adds the BHP code that a dividend points to and fixes the currency symbol, because amounts are
// passed in and read back as text such as "$480.00". The base SetUp has to run first, as it
// creates the portfolio the code is inserted into.
class DividendSave : public zvtest::CashTest {
protected:
    void SetUp() override
    {
        CashTest::SetUp();
        CurrencySymbol = "$";
        exec("INSERT INTO tblCodes (Code, Company) VALUES ('BHP', 'BHP Group')");
        code = zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = 'BHP'"));
    }
    // The totals do not follow from the figures: 1,000.4 x 0.5 - 20 would be 480.20, yet 480 is
    // what gets stored, so the save takes the totals from the record and does not work them out
    // again. The 999 differs from every other amount and shows up wherever the reinvestment total
    // is used.
    DividendRecord Paid()
    {
        DividendRecord r;
        r.accountId = main;
        r.codeId = code;
        r.systemId = 1;
        r.statusId = cash::StatusPaid;
        r.typeId = 2;
        r.typeText = "Final";
        r.codeText = "BHP";
        r.datePaid = zv::Date::FromYMD(2024, 6, 3);
        r.qty = "1000.4";
        r.rate = "0.5";
        r.withholding = "20";
        r.franking = "70";
        r.companyTax = "30.4";
        r.foreignIncome = "11";
        r.foreignCredit = "22";
        r.frankedTotal = "350";
        r.unfranked = "150";
        r.imputation = "150";
        r.netTotal = "$480.00";
        r.totalDividend = "999";
        return r;
    }
    // The dividend lines beside the one trade line each test writes first.
    long Lines() { return count("tblLog") - 1; }
    std::int32_t code = 0;
};

TEST_F(DividendSave, PaidForecastPaidAndReinvestedKeepOneLineInStep)
{
    TradeLine(3, 100, "2024/6/10", main);
    DividendRecord r = Paid();
    const std::int32_t id = cash::SaveDividend(r);
    ASSERT_GT(id, 0) << zvtest::LoggedErrors().join("\n").toStdString();
    // Fractional units and a company tax rate as typed, never rounded whole.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT No_Shares_Owned FROM tblDividend")), 1000.4);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Company_Percent FROM tblDividend")), 30.4);
    // The two foreign boxes are stored crossed: the record's foreignIncome of 11 goes to
    // ForeignTaxCredit and its foreignCredit of 22 to ForeignIncome. ReadDividend crosses them
    // back, so a change to one side needs the same change to the other.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT ForeignTaxCredit FROM tblDividend")), 11);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT ForeignIncome FROM tblDividend")), 22);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalReinvestment FROM tblDividend")), 0);
    EXPECT_EQ(Lines(), 1);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblLog WHERE Dividend_ID = ?", {id})), 480);
    EXPECT_EQ(zv::CLng(scalar("SELECT Transaction_Type_ID FROM tblLog WHERE Dividend_ID = ?", {id})), 9);
    // The dividend is dated 3 June and the trade 10 June, so the trade's balance is the last one
    // and includes the dividend: 480 - 100 = 380.
    EXPECT_DOUBLE_EQ(LastBalance(main), 380);

    r.dividendId = id;
    // Leaving the paid status removes the line but keeps the row, and the trade's balance is
    // rebuilt without the 480.
    r.statusId = 2;
    ASSERT_EQ(cash::SaveDividend(r), id);
    EXPECT_EQ(Lines(), 0);
    EXPECT_DOUBLE_EQ(LastBalance(main), -100);

    r.statusId = cash::StatusPaid;
    ASSERT_EQ(cash::SaveDividend(r), id);
    EXPECT_EQ(Lines(), 1);
    EXPECT_DOUBLE_EQ(LastBalance(main), 380);

    // Switching to reinvestment rewrites the same row and still leaves one line. The cash rate is
    // cleared to 0 and the line's amount now comes from the total dividend, so the last balance is
    // 999 - 100 = 899.
    r.reinvested = true;
    r.typeId = cash::TypeDrp;
    ASSERT_EQ(cash::SaveDividend(r), id);
    EXPECT_EQ(count("tblDividend"), 1);
    EXPECT_EQ(Lines(), 1);
    EXPECT_EQ(zv::CLng(scalar("SELECT Transaction_Type_ID FROM tblLog WHERE Dividend_ID = ?", {id})), 13);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Distribution_Rate FROM tblDividend")), 0);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalReinvestment FROM tblDividend")), 999);
    EXPECT_DOUBLE_EQ(LastBalance(main), 899);
}

TEST_F(DividendSave, AnEditKeepsTheAccountAnotherWindowMovedItToAndRefusesATotalChangedInBoth)
{
    const struct {
        const char *name;
        const char *meanwhile;
        bool saved;
        bool inSavings;
        double net; // the stored net total
    } cases[] = {
        // The trader moves the pay date only: the other window's account stays, and the line of $480 follows it.
        {"moved",
         "UPDATE tblDividend SET Account_ID = (SELECT Account_ID FROM tblAccount WHERE Accountname = "
         "'Savings') WHERE Dividend_ID = ?",
         true, true, 480},
        // Both changed the net total (here $470): the other window's $500 stays.
        {"clash", "UPDATE tblDividend SET TotalDividend = 500 WHERE Dividend_ID = ?", false, false, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Later queries read tblDividend without a WHERE, and the last balance has to be the
        // dividend's 480 alone, so neither case may see rows of the other.
        exec("DELETE FROM tblDividend");
        exec("DELETE FROM tblLog");
        DividendRecord r = Paid();
        r.dividendId = cash::SaveDividend(r);
        ASSERT_GT(r.dividendId, 0);
        // The window as it opened the dividend.
        r.opened = lot_state::Opened::Read(Globals::Portfolio(), lot_state::Row::Dividend, r.dividendId);
        // Must come before the other window's write and before the pay date and net total are
        // changed, so that these count as the trader's own edits and the rest as untouched.
        r.opened.SetUntouched(cash::DividendColumns(r));
        exec(c.meanwhile, {r.dividendId});
        // The pay date changes in both cases. In the clash it still has to stay at 3 June: one
        // column changed on both sides refuses the whole save, not just that column.
        r.datePaid = zv::Date::FromYMD(2024, 6, 4);
        if (!c.saved) {
            r.netTotal = "$470.00";
            ui->Reply(zv::ui::result::OK);
        }
        EXPECT_EQ(cash::SaveDividend(r), c.saved ? r.dividendId : 0);
        const std::int32_t account = c.inSavings ? savings : main;
        EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblDividend")), account);
        // The column TotalDividend holds the record's netTotal; the record's own totalDividend
        // goes to TotalReinvestment.
        EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalDividend FROM tblDividend")), c.net);
        EXPECT_EQ(zv::CDate(scalar("SELECT Date_Paid FROM tblDividend")),
                  c.saved ? zv::Date::FromYMD(2024, 6, 4) : zv::Date::FromYMD(2024, 6, 3));
        if (c.saved) {
            EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblLog WHERE Dividend_ID = ?", {r.dividendId})), account);
            EXPECT_DOUBLE_EQ(LastBalance(account), 480);
        } else {
            EXPECT_EQ(ui->Last().text, "The Net Total Dividend of this dividend has been changed in another window "
                                       "while you changed it here, so nothing has been saved.");
            // Only tblDividend was changed by the other window, so a line still at 480 shows that
            // the refused save did not touch the ledger.
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblLog WHERE Dividend_ID = ?", {r.dividendId})), 480);
        }
    }
}

TEST_F(DividendSave, ANewForecastWritesNoLine)
{
    DividendRecord r = Paid();
    r.statusId = 2;
    ASSERT_GT(cash::SaveDividend(r), 0);
    // Counts the whole ledger, because this test writes no trade line for Lines() to subtract.
    EXPECT_EQ(count("tblLog"), 0);
}

TEST_F(DividendSave, AFailedLineLeavesNothingAndAShareCountBeyondALongIsKept)
{
    Sqlite("CREATE TRIGGER refuse BEFORE INSERT ON tblLog BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(cash::SaveDividend(Paid()), 0);
    // The row and its line are stored together or not at all; a paid dividend without its line
    // would leave the account's balance short.
    EXPECT_EQ(count("tblDividend"), 0);
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains("CMDSAVE_CLICK"));

    // The count is a Double: 3,000,000,000 units, past a Long, are stored as they are.
    Sqlite("DROP TRIGGER refuse");
    DividendRecord r = Paid();
    // Only the quantity changes and the net total stays at $480.00, which the save accepts without
    // comparing the two.
    r.qty = "3000000000";
    ASSERT_GT(cash::SaveDividend(r), 0) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT No_Shares_Owned FROM tblDividend")), 3e9);
}

TEST_F(DividendSave, ReadBackCrossesTheForeignBoxesAndShowsTheRateAsKept)
{
    DividendRecord r = Paid();
    r.rate = "0.4567";
    const std::int32_t id = cash::SaveDividend(r);
    const auto back = cash::ReadDividend(id);
    ASSERT_TRUE(back);
    // The rate keeps its four places, while money, quantities and percentages are filled up to
    // two, as in 1,000.40 for 1000.4.
    EXPECT_EQ(back->rate, "$0.4567");
    EXPECT_EQ(back->foreignIncome, "$11.00");
    EXPECT_EQ(back->foreignCredit, "$22.00");
    EXPECT_EQ(back->netTotal, "$480.00");
    EXPECT_EQ(back->qty, "1,000.40");
    // Percentages come back as percentages.
    EXPECT_EQ(back->franking, "70.00%");
    EXPECT_EQ(back->companyTax, "30.40%");
    EXPECT_EQ(back->statusId, cash::StatusPaid);
    EXPECT_FALSE(back->reinvested);
    // This is the only dividend stored, so the next id does not exist and the result is empty.
    EXPECT_FALSE(cash::ReadDividend(id + 1));
}

} // namespace
