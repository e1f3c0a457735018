#include "trade_entry/FeeEngine.h"

#include "trade_entry/Rounding.h"

#include "common/LotMoney.h"
#include "common/NumberRange.h"

#include "runtime/Format.h"
#include "runtime/Value.h"

#include <algorithm>
#include <cmath>

namespace trade_entry {

namespace {

double Round2Even(double x)
{
    return zv::Round(x, 2, zv::Rounding::HalfEven);
}

// The minimum is charged unless it is strictly below the computed figure. Products of a rate and
// an amount carry binary noise (29950 x 0.001 is not exactly 29.95), so a difference far below a
// cent is a tie, not a higher fee.
bool StrictlyBelow(double minimum, double computed)
{
    const double scale = std::max({1.0, std::fabs(minimum), std::fabs(computed)});
    return minimum < computed && computed - minimum > 1e-9 * scale;
}

// The window's total: the leveraged position as shown (2 places) with the fees, on the side the
// ledger posts it.
double SignedTotal(double shownPosition, double leverage, bool isShort, double fees)
{
    return lot_money::OpeningCash(shownPosition, 0, lot_money::OpeningIsCredit(leverage, isShort), fees).Signed();
}

} // namespace

double OpenFeeEngine::Read(const QString &text, int places) const
{
    return PercentValue(text, places);
}

QString OpenFeeEngine::Money(double value) const
{
    return zv::FormatCurrency(zv::Variant(value), MoneyPlaces());
}

// The save stores a box as its text read to 2 places; the box shows that stored amount, still at
// Decimals places, so the screen, the trade row and the ledger line carry the same number.
double OpenFeeEngine::Stored(double value) const
{
    return Read(Money(value), 2);
}

QString OpenFeeEngine::Amount(double value) const
{
    return Money(Stored(value));
}

QString OpenFeeEngine::Money2(double value)
{
    return zv::FormatCurrency(zv::Variant(value), 2);
}

QString OpenFeeEngine::Plain(double value)
{
    return zv::CStr(zv::Variant(value));
}

void OpenFeeEngine::Fail(const char *procedure, const zv::Error &e) const
{
    if (sink_)
        sink_(QString::fromLatin1(procedure), e);
}

// The price and the quantity are taken as stored: rounding the quantity to whole units would value 10.6
// as 11, and 35.125 units of a fund at 2 places would cost what 35.13 cost.
double OpenFeeEngine::PositionValue(const FeeBoxes &b, const BrokerSchedule &s) const
{
    const double p = Read(b.price, common::kPricePlaces);
    const double q = Read(b.qty, common::kQuantityPlaces);
    const double m = Read(b.multiplier, decimals_);
    if (m > 0)
        return s.roundOptionPrice ? q * Round2Even(m * p) : m * p * q;
    return p * q;
}

void OpenFeeEngine::CalcTotalsOpen(FeeBoxes &b, const BrokerSchedule &s) const
{
    try {
        const double lev = common::BoxValue(b.leverage);
        const double v = PositionValue(b, s);
        const double shown = lev > 0 ? v * lev / 100 : v;
        b.premium = Plain(shown);
        b.premiumTag = Plain(v);
        b.premiumNormal = lev > 0 ? Plain(zv::CDbl(zv::Variant(b.premium)) / (lev / 100)) : b.premium;

        const bool isShort = b.longShort != 0;
        if (!lot_money::OpeningIsCredit(lev, isShort))
            b.premium = Plain(-Read(b.premium, 2));

        const double t = 1 + Read(s.tax, 2) / 100;

        if (s.brokerageSystem == 0 || s.brokerageSystem == 1) {
            const double fee = Read(s.minBrokerage, MoneyPlaces());
            const double minInc = s.minFeeIncGST ? fee : fee * t;
            const double minEx = s.minFeeIncGST ? zv::Div(fee, t) : fee;
            double rateInc = 0, rateEx = 0, testBase = 0, amountBase = 0;
            if (s.brokerageSystem == 0) {
                const double pct = Read(s.percent, RatePlaces()) / 100;
                rateInc = s.percentFeeIncGST ? pct : pct * t;
                rateEx = s.percentFeeIncGST ? zv::Div(pct, t) : pct;
                testBase = amountBase = Read(b.premiumNormal, MoneyPlaces());
            } else {
                rateInc = s.minFeeIncGST ? s.contractFee : s.contractFee * t;
                rateEx = s.minFeeIncGST ? zv::Div(s.contractFee, t) : s.contractFee;
                // The whole quantity, never its first group: 2,000 contracts are not 2.
                testBase = common::BoxValue(b.qty);
                amountBase = Read(b.qty, decimals_);
            }
            if (StrictlyBelow(minInc, testBase * rateInc)) {
                b.brokerageInc = Amount(amountBase * rateInc);
                b.brokerageEx = Amount(amountBase * rateEx);
            } else {
                b.brokerageInc = Amount(minInc);
                b.brokerageEx = Amount(minEx);
            }
        }

        const double g = Read(b.brokerageInc, 2) - Read(b.brokerageEx, 2);
        b.brokerageGST = s.gstBrokerageRound ? Plain(RoundNumber(g, MoneyPlaces())) : Amount(g);

        CalcOCHFees(b, s);

        // The total from the amounts the save keeps: the position at 2 places (then the leverage) and
        // the stored fees and duty.
        const double fees = Read(b.brokerageInc, 2) + Read(b.ochInc, 2);
        const double stored = Read(Plain(v), 2);
        const double position = lev > 0 ? stored * lev / 100 : stored;
        const double stamp = Read(b.stampDuty, 2);
        b.total = Money(SignedTotal(position, lev, isShort, fees + stamp));
        b.totalFeesIncGST = Amount(fees);
        b.premium = Money(ReadFull(b.premium));
        b.gstTotal = Amount(Read(b.ochGST, 2) + Read(b.brokerageGST, 2));
    } catch (const zv::Error &e) {
        Fail("calcTotalsOpen", e);
    }
}

void OpenFeeEngine::CalcOCHFees(FeeBoxes &b, const BrokerSchedule &s) const
{
    try {
        const double t = 1 + common::NumberOrZero(s.tax) / 100;
        if (!b.clearingEnabled) {
            b.ochEx = b.ochGST = b.ochInc = QStringLiteral("0");
            return;
        }
        const double f = ReadFull(s.clearingFees);
        if (s.brokerageSystem == 0) {
            const double inc = s.ochGST ? f : RoundNumber(f * t, 3);
            const double ex = s.ochGST ? RoundNumber(zv::Div(f, t), 2) : f;
            b.ochEx = Amount(Read(b.qty, 0) * ex);
            if (s.gstOCHRound) {
                b.ochInc = Amount(Read(b.qty, 2) * inc);
                b.ochGST = Amount(RoundNumber(Read(b.qty, 2) * (inc - ex), 2));
            } else {
                b.ochInc = Amount(Read(b.qty, 0) * inc);
                b.ochGST = Amount(Read(b.ochInc, 2) - Read(b.ochEx, 2));
            }
        } else if (s.brokerageSystem == 1) {
            const double inc = s.ochGST ? f : f * t;
            const double ex = s.ochGST ? zv::Div(f, t) : f;
            const double base = Read(b.premiumNormal, 2);
            b.ochEx = Amount(base * ex);
            b.ochInc = Amount(base * inc);
            b.ochGST = s.gstOCHRound ? Amount(RoundNumber(base * (inc - ex), 2))
                                     : Amount(Read(b.ochInc, 2) - Read(b.ochEx, 2));
        }
    } catch (const zv::Error &e) {
        Fail("CalcOCHFees", e);
    }
}

void OpenFeeEngine::CalcShortBrokerageOpen(FeeBoxes &b, const BrokerSchedule &s) const
{
    try {
        b.totalFeesIncGST = Plain(Read(b.brokerageInc, 2) + Read(b.ochInc, 2));
        b.gstTotal = Plain(Read(b.brokerageGST, 2) + Read(b.ochGST, 2));
        const double lev = Read(b.leverage, decimals_);
        const double v = PositionValue(b, s);
        b.premium = Plain(lev > 0 ? v * lev / 100 : v);
        b.premiumTag = Plain(v);
        b.premiumNormal = b.premium;
        const bool isShort = b.longShort != 0;
        if (!lot_money::OpeningIsCredit(lev, isShort))
            b.premium = Plain(-common::NumberOrZero(b.premium));
        b.total = Money(
            SignedTotal(Read(b.premiumNormal, 2), lev, isShort, Read(b.totalFeesIncGST, 2) + Read(b.stampDuty, 2)));
        b.totalFeesIncGST = Money(Read(b.totalFeesIncGST, 2));
        b.gstTotal = Money(Read(b.gstTotal, 2));
        b.premium = Money(Read(b.premium, 2));
    } catch (const zv::Error &e) {
        Fail("calcShortBrokerageOpen", e);
    }
}

void OpenFeeEngine::SplitTypedBrokerage(FeeBoxes &b, const BrokerSchedule &s) const
{
    try {
        const double inc = Read(b.brokerageInc, 2);
        const double t = Read(s.tax, 2);
        b.brokerageEx = Plain(zv::Div(inc, 1 + t / 100));
        b.brokerageGST = Money2(inc - Read(b.brokerageEx, 2));
        b.brokerageEx = Money2(Read(b.brokerageEx, 2));
        b.brokerageInc = Money2(inc);
    } catch (const zv::Error &e) {
        Fail("txtBrokerageInc_LostFocus", e);
        return;
    }
    CalcShortBrokerageOpen(b, s);
}

void OpenFeeEngine::SplitTypedClearingFee(FeeBoxes &b, const BrokerSchedule &s) const
{
    try {
        const double inc = Read(b.ochInc, 2);
        double q = Read(b.qty, 2);
        // No quantity yet: the whole amount is split as one unit instead of dividing by zero.
        if (q == 0)
            q = 1;
        const double t = Read(s.tax, 2);
        const double perUnit = inc / q;
        const double exUnit = Round2Even(zv::Div(perUnit, 1 + t / 100));
        b.ochEx = Plain(q * exUnit);
        b.ochGST = Money2(q * (perUnit - exUnit));
        b.ochEx = Money2(Read(b.ochEx, 2));
        b.ochInc = Money2(inc);
    } catch (const zv::Error &e) {
        Fail("txtOCHInc_LostFocus", e);
        return;
    }
    CalcShortBrokerageOpen(b, s);
}

QString OpenFeeEngine::FormatPriceText(const QString &text, bool keepsPlaces) const
{
    // An empty box stays empty for Save to name it: it is no price of 0. A text that holds no number, or
    // one no amount holds, stays as typed for Save to name its box.
    if (text.trimmed().isEmpty() || !common::OutOfRange(QString(), text, zv::VarType::Double).isEmpty())
        return text;
    // "-0" is 0: no price is shown or stored with the sign of nothing.
    const double value = common::BoxValue(text) == 0 ? 0.0 : common::BoxValue(text);
    const int places = keepsPlaces ? common::PlacesKept(value, decimals_, common::kPricePlaces) : decimals_;
    return zv::FormatNumber(zv::Variant(value), places, true);
}

} // namespace trade_entry
