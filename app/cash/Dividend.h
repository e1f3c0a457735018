#pragma once
// A dividend or distribution (tblDividend) and its one cash-ledger line: the calculation the window runs
// while the user types, the columns each mode stores, the line of a paid dividend, and the save.
#include "common/LotState.h"

#include "runtime/Value.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace cash {

// The boxes the calculation reads, as typed.
struct DividendInputs {
    QString qty, rate, withholding, franking, companyTax;
};

struct DividendResults {
    double net = 0, franked = 0, unfranked = 0, imputation = 0;
};

// Inputs read as kept (letters and empty boxes read 0), whatever places the portfolio shows prices with;
// the money rounded to the cent, halves to even. A company tax rate of 100 or more gives no imputation
// credit.
DividendResults CalcDividend(const DividendInputs &inputs);

// The imputation credit of a franked amount at the company tax rate typed, to the cent.
double ImputationCredit(double franked, const QString &companyTax);

// The message naming the rate box when the rate has more places than the 6 it is read, stored and shown
// with; empty otherwise. Worked out at fewer it would pay another amount than the trader was paid.
QString RateNotKept(const QString &rate);

constexpr std::int32_t StatusPaid = 1;
constexpr std::int32_t TypeDrp = 4;

// One dividend as the window holds it: the chosen ids and list texts, and the boxes' texts.
struct DividendRecord {
    std::int32_t dividendId = 0; // 0 for a new dividend
    bool reinvested = false;
    std::int32_t accountId = 0, codeId = 0, systemId = 0, statusId = 0, typeId = 0;
    zv::Date datePaid;
    QString typeText, codeText, accountText, systemText;
    QString qty, rate, withholding, franking, companyTax, foreignIncome, foreignCredit;
    QString unfranked, frankedTotal, imputation, netTotal, totalDividend;
    lot_state::Opened opened; // the stored dividend as its window opened it; nothing for a new one
};

struct LedgerLine {
    int type = 0;
    double credit = 0, debit = 0;
    QString description;
};

// The boxes of a cash dividend whose figures can be out of bounds although they fit their columns.
enum class DividendBox { None, Rate, Withholding, Franking, CompanyTax };
struct DividendRefusal {
    DividendBox box = DividendBox::None;
    QString message; // names the box; empty when nothing is refused
};
// The first figure of a cash dividend that cannot be right: a negative rate per share, a withholding tax
// below 0 or above the dividend it is taken from, a franking outside 0 to 100 %, a company tax rate
// outside 0 to below 100 %. A reinvested dividend has none of these boxes.
DividendRefusal CheckDividendFigures(const DividendRecord &record);

// The ledger line of a paid dividend: a cash one credits its net total whatever its sign; a reinvested
// one credits a positive total and debits the magnitude of one of 0 or less.
LedgerLine DividendLine(const DividendRecord &record);

// The quantity owned as it is stored and worked with: a managed fund's units to their places.
double SharesOwned(const QString &qty);

// The dividend's columns as its save writes them.
lot_state::Columns DividendColumns(const DividendRecord &record);

// Writes the row (of an edit, only what the trader changed: a column another window changed too is
// refused), then for a paid dividend its one ledger line, for a forecast the removal of the lines
// it had, and the rebuilt balances: one transaction, so a failure leaves nothing. The dividend's id; 0
// when it failed (logged under "frmDividend" and "cmdSave_Click"), or the code, account or system, or the
// dividend edited, has been deleted meanwhile (told, naming it).
std::int32_t SaveDividend(const DividendRecord &record);

// The stored dividend with its boxes' texts as the window shows them (amounts in currency, the franking
// and company tax rate as percentages); nothing when the id is not stored.
// Errors are raised.
std::optional<DividendRecord> ReadDividend(std::int32_t dividendId);

// The quantity of a code an account holds: its open long lots of shares, warrants, CFDs, trusts and
// managed funds. Errors are raised.
double HeldQuantity(std::int32_t accountId, std::int32_t codeId);

} // namespace cash
