#include "controls/optionpricing/OptionPricing.h"

#include "ErrorOf.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using zv::controls::OptionPricing;
using zvtest::ErrorOf;

namespace {

constexpr long kInvalid = OptionPricing::InvalidArgument;
constexpr long kFail = OptionPricing::Failure;
constexpr int kAm = OptionPricing::American, kEu = OptionPricing::European;

// Inputs as the callers pass them: r and v fractions, q in percent.
struct Inputs {
    double S, K, r, T, v, q;
};

// A spread of markets: at, in and out of the money, short and long lives, high volatility, dividends.
const std::vector<Inputs> kMarkets = {
    {100, 100, 0.05, 1.0, 0.20, 0},        {42, 40, 0.10, 0.5, 0.20, 0},    {100, 95, 0.10, 0.5, 0.20, 5},
    {930, 900, 0.08, 2.0 / 12, 0.20, 3},   {50, 70, 0.03, 0.1, 0.35, 0},    {50, 30, 0.04, 3.0, 0.60, 2},
    {10, 10.5, 0.02, 30.0 / 365, 0.90, 0}, {250, 200, 0.06, 0.75, 0.15, 8},
};

struct Tree {
    double call = 0, put = 0, callDelta = 0, putDelta = 0, callTheta = 0, putTheta = 0, gamma = 0, vega = 0,
           callRho = 0, putRho = 0;
};

Tree Binomial(const OptionPricing &op, const Inputs &m, int steps, int style)
{
    Tree t;
    op.Binomial(m.S, m.K, m.r, m.T, m.v, m.q, 1, 0.0, steps, style, t.call, t.put, t.callDelta, t.putDelta, t.callTheta,
                t.putTheta, t.gamma, 1, t.vega, 1, t.callRho, t.putRho);
    return t;
}

double TreeValue(const OptionPricing &op, const Inputs &m, int steps, int style, bool call)
{
    double c = 0, p = 0, unused = 0;
    op.Binomial(m.S, m.K, m.r, m.T, m.v, m.q, 0, 0.0, steps, style, c, p, unused, unused, unused, unused, unused, 1,
                unused, 1, unused, unused);
    return call ? c : p;
}

} // namespace

TEST(OptionPricing, BlackScholesMatchesTextbookFigures)
{
    struct Case {
        Inputs in;
        double call, put, tolerance;
    };
    const Case cases[] = {
        {{100, 100, 0.05, 1.0, 0.20, 0}, 10.4506, 5.5735, 5e-5},
        {{42, 40, 0.10, 0.5, 0.20, 0}, 4.7594, 0.8086, 5e-5},
        // With a dividend yield of 5 % and of 3 % (the books give the put and the call; the other by parity).
        {{100, 95, 0.10, 0.5, 0.20, 5}, 9.6290, 2.4648, 5e-5},
        {{930, 900, 0.08, 2.0 / 12, 0.20, 3}, 51.83, 14.55, 5e-3},
    };
    OptionPricing op;
    for (const Case &c : cases) {
        const Inputs &m = c.in;
        EXPECT_NEAR(op.CallValue(m.S, m.K, m.r, m.T, m.v, m.q), c.call, c.tolerance) << m.S << "/" << m.K;
        EXPECT_NEAR(op.PutValue(m.S, m.K, m.r, m.T, m.v, m.q), c.put, c.tolerance) << m.S << "/" << m.K;
    }
}

TEST(OptionPricing, PutCallParityHoldsWithDividends)
{
    OptionPricing op;
    for (const Inputs &m : kMarkets) {
        const double lhs = op.CallValue(m.S, m.K, m.r, m.T, m.v, m.q) - op.PutValue(m.S, m.K, m.r, m.T, m.v, m.q);
        const double rhs = m.S * std::exp(-m.q / 100 * m.T) - m.K * std::exp(-m.r * m.T);
        EXPECT_NEAR(lhs, rhs, 1e-9 * m.S) << m.S << "/" << m.K;
    }
}

// Each greek against a central difference of the value, in the documented unit.
TEST(OptionPricing, GreeksMatchFiniteDifferencesInTheirUnits)
{
    OptionPricing op;
    for (const Inputs &m : kMarkets) {
        for (bool call : {true, false}) {
            auto V = [&](Inputs x) {
                return call ? op.CallValue(x.S, x.K, x.r, x.T, x.v, x.q) : op.PutValue(x.S, x.K, x.r, x.T, x.v, x.q);
            };
            auto diff = [&](double Inputs::*field, double h) {
                Inputs up = m, down = m;
                up.*field += h;
                down.*field -= h;
                return (V(up) - V(down)) / (2 * h);
            };
            double cd = 0, pd = 0, ct = 0, pt = 0, cr = 0, pr = 0, gamma = 0, vega = 0;
            op.Delta(m.S, m.K, m.r, m.T, m.v, m.q, cd, pd);
            op.Theta(m.S, m.K, m.r, m.T, m.v, m.q, ct, pt);
            op.Rho(m.S, m.K, m.r, m.T, m.v, m.q, cr, pr);
            op.Gamma(m.S, m.K, m.r, m.T, m.v, m.q, gamma);
            op.Vega(m.S, m.K, m.r, m.T, m.v, m.q, vega);
            const double hS = 1e-3 * m.S;
            Inputs up = m, down = m;
            up.S += hS;
            down.S -= hS;
            const double fdDelta = diff(&Inputs::S, 1e-4 * m.S);
            const double fdGamma = (V(up) - 2 * V(m) + V(down)) / (hS * hS);
            const char *kind = call ? "call" : "put";
            SCOPED_TRACE(testing::Message() << kind << " S=" << m.S << " K=" << m.K);
            EXPECT_NEAR(call ? cd : pd, fdDelta, 1e-7);
            EXPECT_NEAR(gamma, fdGamma, 1e-5 * std::max(1.0, gamma));
            // A day passing shortens T: theta per calendar day.
            EXPECT_NEAR(call ? ct : pt, -diff(&Inputs::T, 1e-5) / 365, 1e-7 * m.S);
            // Per percentage point of volatility and of rate.
            EXPECT_NEAR(vega, diff(&Inputs::v, 1e-5) / 100, 1e-7 * m.S);
            EXPECT_NEAR(call ? cr : pr, diff(&Inputs::r, 1e-6) / 100, 1e-7 * m.S);
        }
    }
}

TEST(OptionPricing, ImpliedVolatilityRoundTripsInPercent)
{
    OptionPricing op;
    for (const Inputs &m : kMarkets) {
        const double c = op.CallValue(m.S, m.K, m.r, m.T, m.v, m.q);
        const double p = op.PutValue(m.S, m.K, m.r, m.T, m.v, m.q);
        EXPECT_NEAR(op.CallImpliedVolatility(m.S, m.K, m.r, m.T, m.q, c), m.v * 100, 1e-5) << m.S << "/" << m.K;
        EXPECT_NEAR(op.PutImpliedVolatility(m.S, m.K, m.r, m.T, m.q, p), m.v * 100, 1e-5) << m.S << "/" << m.K;
    }
    // Near the ends of the searched range, at the forward price.
    const double F = 100 * std::exp(0.05 * 0.5);
    for (double v : {0.001, 0.01, 1.5, 6.0}) {
        const double c = op.CallValue(100, F, 0.05, 0.5, v, 0);
        const double p = op.PutValue(100, F, 0.05, 0.5, v, 0);
        EXPECT_NEAR(op.CallImpliedVolatility(100, F, 0.05, 0.5, 0, c), v * 100, 1e-6 * v * 100) << v;
        EXPECT_NEAR(op.PutImpliedVolatility(100, F, 0.05, 0.5, 0, p), v * 100, 1e-6 * v * 100) << v;
    }
}

TEST(OptionPricing, ImpliedVolatilityWithoutSolutionFails)
{
    OptionPricing op;
    const double S = 100, K = 90, r = 0.05, T = 0.5, q = 2;
    const double carry = S * std::exp(-q / 100 * T), disc = K * std::exp(-r * T);
    struct Case {
        const char *what;
        std::function<double()> call;
    };
    const Case cases[] = {
        {"call below its lower bound", [&] { return op.CallImpliedVolatility(S, K, r, T, q, carry - disc - 0.5); }},
        {"call at the share's value", [&] { return op.CallImpliedVolatility(S, K, r, T, q, carry); }},
        {"call above the share's value", [&] { return op.CallImpliedVolatility(S, K, r, T, q, S + 1); }},
        {"put above the discounted strike", [&] { return op.PutImpliedVolatility(S, K, r, T, q, K); }},
        {"put below its lower bound",
         [&] { return op.PutImpliedVolatility(S, 130, r, T, q, 130 * std::exp(-r * T) - carry - 0.5); }},
        {"American put below intrinsic",
         [&] { return op.BinomialPutImpliedVolatility(S, 130, r, T, q, 1, 0.0, 100, kAm, 29.5); }},
        {"American call above the share",
         [&] { return op.BinomialCallImpliedVolatility(S, K, r, T, q, 1, 0.0, 100, kAm, S + 1); }},
        {"European tree put above the bound",
         [&] { return op.BinomialPutImpliedVolatility(S, K, r, T, q, 1, 0.0, 100, kEu, K); }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ErrorOf(c.call), kFail) << c.what;
}

TEST(OptionPricing, BinomialEuropeanConvergesToBlackScholes)
{
    OptionPricing op;
    for (const Inputs &m : kMarkets) {
        SCOPED_TRACE(testing::Message() << "S=" << m.S << " K=" << m.K);
        double bd[2], bt[2], br[2], gamma, vega;
        op.Delta(m.S, m.K, m.r, m.T, m.v, m.q, bd[0], bd[1]);
        op.Theta(m.S, m.K, m.r, m.T, m.v, m.q, bt[0], bt[1]);
        op.Rho(m.S, m.K, m.r, m.T, m.v, m.q, br[0], br[1]);
        op.Gamma(m.S, m.K, m.r, m.T, m.v, m.q, gamma);
        op.Vega(m.S, m.K, m.r, m.T, m.v, m.q, vega);
        const double call = op.CallValue(m.S, m.K, m.r, m.T, m.v, m.q);
        const double put = op.PutValue(m.S, m.K, m.r, m.T, m.v, m.q);
        const double coarse = std::fabs(TreeValue(op, m, 50, kEu, true) - call);
        const Tree t = Binomial(op, m, 2000, kEu);
        EXPECT_LT(std::fabs(t.call - call), std::max(coarse, 1e-6 * m.S));
        EXPECT_NEAR(t.call, call, 2e-4 * m.S);
        EXPECT_NEAR(t.put, put, 2e-4 * m.S);
        EXPECT_NEAR(t.callDelta, bd[0], 2e-3);
        EXPECT_NEAR(t.putDelta, bd[1], 2e-3);
        EXPECT_NEAR(t.gamma, gamma, 0.02 * gamma + 1e-5);
        EXPECT_NEAR(t.callTheta, bt[0], 0.01 * std::fabs(bt[0]) + 1e-4);
        EXPECT_NEAR(t.putTheta, bt[1], 0.01 * std::fabs(bt[1]) + 1e-4);
        EXPECT_NEAR(t.vega, vega, 0.01 * vega + 1e-4);
        EXPECT_NEAR(t.callRho, br[0], 0.01 * std::fabs(br[0]) + 1e-4);
        EXPECT_NEAR(t.putRho, br[1], 0.01 * std::fabs(br[1]) + 1e-4);
    }
}

TEST(OptionPricing, AmericanExerciseAddsValueOnlyWhereItCan)
{
    OptionPricing op;
    for (const Inputs &m : kMarkets) {
        SCOPED_TRACE(testing::Message() << "S=" << m.S << " K=" << m.K);
        const Tree am = Binomial(op, m, 500, kAm), eu = Binomial(op, m, 500, kEu);
        EXPECT_GT(am.put, eu.put);
        EXPECT_GE(am.put, m.K - m.S);
        if (m.q == 0) {
            // Without dividends a call is never exercised early: the trees agree, and with no premium for
            // early exercise its vega and rho are the Black-Scholes ones.
            EXPECT_NEAR(am.call, eu.call, 1e-9 * m.S);
            EXPECT_NEAR(am.callDelta, eu.callDelta, 1e-9);
            double vega = 0, callRho = 0, putRho = 0;
            op.Vega(m.S, m.K, m.r, m.T, m.v, m.q, vega);
            op.Rho(m.S, m.K, m.r, m.T, m.v, m.q, callRho, putRho);
            EXPECT_NEAR(am.vega, vega, 1e-8);
            EXPECT_NEAR(am.callRho, callRho, 1e-8);
        } else {
            EXPECT_GE(am.call, eu.call - 1e-12);
        }
    }
    // A deep in-the-money put is worth its exercise value, with a delta of -1.
    const Tree deep = Binomial(op, {40, 100, 0.08, 1.0, 0.2, 0}, 200, kAm);
    EXPECT_NEAR(deep.put, 60, 1e-9);
    EXPECT_NEAR(deep.putDelta, -1, 1e-9);
}

// The American and European values of both options on a tree of `steps`.
struct Pair {
    double call = 0, put = 0;
};
Pair Values(const OptionPricing &op, const Inputs &m, int steps, int style)
{
    Pair v;
    double unused = 0;
    op.Binomial(m.S, m.K, m.r, m.T, m.v, m.q, 0, 0.0, steps, style, v.call, v.put, unused, unused, unused, unused,
                unused, 1, unused, 1, unused, unused);
    return v;
}

// A converged figure worked out here: the early-exercise premium (the American tree less the European one,
// whose errors where nodes straddle the strike cancel) on fine trees of 4,000 and 4,001 steps averaged (odd
// and even swings offset), bumped a little either side, added to the Black-Scholes greek. Good to 1e-4 away
// from the exercise boundary; a share within a node of it needs finer trees still.
struct Converged {
    double callDelta, putDelta, gamma, callTheta, putTheta, vega, callRho, putRho;
};
Converged ConvergedGreeks(const OptionPricing &op, const Inputs &m)
{
    auto premium = [&](const Inputs &x) {
        Pair p;
        for (int steps : {4000, 4001}) {
            const Pair am = Values(op, x, steps, kAm), eu = Values(op, x, steps, kEu);
            p.call += 0.5 * (am.call - eu.call);
            p.put += 0.5 * (am.put - eu.put);
        }
        return p;
    };
    auto bumped = [&](double Inputs::*field, double h) {
        Inputs x = m;
        x.*field += h;
        return premium(x);
    };
    const Pair mid = premium(m);
    const double hS = 0.01 * m.S, hT = 1.0 / 365, hr = 1e-4, hv = 1e-3;
    const Pair sUp = bumped(&Inputs::S, hS), sDown = bumped(&Inputs::S, -hS);
    const Pair tUp = bumped(&Inputs::T, hT), tDown = bumped(&Inputs::T, -hT);
    const Pair rUp = bumped(&Inputs::r, hr), rDown = bumped(&Inputs::r, -hr);
    const Pair vUp = bumped(&Inputs::v, hv), vDown = bumped(&Inputs::v, -hv);
    Converged c{};
    op.Delta(m.S, m.K, m.r, m.T, m.v, m.q, c.callDelta, c.putDelta);
    op.Gamma(m.S, m.K, m.r, m.T, m.v, m.q, c.gamma);
    op.Theta(m.S, m.K, m.r, m.T, m.v, m.q, c.callTheta, c.putTheta);
    op.Vega(m.S, m.K, m.r, m.T, m.v, m.q, c.vega);
    op.Rho(m.S, m.K, m.r, m.T, m.v, m.q, c.callRho, c.putRho);
    c.callDelta += (sUp.call - sDown.call) / (2 * hS);
    c.putDelta += (sUp.put - sDown.put) / (2 * hS);
    c.gamma += (sUp.call - 2 * mid.call + sDown.call) / (hS * hS);
    c.callTheta -= (tUp.call - tDown.call) / (2 * hT) / 365;
    c.putTheta -= (tUp.put - tDown.put) / (2 * hT) / 365;
    c.vega += (vUp.call - vDown.call) / (2 * hv) / 100;
    c.callRho += (rUp.call - rDown.call) / (2 * hr) / 100;
    c.putRho += (rUp.put - rDown.put) / (2 * hr) / 100;
    return c;
}

// Where early exercise matters, the rate changes the premium sharply (it dies away as the rate falls
// towards 0), so a wide bump biases rho. Finite differences of 2,000 and 4,000 grids and
// trees of 2,000 and 10,000 steps with a bump of 0.0001, worked out outside the program, give -0.69745.
TEST(OptionPricing, AmericanPutRhoWithDividends)
{
    OptionPricing op;
    const Inputs m{100, 105, 0.02, 365.0 / 365, 0.15, 3};
    const double h = 1e-4;
    Inputs up = m, down = m;
    up.r += h;
    down.r -= h;
    const double fine = (Values(op, up, 10000, kAm).put - Values(op, down, 10000, kAm).put) / (2 * h) / 100;
    EXPECT_NEAR(fine, -0.69745, 1e-5);
    const Tree t = Binomial(op, m, 2000, kAm);
    EXPECT_NEAR(t.putRho, fine, 1e-4);
}

// Every American figure within 1e-3 of the converged one (a percentage point for vega and rho) from 500
// steps: calls and puts, with and without dividends, short and long dated. Gamma and vega are the call's.
TEST(OptionPricing, AmericanGreeksAgainstConvergedFigures)
{
    const Inputs markets[] = {
        {100, 105, 0.02, 1.0, 0.15, 3},      {100, 105, 0.02, 30.0 / 365, 0.15, 3},
        {100, 100, 0.05, 1.0, 0.20, 0},      {100, 110, 0.06, 30.0 / 365, 0.25, 0},
        {100, 95, 0.03, 1.0, 0.25, 6},       {100, 100, 0.05, 60.0 / 365, 0.30, 8},
        {50, 52, 0.04, 45.0 / 365, 0.35, 2}, {100, 90, 0.08, 2.0, 0.30, 1},
        {200, 210, 0.045, 3.0, 0.18, 2.5},
    };
    OptionPricing op;
    for (const Inputs &m : markets) {
        const Converged c = ConvergedGreeks(op, m);
        for (int steps : {500, 501, 1000, 2000}) {
            const Tree t = Binomial(op, m, steps, kAm);
            const struct {
                const char *name;
                double got, converged;
            } figures[] = {
                {"call delta", t.callDelta, c.callDelta},
                {"put delta", t.putDelta, c.putDelta},
                {"gamma", t.gamma, c.gamma},
                {"call theta", t.callTheta, c.callTheta},
                {"put theta", t.putTheta, c.putTheta},
                {"vega", t.vega, c.vega},
                {"call rho", t.callRho, c.callRho},
                {"put rho", t.putRho, c.putRho},
            };
            for (const auto &f : figures)
                EXPECT_NEAR(f.got, f.converged, 1e-3)
                    << f.name << " S=" << m.S << " K=" << m.K << " T=" << m.T << " q=" << m.q << " steps " << steps;
        }
    }
}

// A share within two nodes of the exercise boundary, where a central difference of today's nodes straddles
// the bend at the boundary: a call with a high dividend yield just short of it, a put exercised at S.
TEST(OptionPricing, AmericanDeltaNextToTheExerciseBoundary)
{
    const struct {
        Inputs market;
        bool call;
    } cases[] = {
        {{130, 100, 0.03, 1.0, 0.25, 8}, true},
        {{36, 60, 0.06, 2.0, 0.35, 0}, false},
    };
    OptionPricing op;
    for (const auto &c : cases) {
        const Inputs &m = c.market;
        const Converged converged = ConvergedGreeks(op, m);
        for (int steps : {500, 501, 1000, 2000}) {
            const Tree t = Binomial(op, m, steps, kAm);
            EXPECT_NEAR(c.call ? t.callDelta : t.putDelta, c.call ? converged.callDelta : converged.putDelta, 1e-3)
                << "S=" << m.S << " K=" << m.K << " steps " << steps;
        }
    }
}

// A deep in-the-money two-year American put, its share within two nodes of the exercise boundary at 500
// steps. Its rho from a tree of 32,000 steps (and of 16,000, which agrees to 1e-6), computed outside the
// program, is -0.17968 a percentage point; a small bump at 500, 2,000 and 4,000 steps gave -0.1740, -0.1810,
// -0.1787.
TEST(OptionPricing, AmericanRhoSettlesAsTheStepsGrow)
{
    OptionPricing op;
    const Inputs m{40, 60, 0.06, 2.0, 0.35, 0};
    const double converged = -0.17968;
    for (int steps : {500, 501, 1000, 2000, 4000}) {
        SCOPED_TRACE(steps);
        const Tree t = Binomial(op, m, steps, kAm);
        EXPECT_NEAR(t.putRho, converged, 1e-3);
    }
}

TEST(OptionPricing, BinomialImpliedVolatilityRoundTrips)
{
    OptionPricing op;
    for (const Inputs &m : kMarkets)
        for (int style : {kAm, kEu}) {
            SCOPED_TRACE(testing::Message() << "S=" << m.S << " K=" << m.K << " style " << style);
            for (bool call : {true, false}) {
                const double price = TreeValue(op, m, 100, style, call);
                const double iv =
                    call ? op.BinomialCallImpliedVolatility(m.S, m.K, m.r, m.T, m.q, 1, 0.0, 100, style, price)
                         : op.BinomialPutImpliedVolatility(m.S, m.K, m.r, m.T, m.q, 1, 0.0, 100, style, price);
                Inputs back = m;
                back.v = iv / 100;
                EXPECT_NEAR(TreeValue(op, back, 100, style, call), price, 1e-8) << call;
                // An American option worth its exercise value has that value at every low volatility: the
                // lowest is returned. Otherwise the volatility is the one priced.
                const double intrinsic = std::max(call ? m.S - m.K : m.K - m.S, 0.0);
                if (style == kEu || price > intrinsic + 1e-6) {
                    EXPECT_NEAR(iv, m.v * 100, 1e-4) << call;
                }
            }
        }
}

// Few steps still give every greek: the tree starts two steps before today.
TEST(OptionPricing, BinomialGreeksExistFromOneStep)
{
    OptionPricing op;
    const Inputs m{100, 100, 0.05, 1.0, 0.2, 0};
    for (int steps : {1, 2, 3}) {
        const Tree t = Binomial(op, m, steps, kEu);
        EXPECT_GT(t.callDelta, 0.3) << steps;
        EXPECT_LT(t.callDelta, 0.9) << steps;
        EXPECT_NEAR(t.callDelta - t.putDelta, 1, 1e-12) << steps;
        EXPECT_GT(t.gamma, 0) << steps;
        EXPECT_LT(t.callTheta, 0) << steps;
        EXPECT_GT(t.vega, 0) << steps;
        EXPECT_NEAR(t.call - t.put, m.S - m.K * std::exp(-m.r * m.T), 1e-9) << steps;
    }
}

// An output an operation does not produce keeps the caller's value.
TEST(OptionPricing, BinomialWritesOnlyWhatItIsAskedFor)
{
    OptionPricing op;
    const double keep = -777;
    double c = keep, p = keep, cd = keep, pd = keep, ct = keep, pt = keep, g = keep, v = keep, cr = keep, pr = keep;
    op.Binomial(100, 100, 0.05, 1, 0.2, 0, 0, 0.0, 50, kAm, c, p, cd, pd, ct, pt, g, 1, v, 1, cr, pr);
    EXPECT_NE(c, keep);
    EXPECT_NE(p, keep);
    for (double x : {cd, pd, ct, pt, g, v, cr, pr})
        EXPECT_EQ(x, keep);
    op.Binomial(100, 100, 0.05, 1, 0.2, 0, 1, 0.0, 50, kAm, c, p, cd, pd, ct, pt, g, 0, v, 0, cr, pr);
    for (double x : {cd, pd, ct, pt, g})
        EXPECT_NE(x, keep);
    for (double x : {v, cr, pr})
        EXPECT_EQ(x, keep);
}

TEST(OptionPricing, InvalidArgumentsRaiseInvalidArgAndWriteNothing)
{
    OptionPricing op;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *what;
        Inputs in;
        int steps = 50, style = kAm;
        double price = 5;
    };
    const Case cases[] = {
        {"S zero", {0, 100, 0.05, 1, 0.2, 0}},
        {"S negative", {-5, 100, 0.05, 1, 0.2, 0}},
        {"S not a number", {nan, 100, 0.05, 1, 0.2, 0}},
        {"K zero", {100, 0, 0.05, 1, 0.2, 0}},
        {"K infinite", {100, inf, 0.05, 1, 0.2, 0}},
        {"T zero", {100, 100, 0.05, 0, 0.2, 0}},
        {"T negative", {100, 100, 0.05, -1, 0.2, 0}},
        {"v zero", {100, 100, 0.05, 1, 0, 0}},
        {"v negative", {100, 100, 0.05, 1, -0.2, 0}},
        {"r not a number", {100, 100, nan, 1, 0.2, 0}},
        {"q not a number", {100, 100, 0.05, 1, 0.2, nan}},
        {"no steps", {100, 100, 0.05, 1, 0.2, 0}, 0},
        {"negative steps", {100, 100, 0.05, 1, 0.2, 0}, -3},
        {"too many steps", {100, 100, 0.05, 1, 0.2, 0}, OptionPricing::MaxSteps + 1},
        {"unknown style", {100, 100, 0.05, 1, 0.2, 0}, 50, 2},
        // A high rate over long steps at a low volatility: the up probability exceeds 1.
        {"probability above 1", {100, 100, 0.5, 10, 0.01, 0}, 1},
        {"probability below 0", {100, 100, 0.0, 10, 0.01, 100}, 1},
        {"price zero", {100, 100, 0.05, 1, 0.2, 0}, 50, kAm, 0},
        {"price not a number", {100, 100, 0.05, 1, 0.2, 0}, 50, kAm, nan},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Inputs &m = c.in;
        const bool market = !(m.S > 0 && std::isfinite(m.S) && m.K > 0 && std::isfinite(m.K) && m.T > 0 &&
                              std::isfinite(m.r) && std::isfinite(m.q));
        const bool vol = !(m.v > 0);
        const bool tree = c.steps <= 0 || c.steps > OptionPricing::MaxSteps || c.style != kAm ||
                          std::string(c.what).starts_with("probability");
        const bool price = !(c.price > 0);
        const double keep = -777;
        double a = keep, b = keep;
        if (market || vol) {
            EXPECT_EQ(ErrorOf([&] { op.CallValue(m.S, m.K, m.r, m.T, m.v, m.q); }), kInvalid);
            EXPECT_EQ(ErrorOf([&] { op.PutValue(m.S, m.K, m.r, m.T, m.v, m.q); }), kInvalid);
            EXPECT_EQ(ErrorOf([&] { op.Delta(m.S, m.K, m.r, m.T, m.v, m.q, a, b); }), kInvalid);
            EXPECT_EQ(ErrorOf([&] { op.Theta(m.S, m.K, m.r, m.T, m.v, m.q, a, b); }), kInvalid);
            EXPECT_EQ(ErrorOf([&] { op.Rho(m.S, m.K, m.r, m.T, m.v, m.q, a, b); }), kInvalid);
            EXPECT_EQ(ErrorOf([&] { op.Gamma(m.S, m.K, m.r, m.T, m.v, m.q, a); }), kInvalid);
            EXPECT_EQ(ErrorOf([&] { op.Vega(m.S, m.K, m.r, m.T, m.v, m.q, a); }), kInvalid);
        }
        if (market || price) {
            EXPECT_EQ(ErrorOf([&] { op.CallImpliedVolatility(m.S, m.K, m.r, m.T, m.q, c.price); }), kInvalid);
            EXPECT_EQ(ErrorOf([&] { op.PutImpliedVolatility(m.S, m.K, m.r, m.T, m.q, c.price); }), kInvalid);
        }
        if (market || vol || tree) {
            double o[10] = {keep, keep, keep, keep, keep, keep, keep, keep, keep, keep};
            for (int greeks : {0, 1})
                EXPECT_EQ(ErrorOf([&] {
                              op.Binomial(m.S, m.K, m.r, m.T, m.v, m.q, greeks, 0.0, c.steps, c.style, o[0], o[1], o[2],
                                          o[3], o[4], o[5], o[6], 1, o[7], 1, o[8], o[9]);
                          }),
                          kInvalid);
            for (double x : o)
                EXPECT_EQ(x, keep);
        }
        if (market || price || (tree && !std::string(c.what).starts_with("probability"))) {
            EXPECT_EQ(ErrorOf([&] {
                          op.BinomialCallImpliedVolatility(m.S, m.K, m.r, m.T, m.q, 1, 0.0, c.steps, c.style, c.price);
                      }),
                      kInvalid);
            EXPECT_EQ(ErrorOf([&] {
                          op.BinomialPutImpliedVolatility(m.S, m.K, m.r, m.T, m.q, 1, 0.0, c.steps, c.style, c.price);
                      }),
                      kInvalid);
        }
        EXPECT_EQ(a, keep);
        EXPECT_EQ(b, keep);
    }
}

// Overflowing inputs end as a failure, not as a figure of inf or NaN.
TEST(OptionPricing, ValuesBeyondRangeFail)
{
    OptionPricing op;
    EXPECT_EQ(ErrorOf([&] { op.CallValue(1e300, 1e-300, 0.05, 1, 0.2, 0); }), 0);
    double g = -1;
    EXPECT_EQ(ErrorOf([&] { op.Gamma(1e-300, 1e-300, 0.05, 1e-300, 1e-300, 0, g); }), kFail);
    EXPECT_EQ(g, -1);
}

// Inputs just inside the tree's limit: vega and rho come from the side of the bump that the tree allows.
TEST(OptionPricing, TreeGreeksJustInsideTheProbabilityLimit)
{
    OptionPricing op;
    const Inputs m{100, 100, 0.5, 1.0, 0.5005, 0}; // up probability just below 1 at one step
    Tree t;
    EXPECT_EQ(ErrorOf([&] { t = Binomial(op, m, 1, kEu); }), 0);
    EXPECT_GT(t.vega, 0);
    EXPECT_GT(t.callRho, 0);
    EXPECT_LT(t.putRho, 0);
    Inputs beyond = m;
    beyond.v = 0.4995;
    EXPECT_EQ(ErrorOf([&] { Binomial(op, beyond, 1, kEu); }), kInvalid);
}
