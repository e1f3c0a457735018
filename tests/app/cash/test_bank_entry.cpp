// Manual bank entries: the row and ledger line of each kind, the checks, edits, removals and the
// register's period.
#include "CashTest.h"
#include "cash/BankEntry.h"
#include "cash/CashRegister.h"
#include "common/Globals.h"
#include "db/Recordset.h"

#include <gtest/gtest.h>

using cash::BankEntry;
using cash::EntryCheck;

namespace {

// Drives bank entries through a real portfolio database and reads the results back with plain SQL,
// so the stored rows are judged apart from the code that wrote them. A test builds an entry, hands
// it to the save, and uses the returned id to find the row in tblBank and its line in tblLog; 0
// comes back when nothing was saved. Running balances depend on line dates, so trades and entries
// are dated to fall before or after one another. Triggers planted in the database make a chosen
// write fail and show what is undone. The texts and the month arithmetic are tested without a
// portfolio.
class BankEntryTest : public zvtest::CashTest {
protected:
    // Dated four days before the fixture's fixed today and booked to the main account. The bankId
    // is left alone, so saving the result adds a row; a test that edits must set bankId itself.
    BankEntry Entry(int kind, double amount, const QString &notes = QString())
    {
        BankEntry e;
        e.kind = kind;
        e.amount = amount;
        e.date = zv::Date::FromYMD(2024, 6, 10);
        e.accountId = main;
        e.notes = notes;
        return e;
    }
    // A placeholder can bind a value but not a column name, so the name is joined into the SQL and
    // must be a plain column of tblBank.
    double BankColumn(std::int32_t bankId, const QString &column)
    {
        return zv::CDbl(scalar("SELECT " + column + " FROM tblBank WHERE Bank_ID = ?", {bankId}));
    }
    // Finds the line by its entry and not by its own log_ID, so it works whether an edit updates
    // the line or replaces it. It relies on an entry having a single line.
    double LogColumn(std::int32_t bankId, const char *column)
    {
        return zv::CDbl(scalar(QStringLiteral("SELECT %1 FROM tblLog WHERE Bank_ID = ?").arg(column), {bankId}));
    }
};

// The money columns of tblBank. Seven kinds share these six, because kinds 4 and 5 both use Fees.
// A column left out of this list would escape the check that the unused ones hold 0.
const char *const kMoney[] = {"Credit", "Debit", "Interest", "Fees", "GST_Payment", "InterestOut"};

TEST_F(BankEntryTest, EachKindStoresItsAmountInItsColumnAndOneLedgerLineOnItsSide)
{
    // The sign differs between the two tables: a withdrawal of 250 is stored as -250 in tblBank's
    // Debit, but its ledger line has 250 in Debit. The other outgoing kinds are positive in both.
    // Kinds 4 and 5 differ only in the stored kind and the ledger text.
    const struct {
        int kind;
        const char *column;
        double stored;
        bool credit;
        const char *ledgerText;
    } cases[] = {
        {1, "Credit", 250, true, "Banking Transaction: Credit"},
        {2, "Debit", -250, false, "Banking Transaction: Debit"},
        {3, "Interest", 250, true, "Interest earnt"},
        {4, "Fees", 250, false, "Fees"},
        {5, "Fees", 250, false, "Trading Expense"},
        {6, "GST_Payment", 250, false, "GST Payment"},
        {7, "InterestOut", 250, false, "Interest Paid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // Several queries below have no WHERE, and the balance is expected to start from nothing,
        // so each kind needs both tables empty.
        exec("DELETE FROM tblBank");
        exec("DELETE FROM tblLog");
        const std::int32_t id = cash::SaveBankEntry(Entry(c.kind, 250));
        ASSERT_GT(id, 0) << zvtest::LoggedErrors().join("\n").toStdString();
        for (const char *money : kMoney)
            EXPECT_DOUBLE_EQ(BankColumn(id, money), QLatin1String(money) == QLatin1String(c.column) ? c.stored : 0)
                << money;
        EXPECT_EQ(zv::CLng(scalar("SELECT Trans_Type FROM tblBank WHERE Bank_ID = ?", {id})), c.kind);
        EXPECT_FALSE(zv::CBool(scalar("SELECT AutoTrans FROM tblBank WHERE Bank_ID = ?", {id})));
        // Empty notes are stored as NULL, and the ledger line then takes the text of the kind as
        // its description.
        EXPECT_TRUE(scalar("SELECT Notes FROM tblBank WHERE Bank_ID = ?", {id}).IsNull());
        EXPECT_EQ(count("tblLog"), 1);
        EXPECT_DOUBLE_EQ(LogColumn(id, "Credit"), c.credit ? 250 : 0);
        EXPECT_DOUBLE_EQ(LogColumn(id, "Debit"), c.credit ? 0 : 250);
        EXPECT_DOUBLE_EQ(LogColumn(id, "Balance"), c.credit ? 250 : -250);
        EXPECT_EQ(zv::CLng(scalar("SELECT Transaction_Type_ID FROM tblLog")), c.kind);
        EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), c.ledgerText);
        EXPECT_EQ(zv::CDate(scalar("SELECT Log_date FROM tblLog")), zv::Date::FromYMD(2024, 6, 10));
        // Reading takes the sign off again: the -250 of a withdrawal comes back as 250. An entry
        // that is read and saved unchanged therefore keeps its direction.
        const auto back = cash::ReadBankEntry(id);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->kind, c.kind);
        EXPECT_DOUBLE_EQ(back->amount, 250);
        EXPECT_EQ(back->accountId, main);
        EXPECT_EQ(back->date, zv::Date::FromYMD(2024, 6, 10));
    }
}

TEST_F(BankEntryTest, ChecksComeInOrder)
{
    // The first rows break several rules at once and each cures one fault of the row before, so
    // the answer shows which check runs first. The -500 row is also a day ahead and has no
    // account, yet reports the negative deposit: the sign is checked before the date and the
    // account.
    const zv::Date today = zv::Clock::Today();
    const struct {
        double amount;
        int kind;
        int daysAhead;
        std::int32_t account;
        EntryCheck check;
        const char *message;
    } cases[] = {
        {0, 0, 1, 0, EntryCheck::Amount, "You have not entered an amount to adjust your account by."},
        {5, 0, 1, 0, EntryCheck::Kind, "You have not selected the type of transaction this is."},
        {5, 1, 1, 0, EntryCheck::FutureDate, "Please select a date that is not in the future."},
        {5, 1, 0, 0, EntryCheck::Account, "Please select which account this transaction is for."},
        // A deposit or withdrawal is above 0, its kind its direction; the other kinds keep their sign.
        {-500, 1, 1, 0, EntryCheck::NegativeDeposit,
         "A deposit cannot be a negative amount. To take money out of the account, choose \"Withdraw $\" and enter the "
         "amount without a minus sign."},
        {-5, 2, 0, 3, EntryCheck::NegativeWithdrawal,
         "A withdrawal cannot be a negative amount. To put money into the account, choose \"Deposit $\" and enter the "
         "amount without a minus sign."},
        {500, 1, 0, 3, EntryCheck::Ok, ""},
        {5, 2, 0, 3, EntryCheck::Ok, ""},
        {-5, 4, 0, 3, EntryCheck::Ok, ""},
    };
    for (const auto &c : cases) {
        BankEntry e;
        e.amount = c.amount;
        e.kind = c.kind;
        e.date = today.AddDays(c.daysAhead);
        e.accountId = c.account;
        EXPECT_EQ(cash::CheckBankEntry(e, today), c.check) << c.message;
        EXPECT_EQ(cash::CheckMessage(c.check), c.message);
    }
}

// The kinds and the sentences that name them are in the user's currency; the stored kind is its index.
TEST(BankEntryTexts, KindsNameTheRegionalCurrency)
{
    // CurrencySymbol is global and outlives the test. The checks here are EXPECTs, which carry on
    // after a failure; an ASSERT would return before the symbol is put back and upset later tests
    // that expect "$".
    const QString kept = CurrencySymbol;
    CurrencySymbol = QStringLiteral("€");
    EXPECT_EQ(cash::KindText(1), "Deposit €");
    EXPECT_EQ(cash::KindText(2), "Withdraw €");
    EXPECT_EQ(cash::KindText(3), "Interest - Income");
    EXPECT_TRUE(cash::CheckMessage(EntryCheck::NegativeDeposit).contains("choose \"Withdraw €\""));
    EXPECT_TRUE(cash::CheckMessage(EntryCheck::NegativeWithdrawal).contains("choose \"Deposit €\""));
    CurrencySymbol = kept;
}

TEST_F(BankEntryTest, AnEditMovesTheAmountTheSideAndTheAccountOfItsOneLine)
{
    // The trade is dated two days after the entry, so it is main's last line and its balance shows
    // every change to the entry before it: 400 - 1000 = -600.
    TradeLine(7, 1000, "2024/6/12", main);
    const std::int32_t id = cash::SaveBankEntry(Entry(1, 400));
    ASSERT_GT(id, 0);
    EXPECT_DOUBLE_EQ(LastBalance(main), -600);

    BankEntry tax = Entry(6, 400);
    tax.bankId = id;
    ASSERT_EQ(cash::SaveBankEntry(tax), id);
    EXPECT_DOUBLE_EQ(BankColumn(id, "Credit"), 0);
    EXPECT_DOUBLE_EQ(BankColumn(id, "GST_Payment"), 400);
    EXPECT_EQ(count("tblBank"), 1);
    EXPECT_EQ(count("tblLog"), 2);
    // The old side has to be cleared as well as the new one filled. With 400 left in Credit the
    // line would cancel itself out and the last balance would be -1000 instead of -1400.
    EXPECT_DOUBLE_EQ(LogColumn(id, "Credit"), 0);
    EXPECT_DOUBLE_EQ(LogColumn(id, "Debit"), 400);
    EXPECT_EQ(zv::CLng(scalar("SELECT Transaction_Type_ID FROM tblLog WHERE Bank_ID = ?", {id})), 6);
    EXPECT_DOUBLE_EQ(LastBalance(main), -1400);

    // Moving an entry changes two accounts, and both need their balances rebuilt: main falls back
    // to the trade's -1000, while savings starts at -400.
    tax.accountId = savings;
    ASSERT_EQ(cash::SaveBankEntry(tax), id);
    EXPECT_EQ(count("tblLog"), 2);
    EXPECT_DOUBLE_EQ(LastBalance(main), -1000);
    EXPECT_DOUBLE_EQ(LastBalance(savings), -400);
}

TEST_F(BankEntryTest, AnEditKeepsWhatAnotherWindowStoredMeanwhileAndRefusesTheSameColumnChangedInBoth)
{
    const struct {
        const char *name;
        const char *meanwhile; // what another window stores after the editor opened the deposit of 400
        double typed; // the amount the trader saves
        bool saved;
        double credit;
        bool inSavings;
        const char *description;
    } cases[] = {
        // The other window's account and note stay; the ledger line follows them.
        {"moved",
         "UPDATE tblBank SET Account_ID = (SELECT Account_ID FROM tblAccount WHERE Accountname = 'Savings') "
         "WHERE Bank_ID = ?",
         450, true, 450, true, "Banking Transaction: Credit"},
        {"noted", "UPDATE tblBank SET Notes = 'rent' WHERE Bank_ID = ?", 450, true, 450, false, "rent"},
        // Both changed the amount: the other window's 500 stays.
        {"clash", "UPDATE tblBank SET Credit = 500 WHERE Bank_ID = ?", 450, false, 500, false, nullptr},
        // Both made it the same 450: nothing to tell apart.
        {"same", "UPDATE tblBank SET Credit = 450 WHERE Bank_ID = ?", 450, true, 450, false,
         "Banking Transaction: Credit"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM tblBank");
        exec("DELETE FROM tblLog");
        const std::int32_t id = cash::SaveBankEntry(Entry(1, 400));
        ASSERT_GT(id, 0);
        // The editor as it opened the entry.
        BankEntry edit = *cash::ReadBankEntry(id);
        // The order matters. The stored row and the editor's own columns are recorded while both
        // still hold the deposit of 400; only then does the other window write and the trader
        // type. Recorded any later, a change would look like the starting point and the clash
        // could not be told.
        edit.opened = lot_state::Opened::Read(Globals::Portfolio(), lot_state::Row::BankEntry, id);
        edit.opened.SetUntouched(cash::BankColumns(edit));
        exec(c.meanwhile, {id});
        edit.amount = c.typed;
        // The refusal is told in a message, so its answer has to be ready before the save that
        // shows it.
        if (!c.saved)
            ui->Reply(zv::ui::result::OK);
        EXPECT_EQ(cash::SaveBankEntry(edit), c.saved ? id : 0);
        EXPECT_DOUBLE_EQ(BankColumn(id, "Credit"), c.credit);
        // In the moved case the edit still carries main as its account. Writing all its fields
        // back would undo the other window's move, so only what the trader changed may be stored.
        EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblBank WHERE Bank_ID = ?", {id})),
                  c.inSavings ? savings : main);
        if (c.saved) {
            EXPECT_DOUBLE_EQ(LogColumn(id, "Credit"), c.credit);
            EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblLog WHERE Bank_ID = ?", {id})),
                      c.inSavings ? savings : main);
            EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog WHERE Bank_ID = ?", {id})), c.description);
        } else {
            EXPECT_EQ(ui->Last().text, "The Amount of this entry has been changed in another window while you "
                                       "changed it here, so nothing has been saved.");
            // The other window's SQL touched tblBank alone, so the line still shows the first 400.
            // That it is neither 450 nor 500 shows the refused save left the ledger as it was.
            EXPECT_DOUBLE_EQ(LogColumn(id, "Credit"), 400);
        }
    }
}

TEST_F(BankEntryTest, NotesAreKeptWholeAndCutInTheLedgerAndNegativeAmountsKeepTheirSign)
{
    const QString notes = QString(120, QLatin1Char('n'));
    // Saving does not apply CheckBankEntry, which refuses a negative deposit; a caller that wants
    // the rule has to run the check first.
    const std::int32_t id = cash::SaveBankEntry(Entry(1, -75.5, notes));
    ASSERT_GT(id, 0);
    EXPECT_EQ(zv::CStr(scalar("SELECT Notes FROM tblBank WHERE Bank_ID = ?", {id})), notes);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog WHERE Bank_ID = ?", {id})), notes.left(100));
    EXPECT_DOUBLE_EQ(LastBalance(main), -75.5);

    // The sign is turned once for a withdrawal, so -20 is stored as 20 and raises the balance:
    // -75.5 + 20 = -55.5.
    const std::int32_t back = cash::SaveBankEntry(Entry(2, -20));
    ASSERT_GT(back, 0);
    EXPECT_DOUBLE_EQ(BankColumn(back, "Debit"), 20);
    EXPECT_DOUBLE_EQ(LastBalance(main), -55.5);
}

TEST_F(BankEntryTest, AFailedLedgerWriteLeavesNeitherRowNorLine)
{
    TradeLine(7, 1000, "2024/6/1", main);
    const std::int32_t id = cash::SaveBankEntry(Entry(1, 400));
    ASSERT_GT(id, 0);
    // Refusing the insert of the line tests that the bank row is not left behind without it. The
    // two remaining lines are the trade and the first deposit.
    Sqlite("CREATE TRIGGER refuse BEFORE INSERT ON tblLog BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(cash::SaveBankEntry(Entry(4, 30)), 0);
    EXPECT_EQ(count("tblBank"), 1);
    EXPECT_EQ(count("tblLog"), 2);
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains("FRMADDBANKING")) << zvtest::LoggedErrors()[0].toStdString();

    // An edit whose rebalance fails keeps the entry as it was.
    Sqlite("DROP TRIGGER refuse");
    // This trigger stops only an update that sets Balance, so the save fails at the rebalancing
    // step. The row, the line and the balance must all return to the deposit: -1000 + 400 = -600.
    Sqlite("CREATE TRIGGER refuse BEFORE UPDATE OF Balance ON tblLog BEGIN SELECT RAISE(ABORT, 'refused'); END");
    BankEntry edit = Entry(2, 90);
    edit.bankId = id;
    EXPECT_EQ(cash::SaveBankEntry(edit), 0);
    EXPECT_DOUBLE_EQ(BankColumn(id, "Credit"), 400);
    EXPECT_DOUBLE_EQ(LogColumn(id, "Credit"), 400);
    EXPECT_DOUBLE_EQ(LastBalance(main), -600);
}

TEST_F(BankEntryTest, RemovingALineTakesItsEntryAndRebuildsLaterBalances)
{
    const std::int32_t deposit = cash::SaveBankEntry(Entry(1, 500));
    ASSERT_GT(deposit, 0);
    TradeLine(7, 100, "2024/6/12", main);
    // Removal goes by the log_ID of the line, not by the Bank_ID of the entry. Both ids are
    // fetched now because the deposit's line cannot be looked up once it is gone.
    const auto line = zv::CLng(scalar("SELECT log_ID FROM tblLog WHERE Bank_ID = ?", {deposit}));
    const auto later = zv::CLng(scalar("SELECT log_ID FROM tblLog WHERE Trade_IDOpen = 7"));
    EXPECT_DOUBLE_EQ(Balance(later), 400);

    ASSERT_TRUE(cash::RemoveBankLine(line));
    EXPECT_EQ(count("tblBank"), 0);
    EXPECT_EQ(count("tblLog"), 1);
    EXPECT_DOUBLE_EQ(Balance(later), -100);

    // A line already gone removes nothing, and the balances are rebuilt all the same.
    exec("UPDATE tblLog SET Balance = 0");
    ASSERT_TRUE(cash::RemoveBankLine(line));
    EXPECT_EQ(count("tblLog"), 1);
    EXPECT_DOUBLE_EQ(Balance(later), -100);
}

TEST_F(BankEntryTest, AFailedRemovalKeepsEverything)
{
    const std::int32_t deposit = cash::SaveBankEntry(Entry(1, 500));
    const auto line = zv::CLng(scalar("SELECT log_ID FROM tblLog WHERE Bank_ID = ?", {deposit}));
    // With the line's deletion refused, the bank row must stay too; otherwise the ledger would
    // keep a line whose entry no longer exists.
    Sqlite("CREATE TRIGGER refuse BEFORE DELETE ON tblLog BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(cash::RemoveBankLine(line));
    EXPECT_EQ(count("tblBank"), 1);
    EXPECT_EQ(count("tblLog"), 1);
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains("FRMBANKING"));
}

TEST_F(BankEntryTest, AnIdNoLongerStoredReadsAsNothing)
{
    // The result is empty rather than an entry full of zeros, so callers have to test it before
    // using it.
    EXPECT_FALSE(cash::ReadBankEntry(4242));
}

TEST(MonthItems, ItemsCountBackCalendarMonthsAndPeriodsCoverWholeMonths)
{
    // Item 1 is the current month and item n lies n - 1 months back, so item 31 is 30 months
    // before March 2024, September 2021. The 31st is the hard case: February has no such day, and
    // letting it run over would land item 2 in March again.
    const zv::Date today = zv::Date::FromYMD(2024, 3, 31);
    const struct {
        int item;
        int year, month;
    } cases[] = {{1, 2024, 3}, {2, 2024, 2}, {4, 2023, 12}, {31, 2021, 9}};
    for (const auto &c : cases) {
        const zv::Date d = cash::MonthItemDate(c.item, today);
        EXPECT_EQ(d.Year(), c.year) << c.item;
        EXPECT_EQ(d.Month(), c.month) << c.item;
    }
    const zv::Date december = zv::Date::FromYMD(2023, 12, 17);
    EXPECT_EQ(cash::FirstOfMonth(december), zv::Date::FromYMD(2023, 12, 1));
    EXPECT_EQ(cash::EndOfMonth(december), zv::Date::FromYMD(2023, 12, 31));
    EXPECT_EQ(cash::EndOfMonth(zv::Date::FromYMD(2024, 2, 3)), zv::Date::FromYMD(2024, 2, 29));
}

TEST_F(BankEntryTest, TheRegisterListsTheAccountsLinesOfThePeriodInDateOrder)
{
    // Lines are written out of date order, so the list can come out right only if the register
    // sorts by date. Trade 12 falls a day before the period and trade 10 belongs to savings.
    TradeLine(9, 100, "2024/6/20", main);
    TradeLine(8, 50, "2024/6/5", main);
    TradeLine(10, 70, "2024/6/5", savings);
    TradeLine(11, 30, "2024/7/1", main);
    TradeLine(12, 20, "2024/5/31", main);
    // A line whose type is missing is not listed.
    exec("UPDATE tblLog SET Transaction_Type_ID = 99 WHERE Trade_IDOpen = 11");
    const std::int32_t deposit = cash::SaveBankEntry(Entry(1, 500));

    zv::db::Recordset rs;
    cash::OpenRegister(rs, main, zv::Date::FromYMD(2024, 6, 1), zv::Date::FromYMD(2024, 7, 1));
    QStringList seen;
    // The part after the bar is the Bank_ID, empty for a trade and filled for a bank entry, which
    // tells the two sorts of line apart.
    for (; !rs.Eof(); rs.MoveNext())
        seen << zv::CStr(rs.Value("Description")) + "|" + NullfieldText(rs.Value("Bank_ID"));
    EXPECT_EQ(seen, QStringList({"Open Long BHP|", "Banking Transaction: Credit|" + QString::number(deposit),
                                 "Open Long BHP|"}));
}

} // namespace
