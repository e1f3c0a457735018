#pragma once
// The opening side of a trade as the trade window holds it, and what is done with it without a
// window: the checks before the save, the one-line description, the cash-ledger amount and the
// position shown for a stored trade.
#include "common/LotState.h"

#include "runtime/Value.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace trade_entry {

// The trade window's entries, by control name. Texts are the boxes' texts as shown.
struct OpenTradeEntry {
    int instrumentIndex = -1; // cmbInstrument
    QString instrumentText;
    std::int32_t instrumentId = 0;
    int longShort = -1; // cmbLongShort: 0 Long, 1 Short
    QString longShortText;
    QString securityCode; // txtSecurityCode
    QString price; // txtPrice
    bool priceChanged = false; // txtPrice.DataChanged
    QString qty; // txtQty
    bool callPutEnabled = false; // cmbCallPut
    int callPut = -1; // 0 Call, 1 Put
    bool multiplierEnabled = false; // txtNumberofShares
    QString multiplier;
    bool strikeEnabled = false; // txtStrike
    QString strike;
    bool optionCodeEnabled = false; // txtOptionCode
    QString optionCode;
    QString convRatio; // txtConvRatio
    zv::Date buyDate; // dtBuyDate
    bool expiryEnabled = false; // dtExpire
    zv::Date expireDate;
    int brokerIndex = -1; // cmbBroker
    std::int32_t brokerId = 0;
    QString brokerageInc, brokerageEx, brokerageGST;
    QString ochInc, ochEx, ochGST;
    QString stampDuty, target, stopLoss, leverage, margin;
    QString gstTotal; // lblGstTotal
    QString premiumTag; // lblPremium.Tag
    QString total; // lblTotal
    // hidden labels
    QString tradeId, accountId, systemId, financeId, insurance, writeId, notesId;
    // The edited lot as the window loaded it, with what its save writes when nothing is typed; nothing
    // remembered for a new trade.
    lot_state::Opened opened;
};

// The outcome of the save's checks: the first failing check's message and the control to correct,
// or a No to the question about a date far ahead.
struct SaveCheck {
    enum Outcome { Pass, Refused, Declined };
    Outcome outcome = Pass;
    QString message;
    QString focus; // object name of the control that gets the focus
};

// Whether the instrument's multiplier is its code's contract size (an option's, a future's), which the
// save may store for later trades; a CFD's or an ISF's is the lot's own and never changes the code's.
bool MultiplierIsTheCodes(const QString &instrumentText);

// The question asked before accepting an open date more than seven days ahead.
QString FutureDateQuestion();
// Whether `date` is more than seven days after `today`: such a date is only taken after that question.
bool IsFarAhead(const zv::Date &date, const zv::Date &today);

// Runs the checks in their fixed order. `askFutureDate` is asked the question and answers true to go on.
SaveCheck CheckOpenTrade(const OpenTradeEntry &entry, const zv::Date &today, int decimals,
                         const std::function<bool(const QString &question)> &askFutureDate);

// The trade's one-line description (the confirmation window shows it; it is the ledger line's text).
QString DescribeOpenTrade(const OpenTradeEntry &entry, int decimals);

// The trade's cash-ledger line: one side carries the amount, the other is 0.
struct LedgerAmount {
    double credit = 0;
    double debit = 0;
};
// An unleveraged short is a credit of its value less fees; every other trade a debit of value plus
// fees, a leveraged short included.
LedgerAmount OpeningLedgerAmount(double totalCost, double leverage, bool isShort, double brokerageIn, double ochFees,
                                 double stampDutyIn);

// Position and total shown for a stored trade, from its TotalCost and stored fees.
struct StoredPosition {
    QString premium; // lblPremium
    QString total; // lblTotal
};
StoredPosition StoredTradePosition(const QString &premiumNormal, bool isShort, double leverage, double brokerageIn,
                                   double ochFees, double stampDutyIn);

} // namespace trade_entry
