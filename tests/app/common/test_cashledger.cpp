// The cash ledger on a real portfolio: rows found again by their link, provisional balances, and the
// rebuild of every account's running balance.
#include "Portfolio.h"
#include "PortfolioGen.h"

#include "cash/BankEntry.h"
#include "common/CurrentPrice.h"
#include "common/Globals.h"
#include "common/capplog.h"
#include "common/modFunctions.h"
#include "db/Recordset.h"

#include <map>
#include <optional>
#include <set>
#include <tuple>

using zv::Currency;
using zv::Variant;

namespace {

// One ledger line as the tests read it back. A balance of -99999 stands for Null, so that a Null
// balance can be told from a stored 0.
struct Row {
    long id;
    double credit, debit, balance;
    QString date;
};

// The fixture for the ledger tests: three accounts in an otherwise unbooked portfolio. The helpers
// write through AddTransLog and read through plain SQL, so a test sees what was stored and not
// what the ledger code reports.
class CashLedger : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        // 40000 does not fit a signed 16-bit integer, whose highest value is 32767, so work on
        // this account fails if its number is narrowed on the way.
        for (int id : {1, 2, 40000})
            exec(QStringLiteral("INSERT INTO tblAccount (Account_ID, Account_Type_ID, Accountname) VALUES (?, 1, ?)"),
                 {id, QStringLiteral("Account %1").arg(id)});
    }

    // An opening line of lot `lot`: type 8 found by Trade_IDOpen.
    bool open(long lot, double debit, const QString &date, std::int32_t account = 1)
    {
        // The flag `true` together with the open link `lot` lets a second call with the same lot
        // find its row again. The close link stays 0, which keeps this row apart from the one that
        // closes the lot.
        return AddTransLog(0, debit, QStringLiteral("Bought lot %1").arg(lot), 0, lot, true, date, 0, 8, account, 0, 0,
                           0);
    }
    // Books a line tied to a bank entry. The caller picks the type, and a second call with the
    // same positive bankId rewrites the row, even under another bank type.
    bool bank(long bankId, int type, double credit, double debit, const QString &date, std::int32_t account = 1)
    {
        return AddTransLog(credit, debit, QStringLiteral("Bank"), bankId, 0, false, date, 0, type, account, 0, 0, 0);
    }

    // Reads one account's lines in running-balance order: by date, and by log_ID within a date.
    // The expected lists in the tests rely on this order.
    std::vector<Row> rows(std::int32_t account)
    {
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("SELECT log_ID, Credit, Debit, Balance, Log_date FROM tblLog WHERE Account_ID = ? "
                               "ORDER BY Log_date, log_ID"),
                db(), {Variant(account)});
        std::vector<Row> out;
        // Credit and Debit pass through FieldValue because a test stores Null in them and reads
        // the rows back here. Balance is tested for Null by itself and gets the -99999 marker.
        for (; !rs.Eof(); rs.MoveNext())
            out.push_back({zv::CLng(rs("log_ID")), zv::CDbl(FieldValue(rs("Credit"))),
                           zv::CDbl(FieldValue(rs("Debit"))), rs("Balance").IsNull() ? -99999 : zv::CDbl(rs("Balance")),
                           zv::Format(rs("Log_date"), QStringLiteral("yyyy/mm/dd"))});
        return out;
    }
    // Just the running balances, in the order of rows(), so that a test can compare a whole
    // account with one list.
    std::vector<double> balances(std::int32_t account)
    {
        std::vector<double> out;
        for (const Row &r : rows(account))
            out.push_back(r.balance);
        return out;
    }
};

} // namespace

TEST_F(CashLedger, FirstRowOfAnAccountStartsFromZeroAndLaterRowsAddOn)
{
    // No rebuild is called here, so the balances come from AddTransLog itself: 0 + 1,000 = 1,000
    // for the first row, then 1,000 - 250.50 = 749.50.
    EXPECT_TRUE(bank(1, 1, 1000, 0, QStringLiteral("2024/1/5")));
    EXPECT_TRUE(open(7, 250.5, QStringLiteral("2024/1/6")));
    EXPECT_EQ(balances(1), (std::vector<double>{1000, 749.5}));
    // The query text kept in SqlText shows a placeholder, so the account number is passed as a
    // parameter and not written into the statement.
    EXPECT_TRUE(SqlText.contains(QStringLiteral("tblLog.Account_ID) = ?")));
}

// Every amount the ledger takes is whole cents, halves to even, so every balance is too: a part of a lot
// costing 15,924.511 is a line of 15,924.51, not one that leaves every later balance with a tenth of a cent.
TEST_F(CashLedger, AmountsAreWrittenInWholeCents)
{
    // The ties show the rounding to even: 0.005 is half a cent and goes to 0, 0.015 is one and a
    // half cents and goes to 2, and 2.125 is 212.5 cents and goes to 212. 0.0051 lies just above
    // the half and goes up to one cent.
    const struct {
        double amount, written;
    } cases[] = {
        {15924.511, 15924.51}, {0.0051, 0.01}, {0.005, 0}, {0.015, 0.02}, {2.125, 2.12}, {100, 100},
    };
    bank(1, 1, 1000000, 0, QStringLiteral("2024/1/5"));
    double balance = 1000000;
    long lot = 10;
    // A fresh lot number for every case, starting at 11, keeps a booking from rewriting the row of
    // the case before it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        ASSERT_TRUE(open(++lot, c.amount, QStringLiteral("2024/1/6")));
        // Both sides are compared as Currency, so a stray tenth of a cent in the Debit column
        // would not be hidden by a floating-point tolerance.
        EXPECT_EQ(zv::CCur(scalar(QStringLiteral("SELECT Debit FROM tblLog WHERE Trade_IDOpen = ?"), {Variant(lot)})),
                  Currency::FromDouble(c.written));
        // The expected balance falls by the written amount and not by the one passed in, because
        // the ledger adds up what it stored.
        balance -= c.written;
    }
    ASSERT_TRUE(ReSyncLog(1));
    // 1,000,000 - 15,924.51 - 0.01 - 0 - 0.02 - 2.12 - 100 = 983,973.34
    EXPECT_NEAR(balance, 983973.34, 1e-6);
    // All the lots share one date, so log_ID DESC is what puts the last booking first; its balance
    // contains every amount booked before it.
    EXPECT_EQ(zv::CCur(scalar(QStringLiteral("SELECT Balance FROM tblLog ORDER BY Log_date DESC, log_ID DESC"))),
              Currency::FromDouble(983973.34));
}

TEST_F(CashLedger, BackDatedBookingTakesItsPlaceByDateAfterTheRebuild)
{
    bank(1, 1, 1000, 0, QStringLiteral("2024/1/5"));
    open(7, 100, QStringLiteral("2024/1/20"));
    // At this point lot 7 has 900 as its balance. This booking is dated earlier but is entered
    // later, so the two orders disagree until the rebuild.
    open(8, 50, QStringLiteral("2024/1/10")); // between the two
    // Provisional: counted after the newest entry.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar(QStringLiteral("SELECT Balance FROM tblLog WHERE Trade_IDOpen = 8"))), 850);
    ASSERT_TRUE(ReSyncLog(1));
    // After the rebuild the line of 10 January stands second with 1,000 - 50 = 950, and the line
    // of 20 January goes from 900 to 950 - 100 = 850.
    const std::vector<Row> r = rows(1);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].date, QStringLiteral("2024/01/10"));
    EXPECT_EQ(balances(1), (std::vector<double>{1000, 950, 850}));
}

// Saving a transaction again must update its row and keep its log_ID. The reconcile mark set on
// all three rows shows which of them were written again.
TEST_F(CashLedger, SavingATransactionAgainRewritesItsOwnRow)
{
    bank(1, 1, 1000, 0, QStringLiteral("2024/1/5"));
    open(7, 100, QStringLiteral("2024/1/6"));
    bank(2, 2, 0, 10, QStringLiteral("2024/1/6"));
    const long openingId = zv::CLng(scalar(QStringLiteral("SELECT log_ID FROM tblLog WHERE Trade_IDOpen = 7")));
    // Every row starts out reconciled. A rewritten row loses the mark, so the count of 1 below
    // means that two rows were rewritten and the deposit was left as it was.
    exec(QStringLiteral("UPDATE tblLog SET reconcile = -1"));

    ASSERT_TRUE(open(7, 300, QStringLiteral("2024/1/6"))); // a new cost
    // The type goes from 2 to 5 while the Bank_ID stays 2. The row is still found, so the search
    // goes by the entry and not by the exact type.
    ASSERT_TRUE(bank(2, 5, 0, 20, QStringLiteral("2024/1/6"))); // another bank type, same entry
    // The text in the second argument has no bearing on the result; the balances below are the
    // plain ones.
    ASSERT_TRUE(ReSyncLog(1, QStringLiteral("anything")));

    EXPECT_EQ(count(QStringLiteral("tblLog")), 3);
    EXPECT_EQ(zv::CLng(scalar(QStringLiteral("SELECT log_ID FROM tblLog WHERE Trade_IDOpen = 7"))), openingId);
    EXPECT_EQ(zv::CLng(scalar(QStringLiteral("SELECT Transaction_Type_ID FROM tblLog WHERE Bank_ID = 2"))), 5);
    EXPECT_EQ(count(QStringLiteral("tblLog WHERE reconcile = -1")), 1); // the untouched one
    // 1,000 - 300 = 700 for the new cost of lot 7, then 700 - 20 = 680 for the changed bank entry.
    EXPECT_EQ(balances(1), (std::vector<double>{1000, 700, 680}));
}

// Opening and closing share type 8 and the lot number, and differ only in the link column that
// holds the lot. The closing must not overwrite the opening's row.
TEST_F(CashLedger, OpeningAndClosingOfOneLotAreTwoRows)
{
    open(7, 100, QStringLiteral("2024/1/6"));
    // The open link is 0 here and the close link is 7, so the search has to go by Trade_IDCLose.
    // The second sale then finds this row and replaces its credit of 120 with 125.
    AddTransLog(120, 0, QStringLiteral("Sold"), 0, 0, true, QStringLiteral("2024/2/1"), 7, 8, 1, 0, 0, 0);
    AddTransLog(125, 0, QStringLiteral("Sold again"), 0, 0, true, QStringLiteral("2024/2/2"), 7, 8, 1, 0, 0, 0);
    EXPECT_EQ(count(QStringLiteral("tblLog")), 2);
    // The closing row keeps 0 in Trade_IDOpen. If it held 7 as well, a search for the opening of
    // lot 7 would match two rows.
    EXPECT_EQ(zv::CLng(scalar(QStringLiteral("SELECT Trade_IDOpen FROM tblLog WHERE Trade_IDCLose = 7"))), 0);
    EXPECT_EQ(zv::CDbl(scalar(QStringLiteral("SELECT Credit FROM tblLog WHERE Trade_IDCLose = 7"))), 125);
}

// A link of zero or less names no transaction. Many rows hold 0 in their unused link columns, so
// searching for 0 would overwrite a line that has nothing to do with the booking.
TEST_F(CashLedger, BookingWithoutAPositiveLinkAlwaysAddsARow)
{
    open(7, 100, QStringLiteral("2024/1/6")); // its Bank_ID, Dividend_ID ... are 0
    // The cases run through the types with their link missing or negative. Type 99 has a positive
    // Bank_ID and still adds a row, and so does type 8 without the byTrade flag. Type 10 comes
    // twice, since two equal bookings of it must give two rows.
    const struct {
        int type;
        std::int32_t bank, open, close, dividend, capital, split;
        bool byTrade;
    } cases[] = {
        {8, 0, 0, 0, 0, 0, 0, true},   {8, 0, -3, 0, 0, 0, 0, true},  {1, 0, 0, 0, 0, 0, 0, false},
        {4, -1, 0, 0, 0, 0, 0, false}, {9, 0, 0, 0, 0, 0, 0, false},  {11, 0, 0, 0, 0, 0, 0, false},
        {12, 0, 0, 0, 0, 0, 0, false}, {10, 0, 0, 0, 0, 0, 0, false}, {10, 0, 0, 0, 0, 0, 0, false},
        {99, 5, 0, 0, 0, 0, 0, false}, {8, 0, 0, 0, 0, 0, 0, false},
    };
    // Lot 7's opening is the one row already there, so the count must grow from 1 by exactly one
    // with each case.
    long expected = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(AddTransLog(0, 0, QStringLiteral("x"), c.bank, c.open, c.byTrade, QStringLiteral("2024/3/1"),
                                c.close, c.type, 0, c.dividend, c.capital, c.split));
        EXPECT_EQ(count(QStringLiteral("tblLog")), ++expected);
    }
    // The bookings above carry amounts of 0. Had one of them taken lot 7's row through a zero
    // link, this Debit would no longer be 100.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar(QStringLiteral("SELECT Debit FROM tblLog WHERE Trade_IDOpen = 7"))), 100);
}

// Seven bookings leave four rows: one for dividend 5, one each for splits 1 and 2, and one for
// capital entry 4.
TEST_F(CashLedger, LinkedTypesFindTheirRowByTheirOwnColumn)
{
    AddTransLog(10, 0, QStringLiteral("Dividend"), 0, 0, false, QStringLiteral("2024/3/1"), 0, 9, 1, 5, 0, 0);
    // Type 13 finds the row that type 9 wrote, because both are looked up by Dividend_ID. The row
    // takes on the new type, so turning a dividend into a reinvested one adds no second line.
    AddTransLog(12, 0, QStringLiteral("Reinvested"), 0, 0, false, QStringLiteral("2024/3/1"), 0, 13, 1, 5, 0, 0);
    AddTransLog(0, 0, QStringLiteral("Split a"), 0, 0, false, QStringLiteral("2024/3/1"), 0, 11, 1, 0, 0, 1);
    AddTransLog(0, 0, QStringLiteral("Split b"), 0, 0, false, QStringLiteral("2024/3/1"), 0, 11, 1, 0, 0, 2);
    // Splits 1 and 2 agree in type, date and account, so only the split link can lead this booking
    // back to the first of them.
    AddTransLog(0, 0, QStringLiteral("Split a again"), 0, 0, false, QStringLiteral("2024/3/1"), 0, 11, 1, 0, 0, 1);
    AddTransLog(3, 0, QStringLiteral("Capital"), 0, 0, false, QStringLiteral("2024/3/1"), 0, 12, 1, 0, 4, 0);
    AddTransLog(4, 0, QStringLiteral("Capital again"), 0, 0, false, QStringLiteral("2024/3/1"), 0, 12, 1, 0, 4, 0);
    EXPECT_EQ(count(QStringLiteral("tblLog")), 4);
    EXPECT_EQ(zv::CStr(scalar(QStringLiteral("SELECT Transaction_Type_ID FROM tblLog WHERE Dividend_ID = 5"))), "13");
    EXPECT_EQ(zv::CStr(scalar(QStringLiteral("SELECT Description FROM tblLog WHERE Code_Split_ID = 1"))),
              "Split a again");
}

TEST_F(CashLedger, AccountsAboveSixteenBitsAndLongDescriptionsAreKept)
{
    // A text of 150 characters is longer than what the ledger keeps. The booking must succeed with
    // the first 100 characters and not fail because of the length.
    const QString text(150, QLatin1Char('d'));
    ASSERT_TRUE(AddTransLog(5, 0, text, 3, 0, false, QStringLiteral("2024/3/1"), 0, 1, 40000, 0, 0, 0));
    ASSERT_TRUE(ReSyncLog(40000));
    EXPECT_EQ(zv::CStr(scalar(QStringLiteral("SELECT Description FROM tblLog WHERE Account_ID = 40000"))),
              text.left(100));
    EXPECT_EQ(balances(40000), std::vector<double>{5});
}

TEST_F(CashLedger, NullAmountsCountAsZero)
{
    bank(1, 1, 1000, 0, QStringLiteral("2024/1/5"));
    // The newest balance is now Null. The provisional balance of the next booking starts from 0
    // instead, giving 0 - 100 = -100, and the earlier Null stays as it is until the rebuild.
    exec(QStringLiteral("UPDATE tblLog SET Balance = NULL"));
    ASSERT_TRUE(bank(2, 2, 0, 100, QStringLiteral("2024/1/6")));
    EXPECT_EQ(balances(1), (std::vector<double>{-99999 /* Null */, -100}));
    // These two rows are inserted by SQL so that a Null can stand in an amount column, one in
    // Credit and one in Debit.
    exec(QStringLiteral("INSERT INTO tblLog (Account_ID, Log_date, Credit, Debit) VALUES (1, '2024-01-07', NULL, 5)"));
    exec(QStringLiteral("INSERT INTO tblLog (Account_ID, Log_date, Credit, Debit) VALUES (1, '2024-01-08', 7, NULL)"));
    ASSERT_TRUE(ReSyncLog(1));
    // With each Null taken as 0, the rebuild gives 1,000, then 1,000 - 100 = 900, 900 - 5 = 895
    // and 895 + 7 = 902.
    EXPECT_EQ(balances(1), (std::vector<double>{1000, 900, 895, 902}));
}

// The lots are booked out of date order, with two of them on one day, so both parts of the
// ordering matter: the date first, then log_ID.
TEST_F(CashLedger, RebuildOrdersByDateThenEntryAndLeavesRowsWithoutAnAccountAlone)
{
    open(1, 10, QStringLiteral("2024/1/9"));
    open(2, 20, QStringLiteral("2024/1/8"));
    open(3, 30, QStringLiteral("2024/1/9"));
    open(4, 1, QStringLiteral("2024/1/9"), 2);
    AddTransLog(0, 0, QStringLiteral("Change symbol from A to B"), 0, 0, false, QStringLiteral("2024/1/1"), 0, 10, 0, 0,
                0, 0);
    // The value 123 is a marker. A rebuild that took in the row of account 0 would replace it with
    // a sum of its amounts, which are 0.
    exec(QStringLiteral("UPDATE tblLog SET Balance = 123 WHERE Account_ID = 0"));
    ASSERT_TRUE(ReSyncLog(1));
    const std::vector<Row> r = rows(1);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_LT(r[1].id, r[2].id);
    // Lot 2 of 8 January comes first with -20, then lot 1 with -30 and lot 3 with -60. The last
    // two share 9 January and stand in the order of entry.
    EXPECT_EQ(balances(1), (std::vector<double>{-20, -30, -60}));
    EXPECT_EQ(balances(2), std::vector<double>{-1});
    EXPECT_EQ(balances(0), std::vector<double>{123});
    // An account without rows changes nothing.
    EXPECT_TRUE(ReSyncLog(40000));
}

// With no transaction open around it, AddTransLog has no caller to hand the error to. It logs the
// failure, returns false and leaves no row behind.
TEST_F(CashLedger, FailureOutsideATransactionIsLoggedAndWritesNothing)
{
    EXPECT_FALSE(open(7, 100, QStringLiteral("not a date")));
    EXPECT_EQ(count(QStringLiteral("tblLog")), 0);
    // This has to be an ASSERT, because the next line reads element 0 of the list.
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains(QStringLiteral("MODFUNCTIONS  ADDTRANSLOG")));
    EXPECT_EQ(AppLog->LastErrNumber(), 13);
}

// Within a caller's transaction a failed booking must throw. A mere false could be overlooked, and
// the caller would then commit half of its work.
TEST_F(CashLedger, FailureInsideTheCallersTransactionGoesBackToTheCaller)
{
    {
        // The inner block sets the lifetime of the transaction. It ends without a commit, so its
        // destructor rolls back, and the good booking of lot 7 goes with it.
        zv::db::Transaction caller(db());
        ASSERT_TRUE(open(7, 100, QStringLiteral("2024/1/6")));
        EXPECT_THROW(open(8, 100, QStringLiteral("not a date")), zv::Error);
        // A level of 1 shows that the failed call neither rolled back the caller's transaction nor
        // left a nested one of its own open.
        EXPECT_EQ(db().TransactionLevel(), 1); // the caller's is still open
    } // the caller rolls back
    EXPECT_EQ(count(QStringLiteral("tblLog")), 0);
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

TEST_F(CashLedger, RebuildOnAClosedPortfolioIsLoggedAndFails)
{
    bank(1, 1, 1000, 0, QStringLiteral("2024/1/5"));
    bank(2, 2, 0, 100, QStringLiteral("2024/1/6"));
    // With 1 in both rows, a rebuild that wrote anything would be seen: it would give 1,000 and
    // 900.
    exec(QStringLiteral("UPDATE tblLog SET Balance = 1"));
    PortfolioConnection->Close();
    EXPECT_FALSE(ReSyncLog(1));
    EXPECT_EQ(zvtest::LoggedErrors().size(), 1);
    PortfolioConnection->Open(path);
    EXPECT_EQ(balances(1), (std::vector<double>{1, 1}));
}

namespace {

// After one change and a rebuild, the balances must be those of a rebuild from zero on a fresh
// connection, which cannot know what changed.
struct LedgerChange {
    // The name also becomes the last part of the test's name, so it must be unique in the table
    // and hold only letters, digits and underscores.
    const char *name;
    // The change gets the path as well as the connection, because some changes close and reopen
    // the file or open it a second time.
    std::function<void(zv::db::Connection &db, const QString &path)> apply;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LedgerChange. Without it a failing case would be printed as raw bytes.
void PrintTo(const LedgerChange &change, std::ostream *os)
{
    *os << change.name;
}

// The changes in the table are lambdas outside the fixture and cannot call its protected bank(),
// so this free function books for them. The type is fixed at 1; an id from 1 to 30 rewrites a line
// of the setup, a higher one adds a line.
void Bank(long id, double credit, double debit, const char *date, std::int32_t account)
{
    AddTransLog(credit, debit, QStringLiteral("Bank"), id, 0, false, QString::fromLatin1(date), 0, 1, account, 0, 0, 0);
}

// Sets up two accounts with mixed dates and rebuilds them once, so that each change meets balances
// that were already right. The tests derive the expected balances by a second rebuild and need no
// list of figures.
class IncrementalRebuild : public CashLedger, public ::testing::WithParamInterface<LedgerChange> {
protected:
    void SetUp() override
    {
        CashLedger::SetUp();
        // Odd entries go to account 2 and even ones to account 1; multiples of 3 are credits, the
        // rest debits. Entry 4 is type 5, a debit of 49.38 (12.3456 x 4, rounded) on 2024/2/4 in
        // account 1. The dates run against the order of entry, so later lines often belong before
        // earlier ones.
        for (int i = 1; i <= 30; ++i)
            bank(i, 1 + i % 7, i % 3 ? 0 : 100.25 * i, i % 3 ? 12.3456 * i : 0,
                 QStringLiteral("2024/%1/%2").arg(1 + i % 3).arg(1 + (i * 7) % 5), 1 + i % 2);
        ASSERT_TRUE(ReSyncLog(1));
    }

    // The balances stay Variants, so a Null is not turned into a number before the comparison.
    // Ordering by log_ID lets two readings be paired by index, even when a change has moved a line
    // to another date.
    std::vector<std::pair<long, zv::Variant>> all()
    {
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("SELECT log_ID, Balance FROM tblLog ORDER BY log_ID"), db(), {});
        std::vector<std::pair<long, zv::Variant>> out;
        for (; !rs.Eof(); rs.MoveNext())
            out.push_back({zv::CLng(rs("log_ID")), rs("Balance")});
        return out;
    }
    void expectTheBalancesOfARebuildFromZero();
};

// The change made on the connection that made the ledger, after its rebuilds.
TEST_P(IncrementalRebuild, GivesTheBalancesOfARebuildFromZero)
{
    GetParam().apply(db(), path);
    ASSERT_TRUE(ReSyncLog(1));
    expectTheBalancesOfARebuildFromZero();
}

// The change is the first after the portfolio opens: the rebuild starts from the lines it changed too.
TEST_P(IncrementalRebuild, GivesTheBalancesOfARebuildFromZeroOnTheFirstSaveAfterOpening)
{
    // Reopening drops whatever the connection may have kept from the rebuild in SetUp, so the
    // change is made with only the file to go by.
    PortfolioConnection->Close();
    PortfolioConnection->Open(path);
    GetParam().apply(db(), path);
    ASSERT_TRUE(ReSyncLog(1));
    // And a later save on the same connection, back-dated in the other account.
    Bank(200, 0, 4.75, "2024/1/3", 2);
    // The first rebuild ran on this same connection, so this one may build on it. It still has to
    // notice the line of 3 January, which lies before lines that are already balanced.
    ASSERT_TRUE(ReSyncLog(2));
    expectTheBalancesOfARebuildFromZero();
}

void IncrementalRebuild::expectTheBalancesOfARebuildFromZero()
{
    // Read before the balances are wiped below; this is the result under test.
    const auto incremental = all();

    // Rows without an account are left out, since the rebuild would not restore them. Zeroing the
    // others ensures that no old balance can pass for a rebuilt one.
    exec(QStringLiteral("UPDATE tblLog SET Balance = 0 WHERE Account_ID > 0"));
    PortfolioConnection->Close();
    PortfolioConnection->Open(path);
    // The call names account 1, yet lines of all accounts are compared afterwards, because the
    // rebuild covers the other accounts too.
    ASSERT_TRUE(ReSyncLog(1));
    const auto rebuilt = all();
    ASSERT_EQ(incremental.size(), rebuilt.size());
    for (size_t i = 0; i < rebuilt.size(); ++i) {
        EXPECT_EQ(incremental[i].first, rebuilt[i].first);
        EXPECT_TRUE(incremental[i].second == rebuilt[i].second)
            << "log_ID " << rebuilt[i].first << ": " << zv::CStr(incremental[i].second).toStdString() << " against "
            << zv::CStr(rebuilt[i].second).toStdString();
    }
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

// Each entry is one way in which balances go stale. A few go through Bank, others write by SQL and
// bypass AddTransLog. BackDatedLine lands behind entries 30 and 18 of account 1, which stand on 1
// and 2 January, and SameDateAsOthers shares 3 February with entry 16. RewrittenLineWithANewAmount
// keeps the date and account of entry 4, so only the amounts differ.
const LedgerChange kChanges[] = {
    {"NewestLine", []([[maybe_unused]] zv::db::Connection &db,
                      [[maybe_unused]] const QString &path) { Bank(100, 0, 55.5, "2024/6/1", 1); }},
    {"BackDatedLine", []([[maybe_unused]] zv::db::Connection &db,
                         [[maybe_unused]] const QString &path) { Bank(100, 1000, 0, "2024/1/2", 1); }},
    {"BeforeEveryLine", []([[maybe_unused]] zv::db::Connection &db,
                           [[maybe_unused]] const QString &path) { Bank(100, 0, 3, "2023/12/31", 2); }},
    {"SameDateAsOthers", []([[maybe_unused]] zv::db::Connection &db,
                            [[maybe_unused]] const QString &path) { Bank(100, 7, 0, "2024/2/3", 1); }},
    {"SeveralAccounts",
     []([[maybe_unused]] zv::db::Connection &db, [[maybe_unused]] const QString &path) {
         // Three bookings share one rebuild. The earliest date, 4 January, is neither in the first
         // nor in the last of them and belongs to account 2, so looking at one booking alone would
         // miss stale lines.
         Bank(100, 10, 0, "2024/2/1", 1);
         Bank(101, 0, 20, "2024/1/4", 2);
         Bank(102, 30, 0, "2024/3/5", 1);
     }},
    {"RewrittenLineWithANewAmount", []([[maybe_unused]] zv::db::Connection &db,
                                       [[maybe_unused]] const QString &path) { Bank(4, 0, 999.99, "2024/2/4", 1); }},
    {"RewrittenLineMovedLater", []([[maybe_unused]] zv::db::Connection &db,
                                   [[maybe_unused]] const QString &path) { Bank(3, 1, 0, "2024/9/9", 2); }},
    {"DeletedLine",
     []([[maybe_unused]] zv::db::Connection &db, [[maybe_unused]] const QString &path) {
         // Entry 7 is a debit of 86.42 in account 2 on 5 February, so the March balances of that
         // account must rise by 86.42. No row is left to show where the change was.
         db.Execute(QStringLiteral("DELETE FROM tblLog WHERE Bank_ID = 7"));
     }},
    {"DeletedFirstLine",
     []([[maybe_unused]] zv::db::Connection &db, [[maybe_unused]] const QString &path) {
         // The first line of account 1 is entry 30, of 1 January. Once it is gone, the next line
         // has to start from zero.
         zv::db::Recordset first;
         first.Open(QStringLiteral("SELECT log_ID FROM tblLog WHERE Account_ID = 1 ORDER BY Log_date, log_ID"), db, {});
         const zv::Variant id = first("log_ID");
         first.Close();
         db.Execute(QStringLiteral("DELETE FROM tblLog WHERE log_ID = ?"), {id});
     }},
    {"DateMovedLaterBySql",
     []([[maybe_unused]] zv::db::Connection &db, [[maybe_unused]] const QString &path) {
         db.Execute(QStringLiteral("UPDATE tblLog SET Log_date = #2024/12/1# WHERE Bank_ID = 2"));
     }},
    {"LineMovedToAnotherAccount",
     []([[maybe_unused]] zv::db::Connection &db, [[maybe_unused]] const QString &path) {
         // Two accounts go stale at once: account 1 from the place entry 8 leaves on 2 March, and
         // account 2 from the place it enters.
         db.Execute(QStringLiteral("UPDATE tblLog SET Account_ID = 2 WHERE Bank_ID = 8"));
     }},
    {"BalanceOverwritten",
     []([[maybe_unused]] zv::db::Connection &db, [[maybe_unused]] const QString &path) {
         // Only the result is damaged here; amounts, date and account stay the same. The rebuild
         // must still put the balance right.
         db.Execute(QStringLiteral("UPDATE tblLog SET Balance = 0 WHERE Bank_ID = 15"));
     }},
    {"LineWithoutADate",
     []([[maybe_unused]] zv::db::Connection &db, [[maybe_unused]] const QString &path) {
         // A line without a date still needs a place in the order, and it must be the same one in
         // both rebuilds for the balances to agree.
         db.Execute(QStringLiteral("UPDATE tblLog SET Log_date = Null WHERE Bank_ID = 20"));
     }},
    {"AccountKeptFromNowOn",
     []([[maybe_unused]] zv::db::Connection &db, [[maybe_unused]] const QString &path) {
         // Entry 5 comes from account 2 and entry 6 from account 1. Their lines name account 3
         // before tblAccount has it, so the rebuild has to take in lines older than their account.
         db.Execute(QStringLiteral("UPDATE tblLog SET Account_ID = 3, Balance = 0 WHERE Bank_ID = 5 OR Bank_ID = 6"));
         db.Execute(QStringLiteral(
             "INSERT INTO tblAccount (Account_ID, Account_Type_ID, Accountname) VALUES (3, 1, 'Three')"));
     }},
    {"ChangeRolledBack",
     []([[maybe_unused]] zv::db::Connection &db, [[maybe_unused]] const QString &path) {
         {
             // Both the new line and the balances of the inner rebuild are undone when the block
             // ends. Anything remembered from that rebuild would describe a state the file no
             // longer has.
             zv::db::Transaction caller(db);
             Bank(100, 0, 500, "2024/1/1", 1);
             ASSERT_TRUE(ReSyncLog(1));
         }
         // A further change after the rollback makes the next rebuild start from the restored
         // balances and not from those of the undone one.
         db.Execute(QStringLiteral("DELETE FROM tblLog WHERE Bank_ID = 10"));
     }},
    {"SavedWithoutARebuildBeforeReopening",
     []([[maybe_unused]] zv::db::Connection &db, [[maybe_unused]] const QString &path) {
         // These two lines are stored with provisional balances only. The file is then closed, so
         // the next connection has to find out by itself that a rebuild is due.
         Bank(100, 0, 8.5, "2024/1/3", 1);
         Bank(101, 2.25, 0, "2024/2/2", 2);
         db.Close();
         db.Open(path);
     }},
    {"WrittenByAnotherConnection",
     []([[maybe_unused]] zv::db::Connection &db, [[maybe_unused]] const QString &path) {
         // The write goes through a second connection, so the portfolio's own connection does not
         // carry out the statement. Entry 9 drops from 902.25 to 1, which changes the later
         // balances of account 2.
         zv::db::Connection other;
         other.Open(path);
         other.Execute(QStringLiteral("UPDATE tblLog SET Credit = 1 WHERE Bank_ID = 9"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, IncrementalRebuild, ::testing::ValuesIn(kChanges),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The generated portfolio the benchmarks run on: its balances are those of a rebuild, and the same
// options make the same ledger.
TEST_F(CashLedger, TheGeneratedPortfolioHasExactBalances)
{
    portfoliogen::Options o;
    o.lots = 300;
    o.ledgerLines = 700;
    o.accounts = 3;
    o.codes = 20;
    const QString generated = env->file(QStringLiteral("generated.zvd"));
    const portfoliogen::Summary s = portfoliogen::Make(generated, o);
    EXPECT_EQ(s.lots, 300);
    EXPECT_EQ(s.ledgerLines, 700);
    ASSERT_EQ(s.accounts.size(), 3u);
    PortfolioConnection->Close();
    PortfolioConnection->Open(generated);
    EXPECT_EQ(count(QStringLiteral("tblLog")), 700);
    EXPECT_EQ(count(QStringLiteral("tblBuy")), 300);
    std::vector<std::vector<Row>> before;
    // The balances are read as generated, before the rebuild, since the point is that the rebuild
    // has nothing to correct.
    for (std::int32_t a : s.accounts)
        before.push_back(rows(a));
    ASSERT_TRUE(ReSyncLog(1));
    for (size_t i = 0; i < s.accounts.size(); ++i) {
        const std::vector<Row> after = rows(s.accounts[i]);
        ASSERT_EQ(after.size(), before[i].size());
        // Guards against a nearly empty account, for which the comparison below would prove
        // little.
        EXPECT_GT(after.size(), 100u);
        for (size_t k = 0; k < after.size(); ++k)
            EXPECT_EQ(after[k].balance, before[i][k].balance) << "line " << after[k].id;
    }

    const QString again = env->file(QStringLiteral("again.zvd"));
    portfoliogen::Make(again, o);
    PortfolioConnection->Close();
    PortfolioConnection->Open(again);
    // Comparing the last balance is a short check on a whole account, since every earlier amount
    // of that account has gone into it.
    EXPECT_EQ(rows(s.accounts[1]).size(), before[1].size());
    EXPECT_EQ(rows(s.accounts[1]).back().balance, before[1].back().balance);
}

// A generated lot holds what trade entry and its close would have written: the broker, system and
// contract size, the brokerage split into its tax, and the close's gross result.
TEST_F(CashLedger, TheGeneratedLotsHoldWhatTheirSavesWrite)
{
    // The figures expected below belong to these four options and have to be worked out anew if
    // one of them changes.
    portfoliogen::Options o;
    o.lots = 300;
    o.ledgerLines = 700;
    o.accounts = 3;
    o.codes = 20;
    const QString generated = env->file(QStringLiteral("lots.zvd"));
    portfoliogen::Make(generated, o);
    PortfolioConnection->Close();
    PortfolioConnection->Open(generated);
    // The column name is put into the text because SQL takes parameters for values and not for
    // names.
    auto lot1 = [&](const char *column) {
        return zv::CDbl(scalar(QStringLiteral("SELECT %1 FROM tblBuy WHERE Buy_ID = 1").arg(QLatin1String(column))));
    };
    // Lot 1 of these options: 3,600 bought @ 61.984 and sold @ 55.696.
    EXPECT_DOUBLE_EQ(lot1("TotalCost"), 223142.40); // 3,600 x 61.984
    EXPECT_DOUBLE_EQ(lot1("TotalSellPrice"), 200505.60); // 3,600 x 55.696
    EXPECT_DOUBLE_EQ(lot1("ProfitLoss"), -22636.80); // 200,505.60 - 223,142.40
    // Brokerage 0.1 % with 10 % tax in it: 223.14 in = 202.85 (223.14 / 1.1) + 20.29; 200.51 out = 182.28 + 18.23.
    EXPECT_DOUBLE_EQ(lot1("BrokerageIn"), 223.14);
    EXPECT_DOUBLE_EQ(lot1("Brokerage_Ex_In"), 202.85);
    EXPECT_DOUBLE_EQ(lot1("Brokerage_GST_In"), 20.29);
    // 200,505.60 x 0.001 = 200.5056, which is 200.51 in cents; 200.51 / 1.1 = 182.28, and the
    // remaining 18.23 is the tax.
    EXPECT_DOUBLE_EQ(lot1("Brokerage_Ex_Out"), 182.28);
    EXPECT_DOUBLE_EQ(lot1("Brokerage_GST_Out"), 18.23);
    // Its close's ledger line is the proceeds less that brokerage: 200,505.60 - 200.51.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar(QStringLiteral("SELECT Credit FROM tblLog WHERE Trade_IDCLose = 1"))), 200305.09);

    // Every lot names a broker of its own account's, the default system and finance, and a share's contract of one;
    // every closed lot its closing broker and a result that is proceeds less cost.
    zv::db::Recordset rs;
    // The outer joins keep a lot whose broker or system does not exist and return Null for it. An
    // inner join would drop that lot, and the Null checks below could not fail.
    rs.Open(QStringLiteral("SELECT b.Buy_ID, b.TradeOpen, b.Finance_ID, b.SharesinOption, b.Broker_ID_out, "
                           "b.ProfitLoss, b.TotalSellPrice, b.TotalCost, k.Broker_ID AS broker, s.System_ID AS system "
                           "FROM (tblBuy b LEFT JOIN tblBroker k ON k.Broker_ID = b.Broker_ID) LEFT JOIN tblSystem s "
                           "ON s.System_ID = b.System_ID"),
            db(), {});
    int lots = 0, closed = 0;
    // The count goes up in the loop header, so open lots, which leave through `continue`, are
    // counted as well.
    for (; !rs.Eof(); rs.MoveNext(), ++lots) {
        SCOPED_TRACE(zv::CLng(rs("Buy_ID")));
        EXPECT_FALSE(rs("broker").IsNull());
        EXPECT_FALSE(rs("system").IsNull());
        EXPECT_FALSE(rs("Finance_ID").IsNull());
        EXPECT_EQ(zv::CDbl(FieldValue(rs("SharesinOption"))), 1.0);
        if (zv::CBool(rs("TradeOpen")))
            continue;
        ++closed;
        EXPECT_FALSE(rs("Broker_ID_out").IsNull());
        // The three columns are doubles, so the subtraction may be off in the last digits; half a
        // cent still catches a wrong cent.
        EXPECT_NEAR(zv::CDbl(rs("ProfitLoss")), zv::CDbl(rs("TotalSellPrice")) - zv::CDbl(rs("TotalCost")), 0.005);
    }
    EXPECT_EQ(lots, 300);
    EXPECT_EQ(closed, 180); // 60 % of 300
    // Every code is priced the way a new file prices a code it adds: from the web (1).
    EXPECT_EQ(zv::CLng(scalar(QStringLiteral("SELECT Sum(1) FROM tblCodes WHERE Update_Via = 1"))), 20);
}

// Each generated bank line has the entry the bank entry window would have saved with it, so an entry the
// trader adds later is numbered past them and gets a line of its own.
TEST_F(CashLedger, TheGeneratedBankLinesHaveTheirEntries)
{
    portfoliogen::Options o;
    o.lots = 300;
    o.ledgerLines = 700;
    o.accounts = 3;
    o.codes = 20;
    const QString generated = env->file(QStringLiteral("bank.zvd"));
    portfoliogen::Make(generated, o);
    PortfolioConnection->Close();
    PortfolioConnection->Open(generated);
    // 700 lines less 300 openings and 180 closes: 220 entries, each read back by the window's reader as the
    // line naming it says: its kind, amount, date and account.
    EXPECT_EQ(count(QStringLiteral("tblBank")), 220);
    zv::db::Recordset lines;
    lines.Open(QStringLiteral("SELECT Bank_ID, Transaction_Type_ID, Credit, Debit, Log_date, Account_ID FROM tblLog "
                              "WHERE Bank_ID > 0"),
               db(), {});
    int read = 0;
    for (; !lines.Eof(); lines.MoveNext(), ++read) {
        const std::int32_t id = zv::CLng(lines("Bank_ID"));
        SCOPED_TRACE(id);
        const std::optional<cash::BankEntry> e = cash::ReadBankEntry(id);
        // The loop body reads through the optional from here on, so a missing entry has to end the
        // test.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->kind, zv::CLng(lines("Transaction_Type_ID")));
        // Adding the two columns gives the amount whichever side holds it. The next check settles
        // which side that must be for this kind.
        EXPECT_EQ(zv::Currency::FromDouble(e->amount), zv::CCur(lines("Credit")) + zv::CCur(lines("Debit")));
        EXPECT_EQ(cash::KindCredits(e->kind), zv::CCur(lines("Credit")) > Currency());
        EXPECT_EQ(e->date, zv::CDate(lines("Log_date")));
        EXPECT_EQ(e->accountId, zv::CLng(lines("Account_ID")));
    }
    lines.Close();
    EXPECT_EQ(read, 220);

    // Entry 1 of these options, read as the window reads it: a withdrawal of 1,243.23 from "Trading 2" (id 3)
    // on 1 January 2015, its account's first line.
    std::optional<cash::BankEntry> entry = cash::ReadBankEntry(1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind, 2);
    EXPECT_DOUBLE_EQ(entry->amount, 1243.23);
    EXPECT_EQ(entry->accountId, 3);
    EXPECT_EQ(entry->date, zv::Date::FromYMD(2015, 1, 1));

    // The same entry saved again by the window's save: entry 221, line 701, and every column of its row and
    // line as generated but the ids and the running balance.
    entry->bankId = 0;
    // With its bankId set to 0 the entry counts as new, so the save gives it the next number, 220
    // + 1 = 221, and does not rewrite entry 1.
    EXPECT_EQ(cash::SaveBankEntry(*entry), 221);
    EXPECT_EQ(count(QStringLiteral("tblLog")), 701);
    EXPECT_EQ(zv::CLng(scalar(QStringLiteral("SELECT log_ID FROM tblLog WHERE Bank_ID = 1"))), 1);
    EXPECT_EQ(zv::CLng(scalar(QStringLiteral("SELECT log_ID FROM tblLog WHERE Bank_ID = 221"))), 701);
    // Reads a whole row by its Bank_ID into a map from column name to value, so that columns need
    // not be listed here and a new one is compared as well.
    auto row = [&](const char *table, std::int32_t bankId) {
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM %1 WHERE Bank_ID = ?").arg(QLatin1String(table)), db(),
                {Variant(bankId)});
        // An ASSERT cannot be used in a lambda that returns a value, so the loop below tests Eof
        // again and yields an empty map when there is no row.
        EXPECT_FALSE(rs.Eof());
        std::map<QString, Variant> out;
        for (int i = 0; !rs.Eof() && i < rs.FieldCount(); ++i)
            out[rs.Fields(i).Name()] = rs.Fields(i).Value();
        return out;
    };
    for (const char *table : {"tblBank", "tblLog"}) {
        std::map<QString, Variant> generatedRow = row(table, 1), savedRow = row(table, 221);
        // Erasing a name that a table does not have does nothing, so one list serves both tables.
        for (const char *apart : {"Bank_ID", "log_ID", "Balance"})
            generatedRow.erase(QLatin1String(apart)), savedRow.erase(QLatin1String(apart));
        // The loop below goes through the generated columns only; equal sizes rule out an extra
        // column in the saved row.
        EXPECT_EQ(generatedRow.size(), savedRow.size());
        for (const auto &[column, value] : generatedRow)
            EXPECT_TRUE(value == savedRow[column]) << table << "." << column.toStdString();
    }
    // The account's lines by date: -1,243.23 (line 1), -2,486.46 (the new one, later in entry order), then line
    // 3's deposit of 17,528.29: 15,041.83.
    const std::vector<double> balances = this->balances(3);
    ASSERT_GE(balances.size(), 3u);
    EXPECT_DOUBLE_EQ(balances[0], -1243.23);
    EXPECT_DOUBLE_EQ(balances[1], -2486.46);
    // This line stood at -1,243.23 + 17,528.29 = 16,285.06 before the save. No rebuild is called
    // in this test, so SaveBankEntry itself has to bring the later lines up to date.
    EXPECT_DOUBLE_EQ(balances[2], 15041.83);
}

// A generated open lot carries its security's one current price and its value at it, as the price update
// writes them.
TEST_F(CashLedger, TheGeneratedOpenLotsCarryTheirSecuritysPrice)
{
    portfoliogen::Options o;
    o.lots = 300;
    o.ledgerLines = 700;
    o.accounts = 3;
    o.codes = 20;
    const QString generated = env->file(QStringLiteral("prices.zvd"));
    portfoliogen::Make(generated, o);
    PortfolioConnection->Close();
    PortfolioConnection->Open(generated);
    // Code 1's newest open lot is lot 288, bought 9 February 2021 @ 58.016: 58.016 x 1.05 = 60.9168, a price of
    // 60.917 for all its open lots; lot 288 holds 4,100 (249,759.70), lot 256 1,300 (79,192.10).
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar(QStringLiteral("SELECT tempValue FROM tblBuy WHERE Buy_ID = 288"))), 249759.70);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar(QStringLiteral("SELECT tempValue FROM tblBuy WHERE Buy_ID = 256"))), 79192.10);

    // Every code priced again at its own price by the program changes no lot's price or value.
    auto stored = [&] {
        // Reads the open lots with their price and value as stored. It is used before and after
        // the repricing, and the order by Buy_ID makes the two lists comparable as a whole.
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("SELECT Buy_ID, Code_ID, tempPrice, tempValue FROM tblBuy WHERE TradeOpen = True "
                               "ORDER BY Buy_ID"),
                db(), {});
        std::vector<std::tuple<long, long, double, double>> out;
        for (; !rs.Eof(); rs.MoveNext())
            out.emplace_back(zv::CLng(rs("Buy_ID")), zv::CLng(rs("Code_ID")), zv::CDbl(rs("tempPrice")),
                             zv::CDbl(rs("tempValue")));
        return out;
    };
    const auto before = stored();
    ASSERT_EQ(before.size(), 120u); // 300 lots, 180 closed
    // A set keeps equal prices once, so more than one member means that open lots of the same code
    // disagree.
    std::map<long, std::set<double>> prices;
    for (const auto &[lot, code, price, value] : before)
        prices[code].insert(price);
    EXPECT_EQ(prices[1], std::set<double>{60.917});
    for (const auto &[code, its] : prices)
        EXPECT_EQ(its.size(), 1u) << "code " << code;
    std::set<long> codes;
    // The insert succeeds only the first time a code comes up, so each code is priced once,
    // through its open lot with the lowest Buy_ID and at the price stored there.
    for (const auto &[lot, code, price, value] : before)
        if (codes.insert(code).second) {
            // An empty refusal means that the price was accepted. Without this check, a refused
            // update would also leave the lots unchanged and the last comparison would pass.
            EXPECT_EQ(current_price::Set(db(), lot, price).refusal, QString());
        }
    EXPECT_EQ(stored(), before);
}

} // namespace
