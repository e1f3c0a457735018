// The strategy's own fee engine: brokerage and clearing-house fee of each leg, with and without
// tax, and the running costs and tax sums. Its rounding differs from the trade window's engine.
#include "options/Worksheet.h"

#include "common/NumberRange.h"
#include "common/modFunctions.h"

#include "runtime/Format.h"

#include <algorithm>
#include <cmath>

namespace options {

namespace {

double Pv(const QString &text, int places)
{
    QString t = text;
    return PercentValue(t, static_cast<std::int16_t>(places));
}

// A caption read as a number; an empty one (no broker yet, or a Null column) is 0.
double Num(const QString &text)
{
    return common::NumberOrZero(text);
}

QString Plain(double value)
{
    return zv::CStr(zv::Variant(value));
}

// Products of a rate and an amount carry binary noise: a fee a hair above the minimum is equal to it.
bool StrictlyBelow(double minimum, double computed)
{
    // The tolerance grows with the amounts but never drops below 1e-9: with a minimum of 10, a fee
    // of 10.000000001 still counts as the minimum.
    const double scale = std::max({1.0, std::fabs(minimum), std::fabs(computed)});
    return computed - minimum > 1e-9 * scale;
}

// The broker's terms, worked out once for all legs, in pairs with and without tax. F is the tax
// factor, the R pair a rate on the leg value, the M pair the minimum fee and the K pair the fee
// per contract.
struct Constants {
    double F = 1;
    double Rinc = 0, Rex = 0, Minc = 0, Mex = 0, Kinc = 0, Kex = 0;
};

} // namespace

// Derives the fee terms from the schedule, then goes through the legs, writing each leg's fee
// cells and adding them to the totals. The totals are added to and not cleared here, so a second
// run on the same totals counts the fees twice. An error stops at the failing leg; cells and
// totals written before it remain.
void CalcBrokerage(Sheet &sheet, SheetTotals &totals, const trade_entry::BrokerSchedule &s, int D,
                   const ErrorSink &sink)
{
    auto fmt = [D](double x) { return zv::FormatCurrency(zv::Variant(x), D); };
    // Formats and parses again, so the calculation uses the amount as it would be displayed with D
    // places.
    auto readBack = [D, &fmt](double x) { return Pv(fmt(x), D); };
    try {
        Constants k;
        k.F = common::NumberOrZero(s.tax) / 100 + 1;
        const double p = common::NumberOrZero(s.percent);
        const double m = common::NumberOrZero(s.minBrokerage);
        const int schedule = s.brokerageSystem;
        if (schedule == 0) {
            // A rate on the leg value: 1 percent without tax at factor 1.1 gives 0.011 and 0.01,
            // and 1.1 percent including tax gives the same pair.
            k.Rinc = s.percentFeeIncGST ? p / 100 : p / 100 * k.F;
            k.Rex = s.percentFeeIncGST ? zv::Div(p / 100, k.F) : p / 100;
            if (s.minFeeIncGST) {
                k.Minc = readBack(Pv(s.minBrokerage, D));
                k.Mex = readBack(zv::Div(Pv(s.minBrokerage, D), k.F));
            } else {
                k.Minc = m * k.F;
                k.Mex = m;
            }
        } else if (schedule == 1) {
            const double min = Pv(s.minBrokerage, D);
            k.Minc = s.minFeeIncGST ? min : min * k.F;
            k.Mex = s.minFeeIncGST ? zv::Div(min, k.F) : min;
            // The minimum's tax flag also decides how the contract fee is read; percentFeeIncGST
            // plays no part in this schedule.
            k.Kinc = s.minFeeIncGST ? s.contractFee : k.F * s.contractFee;
            k.Kex = s.minFeeIncGST ? zv::Div(s.contractFee, k.F) : s.contractFee;
        }

        for (int col = kFirstLeg; col <= kLastLeg; ++col) {
            auto cell = [&](int r) -> QString & { return sheet[r][col]; };
            const zv::Currency V = zv::Currency::FromDouble(Pv(cell(row::Value), D));
            const auto Q = static_cast<std::int32_t>(Pv(cell(row::Qty), 0));
            const double v = V.ToDouble();
            if (Pv(cell(row::Value), 2) == 0) {
                // No value, no fees: what an earlier calculation left must not count again.
                for (int r :
                     {row::Brokerage, row::BrokerageEx, row::BrokerageTax, row::OchInc, row::OchEx, row::OchTax})
                    cell(r).clear();
            } else {
                if (schedule == 0) {
                    // The tax-inclusive amounts decide, and both cells take the same branch, so a
                    // minimum is not paired with a computed fee. At a rate of 0.011 a value of
                    // 1000 gives 11, and a minimum of 22 wins.
                    if (StrictlyBelow(k.Minc, v * k.Rinc)) {
                        cell(row::Brokerage) = fmt(v * k.Rinc);
                        cell(row::BrokerageEx) = Plain(v * k.Rex);
                    } else {
                        cell(row::Brokerage) = Plain(k.Minc);
                        cell(row::BrokerageEx) = Plain(k.Mex);
                    }
                } else if (schedule == 1) {
                    if (StrictlyBelow(k.Minc, Q * k.Kinc)) {
                        cell(row::Brokerage) = fmt(Q * k.Kinc);
                        cell(row::BrokerageEx) = fmt(Q * k.Kex);
                    } else {
                        cell(row::Brokerage) = fmt(k.Minc);
                        cell(row::BrokerageEx) = fmt(k.Mex);
                    }
                }

                if (s.gstBrokerageRound) {
                    cell(row::BrokerageTax) =
                        Plain(RoundNumber(Pv(cell(row::Brokerage), 2) - Pv(cell(row::BrokerageEx), 2), D));
                    cell(row::Brokerage) = fmt(RoundNumber(Pv(cell(row::Brokerage), 2), 2));
                    cell(row::BrokerageEx) = fmt(RoundNumber(Pv(cell(row::BrokerageEx), 2), 2));
                } else {
                    // The tax is taken before the two cells are rewritten, because formatting them
                    // first could drop digits that the difference needs.
                    cell(row::BrokerageTax) = fmt(Num(cell(row::Brokerage)) - Num(cell(row::BrokerageEx)));
                    cell(row::Brokerage) = fmt(Num(cell(row::Brokerage)));
                    cell(row::BrokerageEx) = fmt(Num(cell(row::BrokerageEx)));
                }

                if (schedule == 0 || schedule == 1) {
                    const QString &h = s.clearingFees;
                    double Cinc = 0, Cex = 0, B = 0;
                    if (schedule == 0) {
                        B = Q; // per contract
                        if (s.ochGST) {
                            Cinc = Pv(h, D);
                            Cex = RoundNumber(zv::Div(Pv(h, 2), k.F), D);
                        } else {
                            Cinc = RoundNumber(Num(h) * k.F, D);
                            Cex = Pv(h, 2);
                        }
                    } else {
                        // Left unrounded, unlike the fee per contract: a factor of 0.0005 would
                        // round to 0 at two places.
                        B = v; // a factor of the leg value
                        Cinc = s.ochGST ? Num(h) : Num(h) * k.F;
                        Cex = s.ochGST ? zv::Div(Num(h), k.F) : Num(h);
                    }
                    // Both cells must be written before the tax, since the branch without rounding
                    // reads them back to take the difference.
                    cell(row::OchEx) = fmt(B * Cex);
                    cell(row::OchInc) = fmt(B * Cinc);
                    if (s.gstOCHRound)
                        cell(row::OchTax) = fmt(RoundNumber(B * (Cinc - Cex), D));
                    else
                        cell(row::OchTax) = fmt(Pv(cell(row::OchInc), 2) - Pv(cell(row::OchEx), 2));
                }
            }
            // Both amounts include tax, so the tax sum on the next line is a part of the costs and
            // not an addition to them. Legs without value come through here too, with cleared
            // cells.
            totals.costs = Plain(Pv(totals.costs, 2) + Pv(cell(row::Brokerage), 2) + Pv(cell(row::OchInc), D));
            totals.gst = Plain(Pv(totals.gst, 2) + Pv(cell(row::BrokerageTax), 2) + Pv(cell(row::OchTax), D));
        }
    } catch (const zv::Error &e) {
        if (sink)
            sink(QStringLiteral("calcBrokerage"), e);
    }
}

} // namespace options
