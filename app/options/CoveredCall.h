#pragma once
// The covered-call calculator's sums: shares bought and calls written on them, their income, yield and
// yearly return for three outcomes at expiry, the break-even and the move to it. Texts in, texts out,
// so it runs without a window.
#include "runtime/Value.h"

#include <QString>

namespace options {

// The window's boxes as they hold them, and the two dates.
struct CoveredCallInputs {
    QString strike; // txtStrikePrice
    zv::Date expiry; // dtexpiry
    zv::Date today;
    QString shares; // txtSharesinoption: shares in one contract
    QString optionPrice; // txtOptionPrice: premium a share
    QString optionBrokerage; // txtoptionbrokerage
    QString stockPrice; // txtStockPrice: paid a share
    QString stockBrokerage; // txtStockBrokerage
    QString contracts; // txtQty
    QString estimate; // txtStocknotExercised: the share price expected at expiry
};

// The first input refused, in the order they are checked.
enum class CoveredCallCheck { None, Strike, Expiry, Shares, OptionPrice, StockPrice, Contracts, Estimate };

// Its message and the box to put the focus in ("" for the date, which keeps its value).
struct CheckMessage {
    QString text;
    QString focus;
};
CheckMessage CoveredCallMessage(CoveredCallCheck check);

// The label texts of one calculation.
struct CoveredCallResult {
    CoveredCallCheck refused = CoveredCallCheck::None;
    int days = 0;
    QString stockExercised, stockNon, stockHeld; // lblStockExercised, lblStockNon, lblStockHeld
    QString incomeExercised, incomeNon, incomeHeld; // lblExercisedIncome, lblIncomeNon, lblIncomeHeld
    QString yieldExercised, yieldNon, yieldHeld; // lblExercisedYied, lblYieldNon, lblYieldHeld
    QString yearlyExercised, yearlyNon, yearlyHeld; // lblExercisedYearly, lblYearlyNon, lblYearlyHeld
    QString breakEven; // lblBreakEven
    QString percentMove; // lblPercentMove: "" when the break-even is 0
    QString maxGain, maxRisk; // lblMaxGain, lblMaxRisk
    QString caption; // the results frame's
};

// Checks the inputs and works out every figure. A number of days beyond 16 bits raises Overflow.
CoveredCallResult CalcProfit(const CoveredCallInputs &inputs);

} // namespace options
