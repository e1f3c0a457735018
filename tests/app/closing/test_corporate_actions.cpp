// Options exercised, assigned or expired, and splits and consolidations, on a real portfolio.
#include "ClosingTest.h"
#include "closing/CorporateActions.h"
#include "common/CurrentPrice.h"
#include "runtime/Regional.h"

#include <gtest/gtest.h>

namespace {

// Fixture for closing option lots. AddOption adds an ordinary lot and then writes the option
// columns onto its row, while Exercise reads that row back and builds the entry that CheckExpire,
// ExpireQuestion and ExpireTrade take. Tests change single fields of that entry to get a partial
// exercise, an expiry or a missing lot.
class OptionClose : public zvtest::ClosingTest {
protected:
    // An option lot of `contracts` at `premium` per unit, 100 units each, strike 12.5, expiring in March.
    std::int32_t AddOption(double contracts, double premium, bool isShort = false)
    {
        const std::int32_t id = AddLot({.qty = contracts, .price = premium, .isShort = isShort, .instrument = 1});
        // The cost is written here as contracts x premium x 100, so 10 contracts at 0.25 cost 250.
        // The profit figures expected further down rest on it.
        exec("UPDATE tblBuy SET SharesinOption = 100, TotalCost = ?, Strike = 12.5, OptionCode = 'ABCXY9', "
             "ExpireDate = '2024-03-28', Call = True WHERE Buy_ID = ?",
             {contracts * premium * 100, id});
        return id;
    }
    // The entry is a snapshot: contracts, code and opened hold what the row held at this call, and
    // a later change to the row does not reach them. An expiry has to reset both isExercise and
    // mode, since this sets them for an exercise.
    closing::ExpireEntry Exercise(std::int32_t id, const QString &count)
    {
        const closing::OptionLot lot = closing::ReadOptionLot(db(), id);
        closing::ExpireEntry e;
        e.buyId = id;
        e.isExercise = true;
        e.mode = 1;
        e.exerciseQty = count;
        e.contracts = lot.contracts;
        e.date = zv::Date::FromYMD(2024, 3, 20);
        e.code = lot.code;
        e.opened = lot.opened;
        return e;
    }
};

TEST_F(OptionClose, LotDetailsAsTheFramesShowThem)
{
    // 10 contracts x 100 units = 1,000 underlying units, and 1,000 x the strike of 12.50 =
    // 12,500.00. The premium of 0.25 takes no part in the total price.
    const std::int32_t id = AddOption(10, 0.25);
    const closing::OptionLot lot = closing::ReadOptionLot(db(), id);
    ASSERT_TRUE(lot.found);
    EXPECT_EQ(lot.strike, "$12.50");
    EXPECT_EQ(lot.underlying, "1,000");
    EXPECT_EQ(lot.contracts, "10");
    EXPECT_EQ(lot.totalPrice, "$12,500.00");
    EXPECT_EQ(lot.tax, "10");
    EXPECT_EQ(lot.expireDate, zv::Date::FromYMD(2024, 3, 28));
    // An id without a row is reported through found.
    EXPECT_FALSE(closing::ReadOptionLot(db(), 9999).found);

    // In a German session: 12.50 and 10 x 100 x 12.50 = 12,500.00 in its money form.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QStringLiteral("de_DE")));
    const closing::OptionLot german = closing::ReadOptionLot(db(), id);
    // The texts are formatted while the lot is read, so the settings can go back to the defaults
    // before the German strings are compared.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    EXPECT_EQ(german.strike, "12,50 €");
    EXPECT_EQ(german.totalPrice, "12.500,00 €");
}

TEST_F(OptionClose, FeesTypedIncludingTaxAreSplit)
{
    // The fee already includes the tax, so at 10 percent the tax is 11 x 10 / 110 = 1.00 and not
    // 1.10. With a rate of 0 the whole fee counts as the part before tax.
    const closing::FeeParts p = closing::SplitFee("11", "10");
    EXPECT_EQ(p.ex, "10.00");
    EXPECT_EQ(p.tax, "1.00");
    EXPECT_EQ(p.inc, "11.00");
    const closing::FeeParts none = closing::SplitFee("11", "0");
    EXPECT_EQ(none.ex, "11.00");
    EXPECT_EQ(none.tax, "0.00");
    EXPECT_EQ(closing::FeeTotal("1,000.50", "11.00"), "1,011.50"); // its own grouping reads at full value
}

TEST_F(OptionClose, PartialExerciseClosesTheExercisedContracts)
{
    const std::int32_t id = AddOption(10, 0.25);
    closing::ExpireEntry e = Exercise(id, "3");
    // The three fee texts are stored apart: the full 11 becomes the Debit of the log line and the
    // tax of 1 goes to GST_Out.
    e.brokerage = "11.00";
    e.brokerageEx = "10.00";
    e.brokerageGST = "1.00";
    ASSERT_EQ(closing::CheckExpire(e), "");
    ASSERT_EQ(closing::ExpireTrade(e), closing::ExpireResult::Saved) << zvtest::LoggedErrors().join("\n").toStdString();
    // The original row becomes the closed part with 3 contracts, so its id stays with the
    // exercised trade and the log line.
    EXPECT_DOUBLE_EQ(Num(Buy(id, "Closing_Qty")), 3);
    EXPECT_FALSE(zv::CBool(Buy(id, "TradeOpen")));
    EXPECT_TRUE(zv::CBool(Buy(id, "Exercised")));
    EXPECT_FALSE(zv::CBool(Buy(id, "Expired")));
    // 3 x 100 x 0.25 = 75.
    EXPECT_DOUBLE_EQ(Num(Buy(id, "ProfitLoss")), -75); // minus the cost of 3 contracts, fees left out
    EXPECT_DOUBLE_EQ(Num(Buy(id, "GST_Out")), 1);
    // The 7 contracts left over live in a new open row, whose Split_ID points back to the row that
    // was closed.
    const std::int32_t rest = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy WHERE Split_ID = ?", {id}));
    EXPECT_DOUBLE_EQ(Num(Buy(rest, "Opening_Qty")), 7);
    EXPECT_TRUE(zv::CBool(Buy(rest, "TradeOpen")));
    EXPECT_DOUBLE_EQ(Num(scalar("SELECT Debit FROM tblLog WHERE Trade_IDCLose = ?", {id})), 11);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog WHERE Trade_IDCLose = ?", {id})),
              "3 ABCXY9 $12.50 Mar Option Exercised");
    ExpectBalancesRebuilt();
}

TEST_F(OptionClose, ExpiryClosesTheWholeLotWithAZeroLine)
{
    const std::int32_t id = AddOption(10, 0.5, true);
    closing::ExpireEntry e = Exercise(id, "3");
    // The count of 3 stays in the entry but an expiry ignores it: all 10 contracts close, and no
    // row for a remainder appears.
    e.isExercise = false;
    e.mode = 0;
    ASSERT_EQ(closing::ExpireTrade(e), closing::ExpireResult::Saved);
    EXPECT_DOUBLE_EQ(Num(Buy(id, "Closing_Qty")), 10);
    EXPECT_TRUE(zv::CBool(Buy(id, "Expired")));
    EXPECT_FALSE(zv::CBool(Buy(id, "Exercised")));
    // 10 x 100 x 0.50 = 500, with the opposite sign to a bought option, where the premium is the
    // loss.
    EXPECT_DOUBLE_EQ(Num(Buy(id, "ProfitLoss")), 500); // a short keeps its premium
    EXPECT_EQ(count("tblBuy"), 1);
    // No fees were entered, yet the log line is still written, with a Debit of 0.
    EXPECT_DOUBLE_EQ(Num(scalar("SELECT Debit FROM tblLog WHERE Trade_IDCLose = ?", {id})), 0);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog WHERE Trade_IDCLose = ?", {id})),
              "10 ABCXY9 $12.50 Mar Option Expired");
}

TEST_F(OptionClose, CountChecks)
{
    const std::int32_t id = AddOption(10, 0.25);
    // Blank, zero and unreadable counts share one message, while fractions and negative numbers
    // get another. The upper limit is the lot's own 10 contracts, which is itself accepted.
    const struct {
        const char *count;
        const char *message;
    } cases[] = {
        {"", "Please enter the number of contracts to exercise."},
        {"0", "Please enter the number of contracts to exercise."},
        {"abc", "Please enter the number of contracts to exercise."},
        {"2.5", "Please enter a whole number of contracts to exercise."},
        {"-1", "Please enter a whole number of contracts to exercise."},
        {"11",
         "You are trying to exercise more contracts than you bought. Please adjust the Qty Contracts to Exercise to a "
         "lower figure."},
        {"10", ""},
    };
    // CheckExpire works on the entry alone here and nothing is saved, so one lot serves all the
    // cases.
    for (const auto &c : cases)
        EXPECT_EQ(closing::CheckExpire(Exercise(id, c.count)).toStdString(), c.message) << c.count;
    EXPECT_EQ(closing::ExpireQuestion(Exercise(id, "3"), DateFormat),
              "You have selected 20/03/2024 as the exercise date. Is this correct?");
}

TEST_F(OptionClose, ClosedOrMissingLotIsRefusedWithNothingWritten)
{
    const std::int32_t id = AddOption(10, 0.25);
    ASSERT_EQ(closing::ExpireTrade(Exercise(id, "10")), closing::ExpireResult::Saved);
    // The baselines are taken after the successful exercise, so what they guard is the two refused
    // attempts that follow.
    const long lines = count("tblLog");
    const double sold = Num(Buy(id, "Closing_Qty"));
    // Each of the two refusals shows a message, so two answers are queued before the calls are
    // made.
    ui->Reply(zv::ui::result::OK).Reply(zv::ui::result::OK);
    EXPECT_EQ(closing::ExpireTrade(Exercise(id, "10")), closing::ExpireResult::AlreadyClosed);
    EXPECT_EQ(ui->Requests().back().text, "This trade has been closed in another window, so nothing has been saved.");
    closing::ExpireEntry gone = Exercise(id, "10");
    // Only the id is changed, to one that has no row; the rest of the entry still describes an
    // existing lot.
    gone.buyId = 9999;
    EXPECT_EQ(closing::ExpireTrade(gone), closing::ExpireResult::NotFound);
    EXPECT_EQ(ui->Requests().back().text, "This trade has been deleted in another window, so nothing has been saved.");
    EXPECT_EQ(count("tblLog"), lines);
    EXPECT_DOUBLE_EQ(Num(Buy(id, "Closing_Qty")), sold);
}

// The option consolidated 1 for 2 in another window after the window read it: 10 contracts at 0.25
// (cost 10 x 100 x 0.25 = 250.00) are now 5 at 250.00 / (5 x 100) = 0.50. An exercise of all, of some
// and an expiry are refused naming the change, and no table holds anything of them.
TEST_F(OptionClose, ALotConsolidatedMeanwhileIsRefusedAndNothingIsStored)
{
    // A mode of 1 stands for an exercise and 0 for an expiry; isExercise is derived from it in the
    // loop. The expiry needs no count.
    const struct {
        const char *name;
        int mode;
        const char *count;
    } cases[] = {{"all exercised", 1, "10"}, {"some exercised", 1, "3"}, {"expired", 0, ""}};
    const QStringList tables = {"tblBuy", "tblLog", "tblSplit"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t id = AddOption(10, 0.25);
        // The entry must be read before the split is saved. Read afterwards it would already hold
        // 5 contracts at 0.50, and there would be no difference to refuse.
        closing::ExpireEntry e = Exercise(id, c.count);
        e.mode = c.mode;
        e.isExercise = c.mode > 0;
        closing::SplitEntry split;
        split.codeId = code;
        split.instrumentId = 1;
        split.code = "BHP";
        // held multiplies and now divides, so 10 contracts become 10 x 1 / 2 = 5.
        split.held = "1";
        split.now = "2";
        split.date = zv::Date::FromYMD(2024, 3, 15);
        ASSERT_TRUE(closing::SaveSplit(split, Decimals));
        // Taken after the split, so that the split's own rows belong to the state that the refused
        // closing must leave alone.
        const QString before = digest(tables);
        // Clearing first makes the request count below cover this refusal only.
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        EXPECT_EQ(closing::ExpireTrade(e), closing::ExpireResult::Changed);
        ASSERT_EQ(ui->Requests().size(), 1u);
        EXPECT_EQ(ui->Requests().back().text, "The trade opened on 01/03/2024 has been changed in another window "
                                              "(quantity 10 is now 5, opening price $0.25 is now $0.50), so nothing "
                                              "has been saved.");
        EXPECT_EQ(digest(tables), before);
        // A refusal is an expected outcome and leaves no logged error, unlike the database failure
        // in the next test.
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
        // The tables are emptied because a split adjusts every open lot of the security, and a lot
        // left over would be caught up in the next case.
        for (const QString &table : tables)
            exec("DELETE FROM " + table);
    }
}

TEST_F(OptionClose, FailureAfterTheSplitLeavesTheLotWholeAndOpen)
{
    const std::int32_t id = AddOption(10, 0.25);
    const long lines = count("tblLog");
    // The trigger stops only an update that sets TradeOpen to 0, so writes made before the closing
    // step can go through. In SQLite, RAISE(ABORT) undoes just the statement that fired it, so the
    // earlier writes disappear only if ExpireTrade rolls them back itself.
    Sqlite("CREATE TRIGGER refuse BEFORE UPDATE OF TradeOpen ON tblBuy WHEN NEW.TradeOpen = 0 BEGIN "
           "SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(closing::ExpireTrade(Exercise(id, "3")), closing::ExpireResult::Failed);
    // A single row with the full 10 contracts shows that neither the remainder row nor the reduced
    // quantity survived.
    EXPECT_EQ(count("tblBuy"), 1);
    EXPECT_DOUBLE_EQ(Num(Buy(id, "Opening_Qty")), 10);
    EXPECT_TRUE(zv::CBool(Buy(id, "TradeOpen")));
    EXPECT_EQ(count("tblLog"), lines);
    // The failure is logged once, under the name of the operation.
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains("EXPIRETRADE", Qt::CaseInsensitive));
}

// Fixture for splits and consolidations. Entry looks up the security behind one lot and adds the
// ratio and date; SaveSplit then adjusts all open lots of that security, in whichever account they
// are, and not just the lot the entry was built from.
class SplitSave : public zvtest::ClosingTest {
protected:
    closing::SplitEntry Entry(std::int32_t lot, const char *held, const char *now)
    {
        const closing::SplitSecurity s = closing::ReadSplitSecurity(db(), lot);
        closing::SplitEntry e;
        // Without an open position the code id becomes 0, and CheckSplit refuses such an entry
        // even when its figures are good.
        e.codeId = s.found ? s.codeId : 0;
        e.instrumentId = s.instrumentId;
        e.company = s.company;
        e.code = s.code;
        // The new quantity is the old one x held / now: "2" and "1" turn 1,000 into 2,000, "1" and
        // "10" turn it into 100.
        e.held = held;
        e.now = now;
        e.date = zv::Date::FromYMD(2024, 6, 1);
        return e;
    }
};

TEST_F(SplitSave, TwoForOneDoublesEveryOpenLotAndKeepsItsCost)
{
    // The four lots mark out the reach of a split: two open lots in different accounts are
    // adjusted, while a closed lot and one of another instrument must stay as they are.
    const std::int32_t a = AddLot({.qty = 1000, .price = 5});
    const std::int32_t b = AddLot({.qty = 300, .price = 4, .account = savings});
    const std::int32_t closed = AddLot({.qty = 100, .price = 5});
    const std::int32_t other = AddLot({.qty = 100, .price = 5, .instrument = 5});
    exec("UPDATE tblBuy SET TradeOpen = False WHERE Buy_ID = ?", {closed});
    // These are prices per unit, so a 2 for 1 split has to halve them along with the opening
    // price.
    exec("UPDATE tblBuy SET intStopLoss = 4.4, Target = 6.6, tempPrice = 5.5 WHERE Buy_ID = ?", {a});

    const closing::SplitSecurity s = closing::ReadSplitSecurity(db(), a);
    // 1,000 + 300 across both accounts; the closed lot and the other instrument are not counted.
    EXPECT_DOUBLE_EQ(s.owned, 1300);
    EXPECT_EQ(s.company, "Big Holdings");
    EXPECT_EQ(closing::SplitTotal(s.owned, 2, 1), 2600);

    const closing::SplitEntry e = Entry(a, "2", "1");
    ASSERT_EQ(closing::CheckSplit(e), "");
    ASSERT_TRUE(closing::SaveSplit(e, Decimals)) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_DOUBLE_EQ(Num(Buy(a, "Opening_Qty")), 2000);
    EXPECT_DOUBLE_EQ(Num(Buy(b, "Opening_Qty")), 600);
    // The cost is the fixed figure and the price follows from it: 5,000 / 2,000 = 2.50.
    EXPECT_DOUBLE_EQ(Num(Buy(a, "TotalCost")), 5000);
    EXPECT_DOUBLE_EQ(Num(Buy(a, "Opening_Price")), 2.5);
    EXPECT_DOUBLE_EQ(Num(Buy(a, "intStopLoss")), 2.2);
    EXPECT_DOUBLE_EQ(Num(Buy(a, "Target")), 3.3);
    // The current price moves with the units: 5.50 / 2 = 2.75, worth 2,000 x 2.75 = 5,500 as before; the
    // other lot of the security takes it too (600 x 2.75 = 1,650).
    EXPECT_DOUBLE_EQ(Num(Buy(a, "tempPrice")), 2.75);
    EXPECT_DOUBLE_EQ(Num(Buy(a, "tempValue")), 5500);
    EXPECT_DOUBLE_EQ(Num(Buy(b, "tempPrice")), 2.75);
    EXPECT_DOUBLE_EQ(Num(Buy(b, "tempValue")), 1650);
    EXPECT_DOUBLE_EQ(Num(Buy(b, "TotalCost")), 1200);
    EXPECT_DOUBLE_EQ(Num(Buy(closed, "Opening_Qty")), 100);
    EXPECT_DOUBLE_EQ(Num(Buy(other, "Opening_Qty")), 100);

    // One row for each adjusted lot. Its Code_Split_ID links the lot to its log line, which is
    // booked to the lot's own account.
    EXPECT_EQ(count("tblSplit"), 2);
    for (const auto &[lot, account] : {std::pair{a, main}, std::pair{b, savings}}) {
        const std::int32_t splitId = zv::CLng(scalar("SELECT Code_Split_ID FROM tblSplit WHERE Trade_ID = ?", {lot}));
        EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblLog WHERE Code_Split_ID = ?", {splitId})), account);
        EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog WHERE Code_Split_ID = ?", {splitId})),
                  "Split Big Holdings BHP (2 for 1)");
        EXPECT_EQ(zv::CLng(scalar("SELECT Transaction_Type_ID FROM tblLog WHERE Code_Split_ID = ?", {splitId})), 11);
    }
    ExpectBalancesRebuilt();

    // A later partial close of the split lot keeps its cost: 500 of 2000 carry a quarter of it.
    ASSERT_TRUE(closing::SaveClose(Close(a, "500", "3"), Decimals).saved);
    // 5,000 x 500 / 2,000 = 1,250. The sale brings 500 x 3 = 1,500, which leaves a profit of 250,
    // and the other 3,750 of cost stays with the remainder.
    EXPECT_DOUBLE_EQ(Num(Buy(a, "TotalCost")), 1250);
    EXPECT_DOUBLE_EQ(Num(Buy(a, "ProfitLoss")), 250);
    const std::int32_t rest = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy WHERE Split_ID = ?", {a}));
    EXPECT_DOUBLE_EQ(Num(Buy(rest, "TotalCost")), 3750);
}

// A position's value is what it was on either side of a split or consolidation, and a lot entered after
// it takes the security's rescaled price.
TEST_F(SplitSave, TheCurrentPriceMovesWithTheUnits)
{
    const struct {
        const char *name, *held, *now;
        double qty, price;
        double newQty, newPrice, value;
    } cases[] = {
        // 1,000 @ 6.00 worth 6,000.00; 2 for 1: 2,000 @ 6.00 / 2 = 3.00, 2,000 x 3.00 = 6,000.00.
        {"2 for 1", "2", "1", 1000, 6, 2000, 3, 6000},
        // 1,000 @ 0.50 worth 500.00; 1 for 10: 100 @ 0.50 x 10 = 5.00, 100 x 5.00 = 500.00.
        {"1 for 10", "1", "10", 1000, 0.5, 100, 5, 500},
        // 900 @ 4.20 worth 3,780.00; 3 for 2: 1,350 @ 4.20 x 2 / 3 = 2.80, 1,350 x 2.80 = 3,780.00.
        {"3 for 2", "3", "2", 900, 4.2, 1350, 2.8, 3780},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lots of the case before are open lots of the same security, and the next split
        // would rescale them too.
        exec("DELETE FROM tblBuy");
        const std::int32_t lot = AddLot({.qty = c.qty, .price = 5});
        // The returned lots must not be empty, or the split would have no current price to
        // rescale.
        ASSERT_FALSE(current_price::Set(db(), lot, c.price).lots.empty());
        ASSERT_TRUE(closing::SaveSplit(Entry(lot, c.held, c.now), Decimals));
        EXPECT_DOUBLE_EQ(Num(Buy(lot, "Opening_Qty")), c.newQty);
        EXPECT_DOUBLE_EQ(Num(Buy(lot, "tempPrice")), c.newPrice);
        EXPECT_DOUBLE_EQ(Num(Buy(lot, "tempValue")), c.value);
        // This lot is entered after the split and never rescaled itself, so its price can only be
        // right if it takes the one already converted.
        const std::int32_t later = AddLot({.qty = 10, .price = 5});
        current_price::Take(db(), later);
        EXPECT_DOUBLE_EQ(Num(Buy(later, "tempPrice")), c.newPrice);
        EXPECT_DOUBLE_EQ(Num(Buy(later, "tempValue")), 10 * c.newPrice);
    }
}

TEST_F(SplitSave, OneForTenRoundsEachLotHalvesToEven)
{
    // Divided by 10 these give 100.5, 101.5 and 0.4. The halves go to the even neighbour, 100 and
    // 102, and the smallest lot rounds away to 0.
    const std::int32_t a = AddLot({.qty = 1005, .price = 1});
    const std::int32_t b = AddLot({.qty = 1015, .price = 1});
    const std::int32_t c = AddLot({.qty = 4, .price = 1});
    // The total of the three lots, 202.4, rounds to 202, which here equals the sum of the
    // separately rounded lots, 100 + 102 + 0.
    EXPECT_EQ(closing::SplitTotal(2024, 1, 10), 202);
    ASSERT_TRUE(closing::SaveSplit(Entry(a, "1", "10"), Decimals));
    EXPECT_DOUBLE_EQ(Num(Buy(a, "Opening_Qty")), 100);
    EXPECT_DOUBLE_EQ(Num(Buy(b, "Opening_Qty")), 102);
    EXPECT_DOUBLE_EQ(Num(Buy(a, "TotalCost")), 1005);
    // The price is worked out from the rounded quantity: 1,005 / 100 = 10.05.
    EXPECT_DOUBLE_EQ(Num(Buy(a, "Opening_Price")), 10.05);
    EXPECT_DOUBLE_EQ(Num(Buy(c, "Opening_Qty")), 0);
    // With 0 units a division of cost by quantity is impossible, so the old price stays.
    EXPECT_DOUBLE_EQ(Num(Buy(c, "Opening_Price")), 1); // nothing left to carry the cost
    // No price was ever fetched: no lot gets a value, not even its cost.
    for (const std::int32_t lot : {a, b, c})
        EXPECT_DOUBLE_EQ(Num(Buy(lot, "tempValue")), 0) << lot;
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog WHERE Transaction_Type_ID = 11")),
              "Reverse Split Big Holdings BHP (1 for 10)");
}

TEST_F(SplitSave, RefusalsAndTotals)
{
    const std::int32_t a = AddLot({.qty = 100});
    EXPECT_EQ(closing::CheckSplit(Entry(a, "", "1")), "Please enter the figures to calculate the split.");
    EXPECT_EQ(closing::CheckSplit(Entry(a, "2", "0")), "Please enter the figures to calculate the split.");
    exec("UPDATE tblBuy SET TradeOpen = False");
    // The row still exists, but only an open position makes the security count as found.
    EXPECT_FALSE(closing::ReadSplitSecurity(db(), a).found);
    EXPECT_EQ(closing::CheckSplit(Entry(a, "2", "1")), "There are no open positions of this security to adjust.");
    EXPECT_EQ(closing::SplitTotal(5, 1, 2), 2); // 2.5 to the even neighbour
    EXPECT_EQ(closing::SplitTotal(7, 1, 2), 4); // 3.5
    // The sign of a figure is dropped, giving 100 x 2 / 1 = 200, and a divisor of 0 gives 0.
    EXPECT_EQ(closing::SplitTotal(100, -2, 1), 200);
    EXPECT_EQ(closing::SplitTotal(100, 2, 0), 0);
}

TEST_F(SplitSave, EqualNumbersStillWriteTheirRowsAndLines)
{
    const std::int32_t a = AddLot({.qty = 100});
    // Counted after the lot is added, so the difference is the split's line alone.
    const long lines = count("tblLog");
    ASSERT_TRUE(closing::SaveSplit(Entry(a, "3", "3"), Decimals));
    EXPECT_DOUBLE_EQ(Num(Buy(a, "Opening_Qty")), 100);
    EXPECT_EQ(count("tblSplit"), 1);
    EXPECT_EQ(count("tblLog"), lines + 1);
    // Only a first figure larger than the second is called a Split; equal figures fall on the
    // Reverse Split side.
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog WHERE Transaction_Type_ID = 11")),
              "Reverse Split Big Holdings BHP (3 for 3)");
}

} // namespace
