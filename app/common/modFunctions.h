#pragma once
// The shared routines of the program: recordsets and fields, the cash ledger,
// security codes, lot splitting, files, dates and numbers. (Drop-down lists and control texts:
// modLists.h, with the windows.)
#include "db/Recordset.h"
#include "runtime/Value.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// ---- recordsets, fields, lists

// Opens `sql` on PortfolioConnection with the values bound to its `?` marks, and keeps the
// statement in SqlText. On failure the error is reported and the recordset comes back unopened
// (inside a caller's transaction the error goes back to the caller instead).
std::unique_ptr<zv::db::Recordset> OpenRS(const QString &sql, int cursorType = zv::db::adOpenForwardOnly,
                                          int lockType = zv::db::adLockReadOnly, int options = zv::db::adCmdText,
                                          const std::vector<zv::Variant> &params = {});
inline std::unique_ptr<zv::db::Recordset> OpenRS(const QString &sql, const std::vector<zv::Variant> &params)
{
    return OpenRS(sql, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, params);
}
// Closes and releases the recordset; never fails. The reference is cleared.
void CloseRS(std::unique_ptr<zv::db::Recordset> &rs);

// The field's value, or "" for Null. A field that cannot be read is reported; the result is Empty.
zv::Variant Nullfield(const zv::db::Field &field);
zv::Variant Nullfield(const zv::Variant &value);
// The same as text: "" for Null.
QString NullfieldText(const zv::Variant &value);
// The value, or the integer 0 for Null, Empty and "".
zv::Variant FieldValue(const zv::db::Field &field);
zv::Variant FieldValue(const zv::Variant &value);

// The value to store from an entry's text: "" gives 0 (numeric) or Null; a numeric entry gives its
// leading number ("1,250" is 1, "12abc" 12, "abc" 0); other text is returned unchanged.
zv::Variant NullIt(const QString &text, bool numeric);

// ---- cash ledger (tblLog)

// Adds the ledger row of one transaction, or rewrites the row it already has (found by its link
// column). The balance written is provisional until ReSyncLog. `Log_date` is in the storage form
// "yyyy/m/d". Joins the caller's transaction: inside one an error is raised for the caller; outside
// one it is logged and the result is false.
bool AddTransLog(double Credit, double Debit, const QString &Description, std::int32_t Bank_ID,
                 std::int32_t Trade_IDOpen, bool ByTrade, const QString &Log_date, std::int32_t Trade_IDCLose,
                 std::int32_t Transaction_Type_ID, std::int32_t Account_ID, std::int32_t Dividend_ID,
                 std::int32_t Capital_ID, std::int32_t Code_Split_ID);

// Rebuilds the running balance of every row of every account, in Log_date, log_ID order, in one
// transaction. The arguments do not narrow the work. Errors as AddTransLog.
bool ReSyncLog(std::int32_t Account_ID, const QString &FromDate = QString());

// ---- security codes and lots

// The Code_ID of `Code` (upper-cased), added with the portfolio's defaults when new; asks whether to
// store a changed contract multiplier. 0 for an empty code or a failed lookup.
std::int32_t AddCheckCode(const QString &Code, double ContractSize);

// Splits the open lot `Buy_ID`: it keeps `Qty` units, a new open lot takes the rest. The entry fees,
// their tax, the stamp duty and the finance charged so far (its entries included) are shared by
// quantity, so the rest goes on being financed from the day the lot had reached and nothing is
// counted twice. Writes both opening ledger lines and rebuilds the balances, all in one transaction.
// A quantity of 0 or less, or not less than the lot's, is refused with a message. Errors as
// AddTransLog. With `ReSync` false the balances are left for the caller to rebuild once, after all
// its lines.
bool SplitTrade(std::int32_t Buy_ID, double Qty, const QString &Code, bool ReSync = true);

// What opening a lot cost beside its price, and the finance it has been charged: the amounts a split
// shares between its two parts.
struct LotCosts {
    double brokerageIn = 0, brokerageEx = 0, brokerageGST = 0; // BrokerageIn, Brokerage_Ex_In, Brokerage_GST_In
    double och = 0, ochEx = 0, ochGST = 0; // OCHFees, OCH_Ex_In, OCH_GST_In
    double gst = 0; // GST: the tax on both fees
    double stampDuty = 0; // StampDutyIn
    double finance = 0; // Finance_Total
};
LotCosts ReadLotCosts(const zv::db::Recordset &lot);
// The share of `part` units of a lot of `whole`: each amount by quantity, to the cent, with the parts
// of a fee still adding up to it. The other part's share is the lot's less this one, exactly.
LotCosts ShareOfLotCosts(const LotCosts &lot, double part, double whole);
// What the close window counts against a lot: its finance less its entry fees and stamp duty.
double CostsAgainstLot(const LotCosts &costs);

// ---- files

// The password portfolio files are opened with: the configuration value "DatabasePassword".
QString DatabasePassword();

// The text without the characters of `chars` (exact comparison).
QString StripIlligalChars(const QString &text, const QString &chars);
// A new, unpredictable path "<temp>/jjr<random>.<ext>", created empty and exclusively, beside the
// reserving "<temp>/jjr<random>.TMP". "" (logged) when it cannot be made.
QString fGetTempFile(const QString &extension);
// True for an existing file or folder (hidden ones too), or a pattern with a match; false for "",
// a path ending in "/", and the root.
bool FileExists(const QString &path);

// ---- dates and numbers

// Replaces "." and "-" by "/" in `dateText`, then gives "d-m-yyyy" (display) or "yyyy/m/d". "" for
// a text of at most one character. A text that is not a date gives today's short date, with a message.
QString FormatDate(QString &dateText, bool display);
// A date typed into a box: in the portfolio's DateFormat first, then any form the runtime reads
// (TryParseDate). False for a text that is not a date, "31/02/2027" among them.
bool ReadTypedDate(const QString &typed, zv::Date &out);
// What a box says of a typed text that is not a date, naming the box.
QString NotADateMessage(const QString &box, const QString &typed);
// The storage form "yyyy/m/d" of a date.
QString StorageDate(const zv::Date &date);
// The last day of the date's month (with its time). An empty text is first set to today's short date.
zv::Date LastOfMonth(QString &dateText);
// Rounds halves towards +infinity; 0 when the value is beyond the decimal range.
double RoundNumber(double value, double places);
// Drops every "%" from `text`; its number rounded half away from zero to `decimals`; 0 when not a number.
double PercentValue(QString &text, std::int16_t decimals);
// 0 when either operand is 0; otherwise the quotient (6 when it is too large).
double SafeDivide(double dividend, double divisor);
