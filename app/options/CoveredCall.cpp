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

    // Each figure from the unrounded ones it derives from: a yearly return from the yield as shown would
    // carry the yield's rounding, multiplied by 365 / D.
    const double incomeSold = gainSold + premium - Bo - Bs;
    const double yieldSold = incomeSold / capital * 100;
    const double yearlySold = yieldSold / D * 365.2;
    const double incomeExercised = gainExercised + premium - Bo - Bs;
    const double yieldExercised = incomeExercised / capital * 100;
    const double yearlyExercised = yieldExercised / D * 365;
    const double incomeHeld = premium - Bo - Bs;
    const double yieldHeld = incomeHeld / capital * 100;
    const double yearlyHeld = yieldHeld / D * 365.2;

    // The fees are paid to hold the position, so the share must recover them as it recovers its price.
    const double atRisk = capital + Bo + Bs - premium;
    const double breakEven = atRisk / (N * Q);
    // A break-even shown as 0 has no move to it; an old figure beside the new ones would mislead.
    out.percentMove = Rounded(breakEven) == 0 ? QString() : Percent(Rounded((breakEven - S) / breakEven * 100));
    out.maxGain = Money(Rounded(incomeExercised >= incomeSold ? incomeExercised : incomeSold), 2);
    out.maxRisk = Money(atRisk, 2);

    out.breakEven = Money(Rounded(breakEven), 2);
    out.incomeExercised = Money(Rounded(incomeExercised), 2);
    out.incomeNon = Money(Rounded(incomeSold), 2);
    out.incomeHeld = Money(Rounded(incomeHeld), 2);
    out.yieldExercised = Percent(Rounded(yieldExercised));
    out.yieldNon = Percent(Rounded(yieldSold));
    out.yieldHeld = Percent(Rounded(yieldHeld));
    out.yearlyExercised = Percent(Rounded(yearlyExercised));
    out.yearlyNon = Percent(Rounded(yearlySold));
    out.yearlyHeld = Percent(Rounded(yearlyHeld));
    out.caption = QStringLiteral("Results for %1 day strategy").arg(D);
    return out;
}

} // namespace options
