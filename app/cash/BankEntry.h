#pragma once
// Manual bank entries (tblBank) and their one cash-ledger line each: the kinds, the checks of an entry,
// its save, its reading back and the removal of a ledger line with its entry.
#include "common/LotState.h"

#include "runtime/Value.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace cash {

// The kinds are the kind list's indexes and the ledger lines' Transaction_Type_ID; 0 is "Select One".
constexpr int KindCount = 8;
QString KindText(int kind);
// The ledger description of an entry without notes.
QString KindLedgerText(int kind);
// Deposits and interest earned credit the account; every other kind debits it.
bool KindCredits(int kind);
// The tblBank column that holds the kind's amount; empty outside 1 to 7.
QString KindColumn(int kind);

struct BankEntry {
    std::int32_t bankId = 0; // 0 for a new entry
    int kind = 0;
    double amount = 0; // at 2 places, as the amount box reads
    zv::Date date;
    std::int32_t accountId = 0;
    QString notes;
    lot_state::Opened opened; // the stored entry as its window opened it; nothing for a new one
};

// The first check an entry fails, in the order the user is told. A deposit or a withdrawal is an amount
// above 0, its kind being its direction: a negative one is refused, its message naming the other kind.
enum class EntryCheck { Ok, Amount, Kind, NegativeDeposit, NegativeWithdrawal, FutureDate, Account };
EntryCheck CheckBankEntry(const BankEntry &entry, const zv::Date &today);
QString CheckMessage(EntryCheck check);

// The entry's columns as its save writes them.
lot_state::Columns BankColumns(const BankEntry &entry);

// Writes the entry's row, its ledger line and the rebuilt balances as one transaction, so a failure
// leaves nothing behind. An edit writes only what the trader changed (BankColumns of the entry against
// the untouched ones `opened` holds), and refuses a column another window changed too. Returns the entry's Bank_ID; 0
// when it failed (logged under `formName` and `routineName`), or when the entry edited has been deleted meanwhile
// (told; nothing stored).
std::int32_t SaveBankEntry(const BankEntry &entry, const QString &formName = QStringLiteral("frmAddBanking"),
                           const QString &routineName = QStringLiteral("btnSave_Click"));

// The stored entry; nothing when there is no row with that id. Errors are raised.
std::optional<BankEntry> ReadBankEntry(std::int32_t bankId);

// The amount the entry window shows for a stored row of that kind (a withdrawal's without its sign).
double ShownAmount(int kind, const zv::Variant &credit, const zv::Variant &debit, const zv::Variant &interest,
                   const zv::Variant &fees, const zv::Variant &gst, const zv::Variant &interestOut);

// Removes the ledger line `logId` and the manual entry it belongs to, then rebuilds the balances, as one
// transaction. A line already gone removes nothing and still rebuilds. False when it failed (logged under
// `formName` and `routineName`).
bool RemoveBankLine(std::int32_t logId, const QString &formName = QStringLiteral("frmBanking"),
                    const QString &routineName = QStringLiteral("grdBank_Click"));

} // namespace cash
