#pragma once
// An option lot closed by exercise, assignment or expiry, and a security's open lots rescaled by a
// split or consolidation. Each save is one transaction that ends with one rebuild of the balances.
#include "common/LotState.h"

#include "db/Connection.h"
#include "runtime/Value.h"

#include <QString>
#include <cstdint>

namespace closing {

// A box's or label's number read whole, as every box is read (common::NumberOrZero); 0 for "" and for a
// text that holds no number.
double BoxValue(const QString &text);

// ---- exercise and expiry

// The lot as the exercise frames show it.
struct OptionLot {
    bool found = false;
    std::int32_t buyId = 0;
    QString strike; // in the regional money form, to the cent
    QString underlying; // "###,###,###": contracts x units per contract
    QString contracts; // Opening_Qty, the count the save compares with
    QString totalPrice; // the same: strike x underlying
    QString code;
    std::int32_t codeId = 0;
    QString tax; // the opening broker's Taxrate
    zv::Date expireDate;
    lot_state::Opened opened; // the lot as read, which the save acts on only while it is still that lot
};
// The lot with its opening broker and code; not found when either is missing.
OptionLot ReadOptionLot(zv::db::Connection &db, std::int32_t buyId);

// A fee typed including tax: its part without tax and its tax, at the broker's rate.
struct FeeParts {
    QString inc, ex, tax;
};
FeeParts SplitFee(const QString &incText, const QString &rateText);
// "####,###0.00" of a sum of box values.
QString FeeTotal(const QString &a, const QString &b);

struct ExpireEntry {
    std::int32_t buyId = 0;
    bool isExercise = false;
    int mode = 0; // 0 expired, 1 to 4 the exercise frames
    QString exerciseQty; // txtExerciseQty(mode)
    QString contracts; // the frame's count (lblQty(mode).Tag)
    zv::Date date;
    QString code; // lblCode
    QString och, ochEx, ochGST, brokerage, brokerageEx, brokerageGST;
    lot_state::Opened opened; // the lot as the window read it
};
// The count checks of an exercise; "" when it may go ahead (an expiry has none).
QString CheckExpire(const ExpireEntry &entry);
// The question before the save.
QString ExpireQuestion(const ExpireEntry &entry, const QString &dateFormat);

enum class ExpireResult { Saved, NotFound, AlreadyClosed, Changed, Failed };
// Closes the lot (splitting off the contracts not exercised). Messages for a lot missing, closed or
// changed (split, consolidated, moved to another code) since the window read it are shown here; a failure is logged
// under "frmExerciseExpire" / "ExpireTrade". Only Saved writes anything.
ExpireResult ExpireTrade(const ExpireEntry &entry);

// ---- splits and consolidations

struct SplitSecurity {
    bool found = false; // an open lot of the code and instrument exists
    QString instrument;
    std::int32_t instrumentId = 0;
    std::int32_t codeId = 0;
    QString company, code;
    double owned = 0; // open quantity over every account
};
SplitSecurity ReadSplitSecurity(zv::db::Connection &db, std::int32_t buyId);

// The new total: |owned x held / now| rounded once, halves to even; 0 when either side is 0.
double SplitTotal(double owned, double held, double now);

struct SplitEntry {
    std::int32_t codeId = 0;
    std::int32_t instrumentId = 0;
    QString company, code;
    QString held, now; // the two boxes
    zv::Date date;
};
// The refusal before the question: figures missing, or no open lot to adjust; "" otherwise.
QString CheckSplit(const SplitEntry &entry);
// Rescales every open lot of the code and instrument. False (logged under "frmSplit" /
// "cmdSave_Click", nothing written) on failure.
bool SaveSplit(const SplitEntry &entry, int decimals);

} // namespace closing
