/*
 * Checks, stores, reads and removes the bank entries of tblBank and keeps them in step with their
 * ledger lines in tblLog. A kind number drives the work: one table turns it into the shown text,
 * the money column and the ledger wording. CheckBankEntry tests an entry and CheckMessage words
 * the refusal, while SaveBankEntry writes the row and its ledger line and rebuilds the balances in
 * one transaction. RemoveBankLine starts from the ledger line and deletes both rows. A withdrawal
 * is stored as a negative Debit but handled as a positive amount elsewhere.
 */
#include "cash/BankEntry.h"

#include "common/Globals.h"
#include "common/JoinedTransaction.h"
#include "common/LotState.h"
#include "common/capplog.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "db/Recordset.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

#include <cmath>

namespace cash {

namespace {

// The column is the tblBank field that holds the amount, and ledger is the description used when
// an entry has no notes.
struct Kind {
    const char *text;
    const char *column;
    const char *ledger;
};

// Index order is the stored kind; the texts are the ones users have always seen.
constexpr Kind kKinds[KindCount] = {
    {"Select One", "", ""},
    {"Deposit $", "Credit", "Banking Transaction: Credit"},
    {"Withdraw $", "Debit", "Banking Transaction: Debit"},
    {"Interest - Income", "Interest", "Interest earnt"},
    {"Fees - Expense", "Fees", "Fees"},
    {"Trading Costs - Expense", "Fees", "Trading Expense"},
    {"Tax Payment - Expense", "GST_Payment", "GST Payment"},
    {"Interest - Expense", "InterestOut", "Interest Paid"},
};

// Each money column stands here once, although kinds 4 and 5 share Fees. BankColumns writes only
// the columns listed, so a new one in kKinds belongs here too.
const char *const kMoneyColumns[] = {"Credit", "Debit", "Interest", "Fees", "GST_Payment", "InterestOut"};

// Kind 0 is the Select One prompt: it has a text but cannot be stored.
bool Savable(int kind)
{
    return kind >= 1 && kind < KindCount;
}

double Number(const zv::Variant &v)
{
    return zv::CDbl(FieldValue(v));
}

} // namespace

QString KindText(int kind)
{
    return kind >= 0 && kind < KindCount ? InCurrency(QString::fromLatin1(kKinds[kind].text)) : QString();
}

QString KindLedgerText(int kind)
{
    return Savable(kind) ? QString::fromLatin1(kKinds[kind].ledger) : QString();
}

// Deposits and interest income go to the credit side of the ledger; SaveBankEntry puts every other
// kind on the debit side.
bool KindCredits(int kind)
{
    return kind == 1 || kind == 3;
}

QString KindColumn(int kind)
{
    return Savable(kind) ? QString::fromLatin1(kKinds[kind].column) : QString();
}

// The first failed test decides the answer, so an entry with neither amount nor kind reports the
// amount. Only deposits and withdrawals refuse a minus sign; a fee of -5 passes. Dates are
// compared by whole day, so a later hour today is not in the future.
EntryCheck CheckBankEntry(const BankEntry &entry, const zv::Date &today)
{
    if (entry.amount == 0)
        return EntryCheck::Amount;
    if (!Savable(entry.kind))
        return EntryCheck::Kind;
    if (entry.amount < 0 && entry.kind == 1)
        return EntryCheck::NegativeDeposit;
    if (entry.amount < 0 && entry.kind == 2)
        return EntryCheck::NegativeWithdrawal;
    if (entry.date.DayNumber() > today.DayNumber())
        return EntryCheck::FutureDate;
    if (entry.accountId == 0)
        return EntryCheck::Account;
    return EntryCheck::Ok;
}

QString CheckMessage(EntryCheck check)
{
    switch (check) {
    case EntryCheck::Amount: return QStringLiteral("You have not entered an amount to adjust your account by.");
    case EntryCheck::Kind: return QStringLiteral("You have not selected the type of transaction this is.");
    case EntryCheck::NegativeDeposit:
        return QStringLiteral("A deposit cannot be a negative amount. To take money out of the account, choose \"") +
               KindText(2) + QStringLiteral("\" and enter the amount without a minus sign.");
    case EntryCheck::NegativeWithdrawal:
        return QStringLiteral("A withdrawal cannot be a negative amount. To put money into the account, choose \"") +
               KindText(1) + QStringLiteral("\" and enter the amount without a minus sign.");
    case EntryCheck::FutureDate: return QStringLiteral("Please select a date that is not in the future.");
    case EntryCheck::Account: return QStringLiteral("Please select which account this transaction is for.");
    case EntryCheck::Ok: break;
    }
    return QString();
}

// Lists what to store as column, value and label. A withdrawal of 50 gives Debit -50 and zero in
// the other money columns.
lot_state::Columns BankColumns(const BankEntry &entry)
{
    lot_state::Columns columns;
    const QString column = KindColumn(entry.kind);
    const zv::Currency amount = zv::Currency::FromDouble(entry.amount);
    // Every money column is listed, so an entry changed from Deposit to Fees carries a zero for
    // its old Credit and does not keep both amounts.
    for (const char *money : kMoneyColumns) {
        zv::Currency value;
        if (column == QLatin1String(money))
            value = entry.kind == 2 ? zv::Currency() - amount : amount;
        columns.push_back({QString::fromLatin1(money), value, QStringLiteral("Amount")});
    }
    columns.push_back({QStringLiteral("Trans_Type"), entry.kind, QStringLiteral("Transaction Type")});
    columns.push_back({QStringLiteral("Account_ID"), entry.accountId, QStringLiteral("Account")});
    // The day alone is stored: a serial of 45000.75 becomes 45000.
    columns.push_back({QStringLiteral("TransDate"), zv::Date(std::floor(entry.date.Serial())), QStringLiteral("Date")});
    columns.push_back({QStringLiteral("Notes"), entry.notes.isEmpty() ? zv::Variant::Null() : zv::Variant(entry.notes),
                       QStringLiteral("Notes")});
    return columns;
}

// Returns the Bank_ID of the stored row, or 0 when the kind cannot be stored or a zv::Error was
// caught. Only the kind is tested here; the other rules are CheckBankEntry's.
std::int32_t SaveBankEntry(const BankEntry &entry, const QString &formName, const QString &routineName)
{
    if (!Savable(entry.kind))
        return 0;
    try {
        zv::db::Connection &connection = Globals::Portfolio();
        std::int32_t bankId = 0;
        {
            // The row, its ledger line and the balances stand or fall together.
            common::JoinedTransaction transaction(connection);
            // Deleted in the register meanwhile: the edit must not come back as a new entry.
            lot_state::RaiseUnlessAsOpened(connection, lot_state::Row::BankEntry, entry.bankId, entry.opened);
            zv::db::Recordset bank;
            bank.SetIndex(QStringLiteral("PrimaryKey"));
            bank.Open(QStringLiteral("tblBank"), connection, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                      zv::db::adCmdTableDirect);
            bool found = false;
            // An id of 0 skips the search and adds a row.
            if (entry.bankId > 0) {
                bank.Seek(zv::Variant(entry.bankId));
                found = !bank.Eof();
            }
            if (!found)
                bank.AddNew();
            const bool kept = lot_state::PutEdited(bank, lot_state::Row::BankEntry, entry.opened, BankColumns(entry));
            bank.SetValue("AutoTrans", false);
            bank.Update();
            // Read after Update because a row just added has an id that entry does not hold.
            bankId = zv::CLng(bank.Value("Bank_ID"));
            // The ledger line of the entry as it is now stored, when what the trader left is another window's.
            BankEntry stored = entry;
            if (kept) {
                // The kind is read first since it names the column holding the amount. A stored
                // Debit of -50 becomes 50 again, so the ledger call below gets the same sign as
                // from a typed entry.
                stored.kind = zv::CLng(FieldValue(bank.Value("Trans_Type")));
                const QString column = KindColumn(stored.kind);
                // A withdrawal is stored with its sign turned.
                const double amount = column.isEmpty() ? 0 : Number(bank.Value(column));
                stored.amount = stored.kind == 2 ? -amount : amount;
                stored.date = zv::CDate(bank.Value("TransDate"));
                stored.accountId = zv::CLng(FieldValue(bank.Value("Account_ID")));
                stored.notes = NullfieldText(bank.Value("Notes"));
            }
            bank.Close();

            const QString description = stored.notes.isEmpty() ? KindLedgerText(stored.kind) : stored.notes;
            const bool credit = KindCredits(stored.kind);
            // The amount goes to one side and zero to the other: a deposit of 200 passes 200 and
            // 0, a fee of 15 passes 0 and 15. The bankId ties the line to its row, which
            // RemoveBankLine relies on.
            AddTransLog(credit ? stored.amount : 0, credit ? 0 : stored.amount, description, bankId, 0, false,
                        StorageDate(stored.date), 0, stored.kind, stored.accountId, 0, 0, 0);
            // Every account is rebuilt, so an entry moved to another account leaves both right.
            ReSyncLog(stored.accountId);
            transaction.Commit();
        }
        return bankId;
    } catch (const zv::Error &e) {
        // A refusal is shown to the user; other errors go to the log. The transaction object is
        // already destroyed here, so none is held open behind the message box.
        if (lot_state::IsRefusal(e))
            ShowMessage(e.Description(), zv::ui::buttons::OK, zv::ui::icon::Information);
        else
            LogToAppLog(capplog::Form, formName, routineName, e);
    }
    return 0;
}

// Takes the amount from the column of the kind. The absolute value drops the minus sign of a
// stored withdrawal, so -50 shows as 50, and an unknown kind gives 0.
double ShownAmount(int kind, const zv::Variant &credit, const zv::Variant &debit, const zv::Variant &interest,
                   const zv::Variant &fees, const zv::Variant &gst, const zv::Variant &interestOut)
{
    switch (kind) {
    case 1: return Number(credit);
    case 2: return std::fabs(Number(debit));
    case 3: return Number(interest);
    case 4:
    case 5: return Number(fees);
    case 6: return Number(gst);
    case 7: return Number(interestOut);
    default: return 0;
    }
}

// Gives nullopt when no row has this id. The kind is read before the amount because ShownAmount
// needs it.
std::optional<BankEntry> ReadBankEntry(std::int32_t bankId)
{
    zv::db::Recordset bank;
    bank.SetIndex(QStringLiteral("Bank_ID"));
    bank.Open(QStringLiteral("tblBank"), Globals::Portfolio(), zv::db::adOpenStatic, zv::db::adLockReadOnly,
              zv::db::adCmdTableDirect);
    bank.Seek(zv::Variant(bankId));
    if (bank.Eof())
        return std::nullopt;
    BankEntry entry;
    entry.bankId = bankId;
    entry.kind = zv::CLng(FieldValue(bank.Value("Trans_Type")));
    entry.amount = ShownAmount(entry.kind, bank.Value("Credit"), bank.Value("Debit"), bank.Value("Interest"),
                               bank.Value("Fees"), bank.Value("GST_Payment"), bank.Value("InterestOut"));
    // A row without a date leaves entry.date at its default, since there is nothing to convert.
    const zv::Variant date = bank.Value("TransDate");
    if (!date.IsNull() && !date.IsEmpty())
        entry.date = zv::CDate(date);
    entry.accountId = zv::CLng(FieldValue(bank.Value("Account_ID")));
    entry.notes = NullfieldText(bank.Value("Notes"));
    bank.Close();
    return entry;
}

// Takes the id of a ledger line, not of a bank entry. A line that is already gone is no failure:
// ReSyncLog still runs and true is returned. False means a zv::Error was caught and logged.
bool RemoveBankLine(std::int32_t logId, const QString &formName, const QString &routineName)
{
    try {
        zv::db::Connection &connection = Globals::Portfolio();
        common::JoinedTransaction transaction(connection);
        zv::db::Recordset log;
        log.SetIndex(QStringLiteral("log_ID"));
        log.Open(QStringLiteral("tblLog"), connection, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                 zv::db::adCmdTableDirect);
        log.Seek(zv::Variant(logId));
        std::int32_t accountId = 0;
        if (!log.Eof()) {
            accountId = zv::CLng(FieldValue(log.Value("Account_ID")));
            const std::int32_t bankId = zv::CLng(FieldValue(log.Value("Bank_ID")));
            // A zero Bank_ID means the ledger line has no bank entry, so that line alone is
            // removed.
            if (bankId != 0) {
                zv::db::Recordset bank;
                bank.SetIndex(QStringLiteral("Bank_ID"));
                bank.Open(QStringLiteral("tblBank"), connection, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                          zv::db::adCmdTableDirect);
                bank.Seek(zv::Variant(bankId));
                if (!bank.Eof())
                    bank.Delete();
                bank.Close();
            }
            log.Delete();
        }
        log.Close();
        // The account id was copied out before its row was deleted. Rebuilding ahead of the commit
        // keeps balances and deletion together: if it throws, the rows stay.
        ReSyncLog(accountId);
        transaction.Commit();
        return true;
    } catch (const zv::Error &e) {
        // The transaction has rolled back by now: nothing of the removal is kept.
        LogToAppLog(capplog::Form, formName, routineName, e);
    }
    return false;
}

} // namespace cash
