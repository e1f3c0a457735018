// Security codes looked up and added on demand, and lots split on a partial close, on a real portfolio.
#include "Portfolio.h"

#include "common/Globals.h"
#include "common/capplog.h"
#include "common/modFunctions.h"
#include "db/Recordset.h"

using zv::Variant;

namespace {

// Checks splitting a lot in two and finding or adding a security code, by running the real
// functions against a database and reading the rows back with SQL. Set-up leaves an account
// holding a deposit; addLot then stores a lot with its ledger line, SplitTrade divides both, and
// buy, line and num fetch the results for comparison. One test loops through the hand-worked
// amounts in kSplits. The later tests cover refused quantities, failures with and without an open
// transaction, and the question asked when a code's multiplier changes.
class TradeLots : public zvtest::PortfolioTest {
protected:
    // The base set-up runs first because the insert needs its database. The deposit is itself a
    // tblLog row, so one lot on top of it makes two, the count later tests expect.
    void SetUp() override
    {
        PortfolioTest::SetUp();
        exec(QStringLiteral("INSERT INTO tblAccount (Account_ID, Account_Type_ID, Accountname) VALUES (3, 1, 'Main')"));
        // Money in the account before the lot, so balances have something to follow.
        AddTransLog(5000, 0, QStringLiteral("Deposit"), 1, 0, false, QStringLiteral("2024/1/2"), 0, 1, 3, 0, 0, 0);
    }

    // The defaults give a cost of 250 and fees of 10.50, so the opening debit is 260.50. Leverage
    // is a percentage and 0 means none; shares of 0 means no multiplier.
    struct Lot {
        double qty = 100, price = 2.5, brokerage = 10, och = 0.5, stamp = 0, lvg = 0, shares = 0;
        bool isShort = false;
    };

    // A lot as trade entry stores it, with its opening ledger line (fees and stamp duty included).
    long addLot(const Lot &l)
    {
        // Without a multiplier the factor is 1, not 0, which would wipe out the cost. Ten options
        // at 0.25 over 100 shares cost 250.
        const double total = l.qty * l.price * (l.shares > 0 ? l.shares : 1);
        // The fixed amounts are relied on further down: 9 and 1 make up the default brokerage of
        // 10, and 2.75 is the price behind the expected tempValue. A lot given another brokerage
        // would no longer match its two components.
        exec(
            QStringLiteral("INSERT INTO tblBuy (Code_ID, BuyDate, Opening_Qty, Opening_Price, BrokerageIn, OCHFees, "
                           "GST, StampDutyIn, LVG, SharesinOption, Long, Short, TotalCost, Account_ID, TradeOpen, "
                           "tempPrice, Margin, Brokerage_Ex_In, Brokerage_GST_In, intStopLoss, Target, StoplossUpdate) "
                           "VALUES (4, '2024-02-01', ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, 3, -1, 2.75, 12, 9, 1, 2.1, 3.4, "
                           "2.2)"),
            {l.qty, l.price, l.brokerage, l.och, l.stamp, l.lvg, l.shares, !l.isShort, l.isShort, total});
        // Takes the highest Buy_ID as the new lot's, which holds as long as ids rise with each
        // insert.
        const long id = zv::CLng(scalar(QStringLiteral("SELECT Buy_ID FROM tblBuy ORDER BY Buy_ID DESC")));
        // With leverage only that percentage of the cost reaches the ledger: 250 at 50% is 125,
        // and with fees the debit is 135.50. TotalCost still stores the full 250.
        const double base = l.lvg > 0 ? total * l.lvg / 100 : total;
        const double fees = l.brokerage + l.och + l.stamp;
        // Only an unleveraged short brings money in, and fees reduce it: 250 less 10.50 is a
        // credit of 239.50. A leveraged short is debited just like a leveraged long.
        const bool credit = l.isShort && !(l.lvg > 0);
        AddTransLog(credit ? base - fees : 0, credit ? 0 : base + fees, QStringLiteral("Bought"), 0, id, true,
                    QStringLiteral("2024/2/1"), 0, 8, 3, 0, 0, 0);
        return id;
    }

    // A column name cannot be a bound parameter, so it is pasted into the SQL text while the id is
    // bound. Pass only literal column names.
    Variant buy(long id, const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM tblBuy WHERE Buy_ID = ?").arg(QLatin1String(column)),
                      {Variant(id)});
    }
    // Finds the ledger line through the lot id stored in Trade_IDOpen, and so counts on one
    // opening line per lot, before and after a split.
    Variant line(long lot, const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM tblLog WHERE Trade_IDOpen = ?").arg(QLatin1String(column)),
                      {Variant(lot)});
    }
    double num(const Variant &v) { return zv::CDbl(FieldValue(v)); }
};

// The table fills this by position, so a field added or moved here must be moved in each row too.
// Fields up to split are inputs, the others expected results. "Source" is the original row, which
// keeps the split quantity; "rest" is the new row with the remainder.
struct SplitCase {
    const char *name;
    double qty, price, lvg, shares, stamp;
    bool isShort;
    double split;
    // Costs leave out fees and ignore leverage: 40 of 100 at 2.50 is 100, and the other 60 is 150.
    double sourceCost, restQty, restCost;
    // The source's share of the brokerage (10) and the clearing fee (0.5): by quantity, to the cent.
    double keptBrokerage, keptClearing;
    // Ledger amounts do include fees. The long remainder is debited 150 + 6.30 = 156.30, the short
    // one credited 150 - 6.30 = 143.70, and at 50% leverage the debit is 75 + 6.30 = 81.30.
    double restCredit, restDebit, sourceCredit, sourceDebit;
    const char *restText;
};

// Fees of 10.50 shared 40 : 60 are 4.20 and 6.30; 4 : 6.5 of 10.5 units gives 3.81 + 0.19 = 4.00.
const SplitCase kSplits[] = {
    {"long", 100, 2.5, 0, 0, 0, false, 40, 100, 60, 150, 4, 0.2, 0, 156.3, 0, 104.2,
     "Split Trade: Opened 60 BHP @ $2.50"},
    {"leveraged long", 100, 2.5, 50, 0, 0, false, 40, 100, 60, 150, 4, 0.2, 0, 81.3, 0, 54.2,
     "Split Trade: Opened 60 BHP @ $2.50 with 50% leverage"},
    {"short", 100, 2.5, 0, 0, 0, true, 40, 100, 60, 150, 4, 0.2, 143.7, 0, 95.8, 0,
     "Split Trade: Opened 60 BHP @ $2.50"},
    {"leveraged short", 100, 2.5, 50, 0, 0, true, 40, 100, 60, 150, 4, 0.2, 0, 81.3, 0, 54.2,
     "Split Trade: Opened 60 BHP @ $2.50 with 50% leverage"},
    {"option", 10, 0.25, 0, 100, 0, false, 4, 100, 6, 150, 4, 0.2, 0, 156.3, 0, 104.2,
     "Split Trade: Opened 6 BHP @ $0.25"},
    {"fractional lot", 10.5, 10, 0, 0, 0, false, 4, 40, 6.5, 65, 3.81, 0.19, 0, 71.5, 0, 44,
     "Split Trade: Opened 6.5 BHP @ $10.00"},
    // Stamp duty of 5: 2 and 3.
    {"stamp duty", 100, 2.5, 0, 0, 5, false, 40, 100, 60, 150, 4, 0.2, 0, 159.3, 0, 106.2,
     "Split Trade: Opened 60 BHP @ $2.50"},
    // 5,620 @ 4.0724 cost 22,886.888 and its line 22,897.39 (with the 10.50 of fees); 2,000 of it
    // cost 8,144.80 and take 3.56 + 0.18 of the fees: 8,148.54. The rest costs what is left,
    // 14,742.088, and its line is what is left of the lot's, 14,748.85, never a tenth of a cent. The
    // price is told with the places it has.
    {"part to the cent", 5620, 4.0724, 0, 0, 0, false, 2000, 8144.8, 3620, 14742.088, 3.56, 0.18, 0, 14748.85, 0,
     8148.54, "Split Trade: Opened 3620 BHP @ $4.0724"},
};

} // namespace

// The cases share one database, so lots and ledger lines pile up from one to the next. Row counts
// are therefore compared with a starting count, and the closing balance check covers the earlier
// cases' lines as well.
TEST_F(TradeLots, SplitKeepsUnitsAndCostsAndBalancesTheLedger)
{
    for (const SplitCase &c : kSplits) {
        SCOPED_TRACE(c.name);
        Lot l;
        l.qty = c.qty, l.price = c.price, l.lvg = c.lvg, l.shares = c.shares, l.stamp = c.stamp, l.isShort = c.isShort;
        const long lot = addLot(l);
        // Read before the split, which rewrites this very line; afterwards the original amounts
        // can no longer be fetched.
        const double openCredit = num(line(lot, "Credit")), openDebit = num(line(lot, "Debit"));
        const long lines = count(QStringLiteral("tblLog"));

        ASSERT_TRUE(SplitTrade(lot, c.split, QStringLiteral("BHP")));
        // The new row points back at its source through Split_ID. Each lot is split once in this
        // loop, so the query matches a single row.
        const long rest =
            zv::CLng(scalar(QStringLiteral("SELECT Buy_ID FROM tblBuy WHERE Split_ID = ?"), {Variant(lot)}));

        EXPECT_DOUBLE_EQ(num(buy(lot, "Opening_Qty")), c.split);
        EXPECT_DOUBLE_EQ(num(buy(lot, "TotalCost")), c.sourceCost);
        EXPECT_DOUBLE_EQ(num(buy(lot, "BrokerageIn")), c.keptBrokerage);
        EXPECT_DOUBLE_EQ(num(buy(lot, "OCHFees")), c.keptClearing);
        EXPECT_DOUBLE_EQ(num(buy(rest, "Opening_Qty")), c.restQty);
        EXPECT_DOUBLE_EQ(num(buy(rest, "TotalCost")), c.restCost);
        EXPECT_DOUBLE_EQ(num(buy(rest, "Opening_Qty")) + num(buy(lot, "Opening_Qty")), c.qty);
        // Each entry cost is shared: the two parts hold the lot's amount to the cent, the brokerage
        // still its tax and the rest.
        const struct {
            const char *column;
            // These totals repeat what addLot and the Lot defaults store, so a change there must
            // be made here too.
            double whole;
        } costs[] = {{"BrokerageIn", 10},    {"OCHFees", 0.5},        {"GST", 1},
                     {"Brokerage_Ex_In", 9}, {"Brokerage_GST_In", 1}, {"StampDutyIn", c.stamp}};
        for (const auto &cost : costs)
            EXPECT_NEAR(num(buy(lot, cost.column)) + num(buy(rest, cost.column)), cost.whole, 1e-9) << cost.column;
        // The components must add up within each part, not just across the two. Where the source
        // keeps 3.56 of the brokerage, its amount before tax and its tax must also total 3.56.
        for (long id : {lot, rest})
            EXPECT_NEAR(num(buy(id, "Brokerage_Ex_In")) + num(buy(id, "Brokerage_GST_In")), num(buy(id, "BrokerageIn")),
                        1e-9);
        // Columns that addLot leaves empty must be null in the new row as well, not zero.
        for (const char *unset : {"ProfitLoss", "SoldDate", "OCH_Ex_In", "Finance_Total"})
            EXPECT_TRUE(buy(rest, unset).IsNull()) << unset;
        // Both rows are read after the split, so this proves that they agree with each other, not
        // that the source kept its earlier values.
        for (const char *copied : {"Code_ID", "BuyDate", "Opening_Price", "LVG", "Short", "Margin", "tempPrice",
                                   "Account_ID", "intStopLoss", "Target", "StoplossUpdate"})
            EXPECT_EQ(zv::CStr(Nullfield(buy(rest, copied))), zv::CStr(Nullfield(buy(lot, copied)))) << copied;
        EXPECT_TRUE(zv::CBool(buy(rest, "TradeOpen")));
        EXPECT_EQ(zv::CLng(buy(rest, "Global_ID")), 1);
        // The current value is worked out for the remainder alone: 60 at 2.75 is 165, and 6
        // options over 100 shares are 1,650.
        EXPECT_DOUBLE_EQ(num(buy(rest, "tempValue")), 2.75 * c.restQty * (c.shares > 0 ? c.shares : 1));

        // One line more, not two: the remainder gets a new line while the source's is rewritten.
        EXPECT_EQ(count(QStringLiteral("tblLog")), lines + 1);
        EXPECT_DOUBLE_EQ(num(line(rest, "Credit")), c.restCredit);
        EXPECT_DOUBLE_EQ(num(line(rest, "Debit")), c.restDebit);
        EXPECT_DOUBLE_EQ(num(line(lot, "Credit")), c.sourceCredit);
        EXPECT_DOUBLE_EQ(num(line(lot, "Debit")), c.sourceDebit);
        // The two lines together are the lot's original opening line.
        EXPECT_NEAR(num(line(rest, "Credit")) + num(line(lot, "Credit")), openCredit, 1e-9);
        EXPECT_NEAR(num(line(rest, "Debit")) + num(line(lot, "Debit")), openDebit, 1e-9);
        EXPECT_EQ(zv::CStr(line(rest, "Description")), QString::fromLatin1(c.restText));
        // The quantity is formatted without trailing zeros, as 40 and not 40.00. Only the start of
        // the text is compared.
        EXPECT_TRUE(
            zv::CStr(line(lot, "Description")).startsWith(QStringLiteral("Split Trade: Opened %1 BHP").arg(c.split)));
        // The remainder's line carries the lot's opening date, not the day of the split.
        EXPECT_EQ(zv::Format(line(rest, "Log_date"), QStringLiteral("yyyy/mm/dd")), QStringLiteral("2024/02/01"));
        EXPECT_EQ(zv::CLng(line(rest, "Transaction_Type_ID")), 8);

        // Balances rebuilt: the account's last balance is every line's sum.
        const double sum = num(scalar(QStringLiteral("SELECT Sum(Credit) FROM tblLog WHERE Account_ID = 3"))) -
                           num(scalar(QStringLiteral("SELECT Sum(Debit) FROM tblLog WHERE Account_ID = 3")));
        // The lots' lines all share one date, so log_ID decides which is last. After the first
        // case the balance is 5000 - 260.50 = 4739.50, the same as before the split.
        const double last = num(scalar(QStringLiteral("SELECT Balance FROM tblLog WHERE Account_ID = 3 "
                                                      "ORDER BY Log_date DESC, log_ID DESC")));
        EXPECT_NEAR(last, sum, 1e-9);
    }
}

TEST_F(TradeLots, SplitRewritesTheOpeningLineInPlaceAndClearsItsMark)
{
    const long lot = addLot(Lot());
    const long lineId = zv::CLng(line(lot, "log_ID"));
    // Sets the mark first, so that finding it false afterwards shows the split cleared it.
    exec(QStringLiteral("UPDATE tblLog SET reconcile = -1 WHERE Trade_IDOpen = ?"), {Variant(lot)});
    ASSERT_TRUE(SplitTrade(lot, 40, QStringLiteral("BHP")));
    EXPECT_EQ(zv::CLng(line(lot, "log_ID")), lineId);
    EXPECT_FALSE(zv::CBool(line(lot, "reconcile")));
    // The remainder can be split again; its remainder points at it.
    const long rest = zv::CLng(scalar(QStringLiteral("SELECT Buy_ID FROM tblBuy WHERE Split_ID = ?"), {Variant(lot)}));
    // Splitting 10 off the remaining 60 leaves a third lot of 50, linked to the second lot and not
    // to the first.
    ASSERT_TRUE(SplitTrade(rest, 10, QStringLiteral("BHP")));
    EXPECT_EQ(count(QStringLiteral("tblBuy WHERE Split_ID = %1").arg(rest)), 1);
}

TEST_F(TradeLots, SplitRefusesAQuantityOutsideTheLot)
{
    const long lot = addLot(Lot());
    // Both ends are excluded: 0 would leave the source empty, and 100 would leave nothing for the
    // remainder.
    for (double q : {0.0, -5.0, 100.0, 150.0}) {
        SCOPED_TRACE(q);
        // The answer is queued before the call, because a refusal outside a transaction shows a
        // message.
        ui->Reply(zv::ui::result::OK);
        EXPECT_FALSE(SplitTrade(lot, q, QStringLiteral("BHP")));
        EXPECT_TRUE(ui->Last().text.contains(QStringLiteral("more than 0 and less than the trade's quantity of 100")));
    }
    EXPECT_EQ(count(QStringLiteral("tblBuy")), 1);
    EXPECT_DOUBLE_EQ(num(buy(lot, "Opening_Qty")), 100);
    // The deposit and the lot's opening line, with nothing added by the refusals.
    EXPECT_EQ(count(QStringLiteral("tblLog")), 2);
}

TEST_F(TradeLots, SplitOfAMissingLotChangesNothingAndIsLogged)
{
    addLot(Lot());
    // With no transaction open, the failure comes back as false plus a log entry instead of an
    // exception.
    EXPECT_FALSE(SplitTrade(999, 4, QStringLiteral("BHP")));
    EXPECT_EQ(count(QStringLiteral("tblBuy")), 1);
    EXPECT_EQ(count(QStringLiteral("tblLog")), 2);
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains(QStringLiteral("MODFUNCTIONS  SPLITTRADE")));
    EXPECT_EQ(AppLog->LastErrNumber(), 3021);
}

// Inside a caller's transaction the same two failures throw, with no message or log entry, so that
// the caller can decide what to do with its own work.
TEST_F(TradeLots, SplitInsideTheCallersTransactionRaisesForTheCaller)
{
    const long lot = addLot(Lot());
    {
        zv::db::Transaction caller(db());
        EXPECT_THROW(SplitTrade(lot, 100, QStringLiteral("BHP")), zv::Error);
        EXPECT_THROW(SplitTrade(999, 1, QStringLiteral("BHP")), zv::Error);
        // A valid split still works after the two throws, so they leave the caller's transaction
        // usable.
        ASSERT_TRUE(SplitTrade(lot, 40, QStringLiteral("BHP")));
        EXPECT_EQ(count(QStringLiteral("tblBuy")), 2);
    }
    EXPECT_EQ(count(QStringLiteral("tblBuy")), 1); // the caller rolled back
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
    EXPECT_TRUE(ui->Requests().empty());
}

TEST_F(TradeLots, NewCodeIsAddedUpperCaseWithThePortfolioDefaults)
{
    // Set before the call, since AddCheckCode takes the exchange and update values from these
    // globals when it adds a row.
    Default_Exchange = 7;
    Default_update = 1;
    const std::int32_t id = AddCheckCode(QStringLiteral("bhp"), 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(zv::CStr(scalar(QStringLiteral("SELECT Code FROM tblCodes WHERE Code_ID = ?"), {Variant(id)})), "BHP");
    EXPECT_EQ(zv::CLng(scalar(QStringLiteral("SELECT exchange_ID FROM tblCodes"))), 7);
    EXPECT_EQ(zv::CLng(scalar(QStringLiteral("SELECT Update_Via FROM tblCodes"))), 1);
    // Lookup ignores case: either spelling finds the stored upper-case row instead of adding a
    // second one.
    EXPECT_EQ(AddCheckCode(QStringLiteral("BHP"), 0), id);
    EXPECT_EQ(AddCheckCode(QStringLiteral("Bhp"), 0), id);
    EXPECT_EQ(count(QStringLiteral("tblCodes")), 1);
    EXPECT_TRUE(ui->Requests().empty());
}

TEST_F(TradeLots, EmptyOrOverlongCodeGivesZero)
{
    // An empty code is an ordinary 0 with no log entry, while the eleven-character one below also
    // gives 0 but is logged as an error.
    EXPECT_EQ(AddCheckCode(QString(), 100), 0);
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
    EXPECT_EQ(AddCheckCode(QStringLiteral("ABCDEFGHIJK"), 100), 0);
    EXPECT_EQ(count(QStringLiteral("tblCodes")), 0);
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains(QStringLiteral("MODFUNCTIONS  ADDCHECKCODE")));
}

TEST_F(TradeLots, ChangedMultiplierIsAskedAboutOnceAndStoredOnYes)
{
    const std::int32_t id = AddCheckCode(QStringLiteral("BHP"), 100);
    ASSERT_GT(id, 0);
    EXPECT_EQ(AddCheckCode(QStringLiteral("BHP"), 100), id); // the same multiplier: no question
    EXPECT_TRUE(ui->Requests().empty());

    ui->Reply(zv::ui::result::No);
    // Answering No still returns the code's id; only the stored multiplier stays at 100.
    EXPECT_EQ(AddCheckCode(QStringLiteral("BHP"), 1000), id);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Last().text, QStringLiteral("The contract multiplier has changed for this security code.\r\n\r\n"
                                              "Do you wish to update the details on file for future trades?"));
    EXPECT_EQ(ui->Last().buttons, 4);
    EXPECT_EQ(ui->Last().icon, 5);
    EXPECT_EQ(MessageText, ui->Last().text);
    EXPECT_EQ(zv::CLng(scalar(QStringLiteral("SELECT contract_size FROM tblCodes"))), 100);

    ui->Reply(zv::ui::result::Yes);
    EXPECT_EQ(AddCheckCode(QStringLiteral("BHP"), 1000), id); // asked again after No
    EXPECT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(zv::CLng(scalar(QStringLiteral("SELECT contract_size FROM tblCodes"))), 1000);
    // 1000 now matches the stored value, and 0 means no multiplier is offered, so neither call
    // asks and the message count stays at two.
    EXPECT_EQ(AddCheckCode(QStringLiteral("BHP"), 1000), id);
    EXPECT_EQ(AddCheckCode(QStringLiteral("BHP"), 0), id);
    EXPECT_EQ(ui->Messages().size(), 2u);

    // An empty stored multiplier differs from any offered one.
    exec(QStringLiteral("UPDATE tblCodes SET contract_size = NULL"));
    ui->Reply(zv::ui::result::Yes);
    EXPECT_EQ(AddCheckCode(QStringLiteral("BHP"), 10), id);
    EXPECT_EQ(zv::CLng(scalar(QStringLiteral("SELECT contract_size FROM tblCodes"))), 10);
}
