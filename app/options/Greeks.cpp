/*
 * Turns the worksheet's leg texts into prices, greeks and profits, and writes the results back as
 * texts. A leg's type text is decoded first, the pricing control fills a LegModel, and the long or
 * short side then sets the sign. For the payoff, WritePriceRows must fill row 0 before ShowPayoff,
 * which reads its prices there, and SingleLegValues copies its profits from the table ShowPayoff
 * filled. ExpiryBreakEvens needs no table and works from the sheet alone. The functions that take
 * a sink report a runtime error to it and return false, while ExpiryBreakEvens lets the error
 * reach its caller.
 */
#include "options/Greeks.h"

#include "common/modFunctions.h"
#include "controls/optionpricing/OptionPricing.h"

#include "runtime/Format.h"
#include "runtime/Value.h"

#include <algorithm>

namespace options {

namespace {

using zv::controls::OptionPricing;

// A percent box as a fraction, 0 unless its value is above 0.
double Rate(const QString &text, int places)
{
    // The test reads 2 places whatever `places` is; the caller's precision affects just the value
    // returned. A text of 5.25 gives 0.0525. Callers take 0 as a missing input and do not price an
    // option with it.
    return Read(text, 2) > 0 ? Read(text, places) / 100 : 0;
}

// Days to expiry as years, 0 unless above 0.
double Years(const QString &days)
{
    const double d = Read(days, 2);
    // 73 days give 0.2.
    return d > 0 ? d / 365 : 0;
}

// A count of 0 or less is passed on as it is; the `steps > 0` tests below keep it from the
// binomial model. Callers run this inside their try, so a conversion error ends their work with
// false.
std::int32_t Steps(const QString &text)
{
    return zv::CLng(zv::Variant(Read(text, 2))); // halves to even
}

// Everything the pricing control gives for one leg at one price; what a model does not give stays 0.
struct LegModel {
    // The zeros are relied on: PriceOption may fill nothing, and the fields are still read
    // afterwards. Gamma and vega have one field each because the control returns one figure for
    // both call and put.
    double callValue = 0, putValue = 0;
    double callDelta = 0, putDelta = 0;
    double gamma = 0;
    double callTheta = 0, putTheta = 0;
    double vega = 0;
    double callRho = 0, putRho = 0;
    double callIV = 0, putIV = 0;
};

// The model values (and, with `greeks`, every greek) at S. A model index without a model, or a
// binomial model without steps, leaves everything 0.
void PriceOption(const OptionPricing &op, int model, std::int32_t steps, double S, double K, double r, double T,
                 double v, bool greeks, LegModel &m)
{
    // Without `greeks` this branch fills just the two values, which is what ShowPayoff reads at
    // each price.
    if (model == 0) {
        m.callValue = op.CallValue(S, K, r, T, v, 0);
        m.putValue = op.PutValue(S, K, r, T, v, 0);
        if (greeks) {
            op.Delta(S, K, r, T, v, 0, m.callDelta, m.putDelta);
            op.Gamma(S, K, r, T, v, 0, m.gamma);
            op.Theta(S, K, r, T, v, 0, m.callTheta, m.putTheta);
            op.Vega(S, K, r, T, v, 0, m.vega);
            op.Rho(S, K, r, T, v, 0, m.callRho, m.putRho);
        }
    } else if ((model == 1 || model == 2) && steps > 0) {
        // The two binomial models differ in the exercise style alone, so they share one call.
        const int style = model == 1 ? OptionPricing::American : OptionPricing::European;
        op.Binomial(S, K, r, T, v, 0, greeks ? 1 : 0, 0.0, steps, style, m.callValue, m.putValue, m.callDelta,
                    m.putDelta, m.callTheta, m.putTheta, m.gamma, 1, m.vega, 1, m.callRho, m.putRho);
    }
}

// The volatility a price implies; 0 when none gives it (a stale price outside the option's bounds).
double ImpliedVolatility(const OptionPricing &op, int model, std::int32_t steps, bool isCall, double S, double K,
                         double r, double T, double P)
{
    // Only the control's own Failure counts as "no volatility". Another error is thrown on, so
    // that CalcGreeks stops and reports it instead of showing a 0.
    try {
        if (model == 0)
            return isCall ? op.CallImpliedVolatility(S, K, r, T, 0, P) : op.PutImpliedVolatility(S, K, r, T, 0, P);
        if ((model == 1 || model == 2) && steps > 0) {
            const int style = model == 1 ? OptionPricing::American : OptionPricing::European;
            return isCall ? op.BinomialCallImpliedVolatility(S, K, r, T, 0, 1, 0.0, steps, style, P)
                          : op.BinomialPutImpliedVolatility(S, K, r, T, 0, 1, 0.0, steps, style, P);
        }
    } catch (const zv::Error &e) {
        if (e.Number() != OptionPricing::Failure)
            throw;
    }
    return 0;
}

// A stock leg moves one for one with the security and has no other greek.
LegModel StockModel(double S)
{
    // Both sides are set because a stock leg has isCall false and is therefore read through the
    // put fields.
    LegModel m;
    m.callValue = m.putValue = S;
    m.callDelta = m.putDelta = 1;
    return m;
}

// Picks the model's figure before the long or short sign, which the callers apply. The profit
// measures and None give 0 here; SingleLegValues serves the profits from the table before it gets
// this far.
double Greek(const LegModel &m, const LegType &t, int which)
{
    switch (which) {
    case measure::Delta: return t.isCall ? m.callDelta : m.putDelta;
    case measure::Gamma: return m.gamma;
    case measure::Theta: return t.isCall ? m.callTheta : m.putTheta;
    case measure::Vega: return m.vega;
    case measure::Rho: return t.isCall ? m.callRho : m.putRho;
    default: return 0;
    }
}

QString Number(double value, int digits)
{
    return zv::FormatNumber(zv::Variant(value), digits);
}

// T is in years. Whether the leg was bought or sold is held in `type`, and the profit functions
// take it from there.
struct LegInputs {
    LegType type;
    double K = 0, P = 0, T = 0;
    std::int32_t q = 0;
};

// The payoff's reading of a leg: strike and price to 2 places, the quantity as the worksheet reads it.
LegInputs PayoffLeg(const Sheet &sheet, int col, const PayoffInputs &in)
{
    // The fields are read even for a blank leg, so callers must test type.blank before using them.
    // With singlePosition the sheet's quantity is not read at all.
    LegInputs leg;
    leg.type = ReadLegType(sheet[row::Type][col]);
    leg.K = Read(sheet[row::Strike][col], 2);
    leg.P = Read(sheet[row::Price][col], 2);
    leg.T = Years(sheet[row::Days][col]);
    leg.q = in.singlePosition ? 1 : zv::CLng(zv::Variant(Read(sheet[row::Qty][col], 2)));
    return leg;
}

// A leg's profit at expiry at X, by its kind; false when the leg counts nothing there.
bool LegAtExpiry(const LegInputs &leg, double X, double m, double &pl)
{
    // On false `pl` is left untouched, so callers start it at 0 or test the result. A stock leg
    // needs no strike; an option without a positive one counts nothing.
    if (leg.type.blank || X <= 0)
        return false;
    if (leg.type.isStock)
        pl = StockPL(leg.type.isShort, leg.P, X, leg.q);
    else if (leg.K > 0)
        pl = OptionPL(leg.type.isShort, leg.type.isCall, leg.P, leg.K, X, m, leg.q);
    else
        return false;
    return true;
}

} // namespace

// The call test is an exact, case-sensitive match on the untrimmed text. A new name for a call
// must be added here, or an option leg bearing it is priced as a put.
LegType ReadLegType(const QString &type)
{
    LegType t;
    t.blank = type.trimmed().isEmpty();
    if (t.blank)
        return t;
    t.isStock = IsStockLeg(type);
    t.isCall = type == QLatin1String("Long Call") || type == QLatin1String("Short Call");
    t.isShort = IsShortLeg(type); // any other text is a long put
    return t;
}

// The blank stands where a minus would: 1.5 gives " 1.5" and -1.5 gives "-1.5". ShowPayoff and
// SingleLegValues pass these texts back through Read, so a new form must stay readable to it.
QString GeneralText(double value)
{
    const QString text = zv::CStr(zv::Variant(value));
    return value < 0 ? text : QLatin1Char(' ') + text;
}

bool CalcGreeks(const Sheet &sheet, const PricingInputs &in, GreeksPage &page, const ErrorSink &sink)
{
    // Reset first, so that a fault further down leaves the page marked as having no totals.
    page.hasTotals = false;
    try {
        const OptionPricing op;
        const int D = in.decimals;
        const double r = Rate(in.riskFree, D);
        const double v = Rate(in.volatility, D);
        const double S = Read(in.sharePrice, D);
        const std::int32_t steps = Steps(in.steps);

        // Legs count from 1 in the sheet's columns but from 0 in page.legs, hence k - 1.
        for (int k = kFirstLeg; k <= kLastLeg; ++k) {
            GreeksRow &out = page.legs[k - 1];
            const LegType t = ReadLegType(sheet[row::Type][k]);
            // Cleared before the checks below, so a leg that is skipped shows empty cells and not
            // its former figures. Column 0 belongs to the captions and is left alone.
            for (int c = 1; c < kGreeksCols; ++c)
                out[c].clear();
            const double T = Years(sheet[row::Days][k]);
            const double K = Read(sheet[row::Strike][k], D);
            const double P = Read(sheet[row::Price][k], D);
            LegModel m;
            if (t.blank)
                continue;
            // Stock needs just a share price; an option needs a positive value for all five model
            // inputs.
            if (t.isStock) {
                if (S <= 0)
                    continue;
                m = StockModel(S);
            } else if (T <= 0 || S <= 0 || r <= 0 || K <= 0 || v <= 0) {
                continue;
            }
            // Prices read as cash flows (a sale a credit), greeks as exposures (a sale the opposite).
            const double cash = t.isShort ? 1 : -1;
            // A short call sold at 2.5 with a model delta of 0.6 shows 2.5 and -0.6; the same call
            // bought shows -2.5 and 0.6.
            const double exposure = t.isShort ? -1 : 1;
            out[1] = Money(cash * Read(sheet[row::Price][k], 2), D);
            if (!t.isStock) {
                PriceOption(op, in.model, steps, S, K, r, T, v, true, m);
                // Without a market price there is nothing to solve for, and the implied volatility
                // is shown as 0.
                if (P > 0) {
                    const double iv = ImpliedVolatility(op, in.model, steps, t.isCall, S, K, r, T, P);
                    (t.isCall ? m.callIV : m.putIV) = iv;
                }
            }
            // Delta to Rho are 1 to 5 and land in columns 4 to 8, so the measure constants must
            // stay consecutive and in the page's column order.
            for (int g = measure::Delta; g <= measure::Rho; ++g)
                out[3 + g] = Number(exposure * Greek(m, t, g), 4);
            out[2] = Money(cash * (t.isCall ? m.callValue : m.putValue), 4);
            out[3] = Number(t.isCall ? m.callIV : m.putIV, 2);
        }

        // The totals add the rows as they are shown.
        GreeksRow &totals = page.totals;
        // Emptying the whole row also clears column 3, which the loop below skips.
        totals = {};
        totals[0] = QStringLiteral("Total:");
        for (int c = 1; c < kGreeksCols; ++c) {
            if (c == 3)
                continue; // volatilities do not add up: the implied volatility has no total
            // Two vegas of 0.12344 show as 0.1234 each, so their total is 0.2468 and not 0.2469.
            double sum = 0;
            for (const GreeksRow &leg : page.legs)
                sum += Read(leg[c], 4);
            // Two places at least: a bare "#,##0.####" shows a whole total as "0." or "1.".
            totals[c] =
                zv::Format(zv::Variant(sum), c <= 2 ? QStringLiteral("Currency") : QStringLiteral("#,##0.00##"));
        }
        // Set last, once the legs and totals are complete.
        page.hasTotals = true;
        return true;
    } catch (const zv::Error &e) {
        // The sink is optional; without one the false result is the sole sign of the fault.
        if (sink)
            sink(QStringLiteral("CalcGreeks"), e);
        return false;
    }
}

PricePoints ReadPricePoints(const QString &centre, const QString &increment)
{
    PricePoints p;
    p.centre = Read(centre, 2);
    p.increment = Read(increment, 2);
    if (p.increment == 0)
        p.increment = 0.2;
    // Point 8 of 0 to 16 is the centre: 50 with an increment of 0.5 runs from 46 to 54. A low
    // centre can start below zero, as 1 with 0.2 starts at -0.6; the pricing counts nothing at
    // such points.
    p.start = p.centre - 8 * p.increment;
    return p;
}

void WritePriceRows(PayoffTable &table, const PricePoints &points)
{
    for (int j = 0; j < kPoints; ++j) {
        const double x = points.At(j);
        // ShowPayoff reads this text back as its price, so row 0 is input as well as display.
        table[payoff::Price][j] = GeneralText(x);
        // A centre of 0 has no percentage, and the test avoids dividing by it. 52 against 50 gives
        // 4.
        table[payoff::Change][j] = Number(points.centre != 0 ? (x - points.centre) / points.centre * 100 : 0, 1);
    }
}

double OptionPL(bool isShort, bool isCall, double P, double K, double X, double m, std::int32_t q)
{
    // Rounding to cents removes the binary residue of the subtraction, so 50.3 - 50 counts as 0.3.
    const double d = zv::Round(X - K, 2, zv::Rounding::HalfEven);
    const double Q = q;
    double pl = 0;
    if (isCall) {
        // In the money, a call bought at 2 with strike 50 makes (5 * 100 - 2 * 100) = 300 at 55
        // for one contract of 100; the seller loses the same. Otherwise the premium alone changes
        // hands.
        if (X > K)
            pl = isShort ? (P * m - d * m) * Q : (d * m - P * m) * Q;
        else
            pl = isShort ? P * m * Q : -P * m * Q;
    } else {
        // A put is the mirror: above the strike it expires worthless. Below it `d` is negative,
        // hence -d. Sold at 2 with strike 50, it gives 200 - 300 = -100 at 47.
        if (X > K)
            pl = isShort ? P * m * Q : -P * m * Q;
        else
            pl = isShort ? P * m * Q - Q * (-d) * m : ((-d) * m - m * P) * Q;
    }
    return zv::Round(pl, 4, zv::Rounding::HalfEven);
}

// The call flag, strike and price go unnamed because V, the model value, already reflects them.
// Sold at 2 and closed at 1.5, three contracts of 100 give 600 - 450 = 150.
double ProfitIfClose(bool isShort, bool, double P, double V, double, double, double m, std::int32_t q)
{
    const double Q = q;
    // Just the closing value is rounded, first to 4 places and then to 2; the opening amount
    // enters as it is.
    const double closing = zv::Round(zv::Round(Q * (V * m), 4, zv::Rounding::HalfEven), 2, zv::Rounding::HalfEven);
    const double opening = m * P * Q;
    return isShort ? opening - closing : closing - opening;
}

// The quantity counts shares here: 100 bought at 20 make 300 at 23.
double StockPL(bool isShort, double P, double X, std::int32_t q)
{
    return isShort ? (P - X) * q : (X - P) * q;
}

bool ShowPayoff(PayoffTable &table, const Sheet &sheet, const PayoffInputs &in, const ErrorSink &sink)
{
    // A fault in one profit counts that cell 0; the table goes on.
    auto guarded = [&](const char *routine, auto &&profit) {
        // Both returns must be double for the lambda's return type to be deduced, hence 0.0 and
        // not 0.
        try {
            return profit();
        } catch (const zv::Error &e) {
            if (sink)
                sink(QString::fromLatin1(routine), e);
            return 0.0;
        }
    };
    try {
        const OptionPricing op;
        const double r = Rate(in.riskFree, 2);
        const double v = Rate(in.volatility, 2);
        const std::int32_t steps = Steps(in.steps);
        const double m = Read(in.multiplier, 2);
        // The nets are what the strategy leaves after the fees the worksheet counts.
        const double costs = Read(in.costs, 2);

        for (int j = 0; j < kPoints; ++j) {
            // WritePriceRows must have run for these prices; the profits then belong to the price
            // as the table shows it.
            const double X = Read(table[payoff::Price][j], 2);
            // Fees of 20 start both nets at -20, which is also what they show when no leg counts.
            double netExpiry = -costs;
            double netClose = -costs;
            for (int k = kFirstLeg; k <= kLastLeg; ++k) {
                // Leg 1 goes to rows 2 and 8, leg 5 to rows 6 and 12, just ahead of the two net
                // rows.
                QString &expiry = table[payoff::FirstExpiry + k - 1][j];
                QString &closed = table[payoff::FirstClose + k - 1][j];
                // Both cells are set before the checks, so a leg that is skipped or cannot be
                // priced leaves "0" and no earlier figure.
                expiry = closed = QStringLiteral("0");
                const LegInputs leg = PayoffLeg(sheet, k, in);
                if (leg.type.blank || X <= 0)
                    continue; // a blank leg counts 0; the later ones still count
                if (leg.type.isStock) {
                    double pl = 0;
                    LegAtExpiry(leg, X, m, pl);
                    // Stock has no expiry, so both readings are the same profit.
                    expiry = closed = GeneralText(pl);
                } else if (leg.K > 0) {
                    // The expiry profit needs no model; the model value needs every input.
                    expiry = GeneralText(guarded("OptionPL", [&] {
                        double pl = 0;
                        LegAtExpiry(leg, X, m, pl);
                        return pl;
                    }));
                    if (leg.T > 0 && r > 0 && v > 0) {
                        LegModel model;
                        // This call stands outside `guarded`: an error in the model ends the
                        // table, while one in a profit costs a single cell.
                        PriceOption(op, in.model, steps, X, leg.K, r, leg.T, v, false, model);
                        const double V = leg.type.isCall ? model.callValue : model.putValue;
                        closed = GeneralText(guarded("ProfitIfClose", [&] {
                            return ProfitIfClose(leg.type.isShort, leg.type.isCall, leg.P, V, leg.K, X, m, leg.q);
                        }));
                    }
                }
                // The nets add the cells' texts at 2 places, so a cell of 1.2345 adds 1.23.
                netExpiry += Read(expiry, 2);
                netClose += Read(closed, 2);
            }
            table[payoff::NetExpiry][j] = GeneralText(netExpiry);
            table[payoff::NetClose][j] = GeneralText(netClose);
        }
        return true;
    } catch (const zv::Error &e) {
        if (sink)
            sink(QStringLiteral("ShowPayoff"), e);
        return false;
    }
}

std::vector<double> ExpiryBreakEvens(const Sheet &sheet, const PayoffInputs &in, double low, double high)
{
    const double m = Read(in.multiplier, 2);
    const double costs = Read(in.costs, 2);
    std::vector<LegInputs> legs;
    // The net can bend just at a strike, so the ends and the strikes between them cut the range
    // into straight pieces. Strikes on or outside the ends add no piece.
    std::vector<double> corners = {low, high};
    for (int k = kFirstLeg; k <= kLastLeg; ++k) {
        const LegInputs leg = PayoffLeg(sheet, k, in);
        if (leg.type.blank)
            continue;
        legs.push_back(leg);
        if (!leg.type.isStock && leg.K > low && leg.K < high)
            corners.push_back(leg.K);
    }
    std::sort(corners.begin(), corners.end());
    // Uses the unrounded profits, unlike the table's nets, and starts from the fees in the same
    // way.
    auto net = [&](double X) {
        double sum = -costs;
        for (const LegInputs &leg : legs) {
            double pl = 0;
            if (LegAtExpiry(leg, X, m, pl))
                sum += pl;
        }
        return sum;
    };
    std::vector<double> roots;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const double a = corners[i], b = corners[i + 1];
        const double fa = net(a), fb = net(b);
        // A zero at a corner is taken by the piece that starts there. Two legs with one strike
        // make a piece of no width, and the comparison with the last root keeps that price from
        // being listed twice.
        if (fa == 0 && (roots.empty() || roots.back() != a))
            roots.push_back(a);
        // A change of sign is solved on the straight line. A call bought at 2 with strike 50, 100
        // shares and no fees has -200 at 50 and 800 at 60: 50 + 10 * -200 / -1000 = 52.
        if ((fa < 0 && fb > 0) || (fa > 0 && fb < 0))
            roots.push_back(a + (b - a) * fa / (fa - fb));
        // The last corner starts no piece, so a zero there is tested separately.
        if (i + 2 == corners.size() && fb == 0)
            roots.push_back(b);
    }
    return roots;
}

bool SingleLegValues(const PayoffTable &table, const Sheet &sheet, int leg, int measureIndex, const PayoffInputs &in,
                     const PricePoints &points, std::vector<QString> &values, const ErrorSink &sink)
{
    // Emptied first, so that after a fault the list holds just the points done in this call.
    values.clear();
    try {
        const OptionPricing op;
        const double r = Rate(in.riskFree, 2);
        const double v = Rate(in.volatility, 2);
        const std::int32_t steps = Steps(in.steps);
        const LegType t = ReadLegType(sheet[row::Type][leg]);
        const double T = Years(sheet[row::Days][leg]);
        const double K = Read(sheet[row::Strike][leg], 2);
        for (int j = 0; j < kPoints; ++j) {
            // The profits come from the table, so ShowPayoff must have run on the same inputs.
            // `leg` counts from 1, as in the sheet.
            if (measureIndex == measure::ProfitAtExpiry || measureIndex == measure::ProfitIfClosed) {
                const int r0 = measureIndex == measure::ProfitAtExpiry ? payoff::FirstExpiry : payoff::FirstClose;
                values.push_back(GeneralText(Read(table[r0 + leg - 1][j], 2)));
                continue;
            }
            // The greeks take their price from `points` and not from row 0; both must describe the
            // same prices for the charts to agree.
            const double X = points.At(j);
            LegModel m;
            bool priced = false;
            if (!t.blank && t.isStock && X > 0) {
                m = StockModel(X);
                priced = true;
            } else if (!t.blank && !t.isStock && T > 0 && X > 0 && r > 0 && K > 0 && v > 0) {
                PriceOption(op, in.model, steps, X, K, r, T, v, true, m);
                priced = true;
            }
            if (!priced) {
                // A point that cannot be priced still adds a text, which keeps the list's
                // positions in step with the points.
                values.push_back(QStringLiteral("0"));
                continue;
            }
            // The sign follows the exposure rule of CalcGreeks: a short leg shows the opposite of
            // the model's greek.
            values.push_back(Number((t.isShort ? -1 : 1) * Greek(m, t, measureIndex), 4));
        }
        return true;
    } catch (const zv::Error &e) {
        if (sink)
            sink(QStringLiteral("GraphSinglePosition"), e);
        return false;
    }
}

} // namespace options
