#include "options/CoveredCall.h"

#include "options/Worksheet.h"

#include "runtime/Value.h"

namespace options {

namespace {

double Rounded(double value)
{
    return zv::Round(value, 2, zv::Rounding::HalfEven);
}

// A rounded figure in the plain number form, with no grouping and no trailing zeros: "12.5%".
QString Percent(double value)
{
    return zv::CStr(zv::Variant(value)) + QLatin1Char('%');
}

} // namespace

CheckMessage CoveredCallMessage(CoveredCallCheck check)
{
    switch (check) {
    case CoveredCallCheck::None: break;
    case CoveredCallCheck::Strike:
        return {QStringLiteral("What is the strike price of the option?"), QStringLiteral("txtStrikePrice")};
    case CoveredCallCheck::Expiry: return {QStringLiteral("Expiry date must be at least one day form today."), {}};
    case CoveredCallCheck::Shares:
        return {QStringLiteral("How many shares are in the option contract?"), QStringLiteral("txtSharesinoption")};
    case CoveredCallCheck::OptionPrice:
        return {QStringLiteral("What is the price of the option contract?"), QStringLiteral("txtOptionPrice")};
    case CoveredCallCheck::StockPrice:
        return {QStringLiteral("What is the current price of the stock?"), QStringLiteral("txtStockPrice")};
    case CoveredCallCheck::Contracts:
        return {QStringLiteral("How many contracts are you writing?"), QStringLiteral("txtQty")};
    case CoveredCallCheck::Estimate:
        return {QStringLiteral("What is your estimated stock price at expiry?"),
                QStringLiteral("txtStocknotExercised")};
    }
    return {};
}

CoveredCallResult CalcProfit(const CoveredCallInputs &in)
{
    CoveredCallResult out;
    const double K = Read(in.strike, 2);
    const double N = Read(in.shares, 2);
    const double Po = Read(in.optionPrice, 2);
    const double Bo = Read(in.optionBrokerage, 2);
    const double S = Read(in.stockPrice, 2);
    const double Bs = Read(in.stockBrokerage, 2);
    const double Q = Read(in.contracts, 2);
    const double E = Read(in.estimate, 2);

    // Only zero is refused: a negative figure is the user's to enter.
    if (K == 0) {
        out.refused = CoveredCallCheck::Strike;
        return out;
    }
    const int D = zv::CInt(zv::Variant(static_cast<double>(in.expiry.DayNumber() - in.today.DayNumber())));
    const std::pair<bool, CoveredCallCheck> checks[] = {
        {D < 1, CoveredCallCheck::Expiry},        {N == 0, CoveredCallCheck::Shares},
        {Po == 0, CoveredCallCheck::OptionPrice}, {S == 0, CoveredCallCheck::StockPrice},
        {Q == 0, CoveredCallCheck::Contracts},    {E == 0, CoveredCallCheck::Estimate},
    };
    for (const auto &[fails, check] : checks)
        if (fails) {
            out.refused = check;
            return out;
        }
    out.days = D;

    out.stockExercised = Money(K, 2);
    out.stockNon = out.stockHeld = Money(E, 2);

    const double capital = S * N * Q;
    const double premium = Po * N * Q;
    const double gainExercised = (K - S) * N * Q;
    const double gainSold = (E - S) * N * Q;

    const double incomeSold = Rounded(gainSold + premium - Bo - Bs);
    const double yieldSold = Rounded(incomeSold / capital * 100);
    const double yearlySold = Rounded(yieldSold / D * 365.2);
    const double incomeExercised = Rounded(gainExercised + premium - Bo - Bs);
    const double yieldExercised = Rounded(incomeExercised / capital * 100);
    const double yearlyExercised = Rounded(yieldExercised / D * 365);
    const double incomeHeld = Rounded(premium - Bo - Bs);
    const double yieldHeld = Rounded(incomeHeld / capital * 100);
    const double yearlyHeld = Rounded(yieldHeld / D * 365.2);

    // The fees are paid to hold the position, so the share must recover them as it recovers its price.
    const double atRisk = capital + Bo + Bs - premium;
    const double breakEven = Rounded(atRisk / (N * Q));
    // A break-even of 0 has no move to it; an old figure beside the new ones would mislead.
    out.percentMove = breakEven == 0 ? QString() : Percent(Rounded((breakEven - S) / breakEven * 100));
    out.maxGain = Money(incomeExercised >= incomeSold ? incomeExercised : incomeSold, 2);
    out.maxRisk = Money(atRisk, 2);

    out.breakEven = Money(breakEven, 2);
    out.incomeExercised = Money(incomeExercised, 2);
    out.incomeNon = Money(incomeSold, 2);
    out.incomeHeld = Money(incomeHeld, 2);
    out.yieldExercised = Percent(yieldExercised);
    out.yieldNon = Percent(yieldSold);
    out.yieldHeld = Percent(yieldHeld);
    out.yearlyExercised = Percent(yearlyExercised);
    out.yearlyNon = Percent(yearlySold);
    out.yearlyHeld = Percent(yearlyHeld);
    out.caption = QStringLiteral("Results for %1 day strategy").arg(D);
    return out;
}

} // namespace options
