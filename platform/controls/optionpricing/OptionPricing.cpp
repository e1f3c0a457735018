#include "controls/optionpricing/OptionPricing.h"

#include "runtime/Error.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace zv::controls {

namespace {

constexpr double kDaysPerYear = 365.0;
// The volatilities an implied volatility is searched between: 0.01 % and 1000 %.
constexpr double kVolLow = 1e-4;
constexpr double kVolHigh = 10.0;
constexpr int kSolveIterations = 100;

[[noreturn]] void Invalid(const QString &why)
{
    Raise(OptionPricing::InvalidArgument, QStringLiteral("Invalid argument: %1").arg(why));
}

[[noreturn]] void Fail(const QString &why)
{
    Raise(OptionPricing::Failure, why);
}

// q arrives in percent; everything inside works with the fraction.
struct Market {
    double S, K, r, T, q;
};

Market CheckMarket(double S, double K, double r, double T, double q)
{
    if (!(S > 0) || !std::isfinite(S))
        Invalid(QStringLiteral("the security price must be above 0"));
    if (!(K > 0) || !std::isfinite(K))
        Invalid(QStringLiteral("the strike must be above 0"));
    if (!(T > 0) || !std::isfinite(T))
        Invalid(QStringLiteral("the time to expiry must be above 0"));
    if (!std::isfinite(r))
        Invalid(QStringLiteral("the interest rate is not a number"));
    if (!std::isfinite(q))
        Invalid(QStringLiteral("the dividend rate is not a number"));
    return {S, K, r, T, q / 100.0};
}

void CheckVolatility(double v)
{
    if (!(v > 0) || !std::isfinite(v))
        Invalid(QStringLiteral("the volatility must be above 0"));
}

void CheckTree(int steps, int style)
{
    if (steps <= 0)
        Invalid(QStringLiteral("the number of steps must be above 0"));
    if (steps > OptionPricing::MaxSteps)
        Invalid(QStringLiteral("the number of steps must not exceed %1").arg(OptionPricing::MaxSteps));
    if (style != OptionPricing::American && style != OptionPricing::European)
        Invalid(QStringLiteral("the exercise style must be 0 (American) or 1 (European)"));
}

void CheckPrice(double price)
{
    if (!(price > 0) || !std::isfinite(price))
        Invalid(QStringLiteral("the option price must be above 0"));
}

// Inputs so extreme that the arithmetic overflows end as a failure, never as a result of inf or NaN.
void CheckResults(std::initializer_list<double> values)
{
    for (double x : values)
        if (!std::isfinite(x))
            Fail(QStringLiteral("The inputs are beyond the range the model can value"));
}

double NormCdf(double x)
{
    return 0.5 * std::erfc(-x / std::numbers::sqrt2);
}
double NormPdf(double x)
{
    return std::exp(-0.5 * x * x) / std::sqrt(2.0 * std::numbers::pi);
}

struct Figures {
    double call, put;
    double callDelta, putDelta;
    double gamma, vega;
    double callTheta, putTheta;
    double callRho, putRho;
};

Figures BlackScholes(const Market &m, double v)
{
    const double sqrtT = std::sqrt(m.T);
    const double d1 = (std::log(m.S / m.K) + (m.r - m.q + 0.5 * v * v) * m.T) / (v * sqrtT);
    const double d2 = d1 - v * sqrtT;
    const double carry = std::exp(-m.q * m.T); // value today of the share less its dividends
    const double disc = std::exp(-m.r * m.T);
    const double Nd1 = NormCdf(d1), Nmd1 = NormCdf(-d1), Nd2 = NormCdf(d2), Nmd2 = NormCdf(-d2);
    const double pdf = NormPdf(d1);
    Figures f;
    f.call = m.S * carry * Nd1 - m.K * disc * Nd2;
    f.put = m.K * disc * Nmd2 - m.S * carry * Nmd1;
    f.callDelta = carry * Nd1;
    f.putDelta = -carry * Nmd1;
    f.gamma = carry * pdf / (m.S * v * sqrtT);
    f.vega = m.S * carry * pdf * sqrtT / 100.0;
    const double decay = -m.S * carry * pdf * v / (2.0 * sqrtT);
    f.callTheta = (decay - m.r * m.K * disc * Nd2 + m.q * m.S * carry * Nd1) / kDaysPerYear;
    f.putTheta = (decay + m.r * m.K * disc * Nmd2 - m.q * m.S * carry * Nmd1) / kDaysPerYear;
    f.callRho = m.K * m.T * disc * Nd2 / 100.0;
    f.putRho = -m.K * m.T * disc * Nmd2 / 100.0;
    return f;
}

struct TreeFigures {
    double value[2] = {0, 0}; // call, put
    double delta[2] = {0, 0};
    double gamma[2] = {0, 0};
    double theta[2] = {0, 0};
};

// The up probability of the tree (equal up and down factors); it must lie in 0 to 1.
double UpProbability(const Market &m, double v, int steps)
{
    const double dt = m.T / steps;
    const double a = v * std::sqrt(dt);
    return (std::exp((m.r - m.q) * dt) - std::exp(-a)) / (std::exp(a) - std::exp(-a));
}

bool TreeFits(const Market &m, double v, int steps)
{
    const double p = UpProbability(m, v, steps);
    return p >= 0.0 && p <= 1.0;
}

// An American value meets its exercise value with the same slope where the exercise boundary lies, so a
// central difference across the boundary straddles a bend. Where today's middle node is exercised the
// slope is the exercise value's; where only an outer one is, it is that of the parabola through the middle
// node and the other outer one that touches the exercise line between them: (d - sign)^2 = 2 gamma (time
// value).
double PastedDelta(double K, bool call, double sDown, double sMid, double sUp, double fd, double fm, double fu,
                   double central)
{
    const double sign = call ? 1.0 : -1.0;
    const double sExercised = call ? sUp : sDown, fExercised = call ? fu : fd;
    const double timeValue = fm - sign * (sMid - K);
    if (!(timeValue > 0))
        return sign;
    if (!(fExercised <= sign * (sExercised - K)))
        return central;
    const double o = (call ? sDown : sUp) - sMid, fo = call ? fd : fu;
    // fo = fm + d o + (d - sign)^2 o^2 / (4 timeValue), a quadratic in d.
    const double a = o * o / (4.0 * timeValue), b = o - 2.0 * sign * a, c = a + fm - fo;
    const double disc = b * b - 4.0 * a * c;
    if (!(disc >= 0))
        return central;
    for (double d : {(-b - std::sqrt(disc)) / (2.0 * a), (-b + std::sqrt(disc)) / (2.0 * a)}) {
        if (!(sign * d < 1.0))
            continue;
        const double gamma = (d - sign) * (d - sign) / (2.0 * timeValue);
        const double touch = sMid - (d - sign) / gamma;
        if (sign * (touch - sMid) > 0 && sign * (touch - sExercised) <= 0)
            return d;
    }
    return central;
}

// A recombining tree (equal up and down factors) started two steps before today, so that the three
// nodes of today give delta and gamma at S and the middle node against the start gives theta, for any
// step count. Today's middle node heads exactly the `steps`-step tree from S, so it is the value.
// Memory is linear in the steps: one row of node values per option and the node prices.
TreeFigures Tree(const Market &m, double v, int steps, bool american, bool wantCall, bool wantPut)
{
    const double dt = m.T / steps;
    const double a = v * std::sqrt(dt);
    const double p = UpProbability(m, v, steps);
    if (!(p >= 0.0 && p <= 1.0))
        Invalid(QStringLiteral("the tree's probability is outside 0 to 1; use more steps"));
    const double disc = std::exp(-m.r * dt);
    const double pu = disc * p, pd = disc * (1.0 - p);

    const int M = steps + 2;
    // Node (i, j) (j up-moves after i steps) has price px[M + 2j - i]. The log is clamped so the far
    // nodes of a wide tree, whose weight is nil, never overflow.
    std::vector<double> px(std::size_t(2 * M + 1));
    const double lnS = std::log(m.S);
    for (int k = -M; k <= M; ++k)
        px[std::size_t(k + M)] = std::exp(std::clamp(lnS + k * a, -700.0, 700.0));

    std::vector<double> c(wantCall ? std::size_t(M + 1) : 0), u(wantPut ? std::size_t(M + 1) : 0);
    for (int j = 0; j <= M; ++j) {
        const double s = px[std::size_t(2 * j)];
        if (wantCall)
            c[std::size_t(j)] = std::max(s - m.K, 0.0);
        if (wantPut)
            u[std::size_t(j)] = std::max(m.K - s, 0.0);
    }
    double today[2][3] = {{0, 0, 0}, {0, 0, 0}};
    for (int i = M - 1; i >= 0; --i) {
        const double *row = px.data() + (M - i);
        if (wantCall) {
            double *cv = c.data();
            for (int j = 0; j <= i; ++j) {
                double x = pu * cv[j + 1] + pd * cv[j];
                if (american && row[2 * j] - m.K > x)
                    x = row[2 * j] - m.K;
                cv[j] = x;
            }
        }
        if (wantPut) {
            double *pv = u.data();
            for (int j = 0; j <= i; ++j) {
                double x = pu * pv[j + 1] + pd * pv[j];
                if (american && m.K - row[2 * j] > x)
                    x = m.K - row[2 * j];
                pv[j] = x;
            }
        }
        if (i == 2)
            for (int j = 0; j < 3; ++j) {
                today[0][j] = wantCall ? c[std::size_t(j)] : 0.0;
                today[1][j] = wantPut ? u[std::size_t(j)] : 0.0;
            }
    }
    const double sUp = px[std::size_t(M + 2)], sMid = px[std::size_t(M)], sDown = px[std::size_t(M - 2)];
    TreeFigures f;
    for (int k = 0; k < 2; ++k) {
        const double start = k == 0 ? (wantCall ? c[0] : 0.0) : (wantPut ? u[0] : 0.0);
        const double fd = today[k][0], fm = today[k][1], fu = today[k][2];
        f.value[k] = fm;
        f.delta[k] = (fu - fd) / (sUp - sDown);
        if (american && (k == 0 ? wantCall : wantPut))
            f.delta[k] = PastedDelta(m.K, k == 0, sDown, sMid, sUp, fd, fm, fu, f.delta[k]);
        f.gamma[k] = ((fu - fm) / (sUp - sMid) - (fm - fd) / (sMid - sDown)) / (0.5 * (sUp - sDown));
        f.theta[k] = (fm - start) / (2.0 * dt) / kDaysPerYear;
    }
    return f;
}

// The European value of the same `steps`-step tree from S, summed over its last nodes: the same figure
// as rolling the tree back, in one pass over a row.
double EuropeanTreeValue(const Market &m, double v, int steps, bool call)
{
    const double dt = m.T / steps;
    const double a = v * std::sqrt(dt);
    const double p = UpProbability(m, v, steps);
    const double lnS = std::log(m.S), lnN = std::lgamma(steps + 1.0);
    double sum = 0;
    for (int j = 0; j <= steps; ++j) {
        const double s = std::exp(std::clamp(lnS + (2 * j - steps) * a, -700.0, 700.0));
        const double payoff = call ? s - m.K : m.K - s;
        if (!(payoff > 0))
            continue;
        const double up = j == 0 ? 0.0 : j * std::log(p);
        const double down = j == steps ? 0.0 : (steps - j) * std::log1p(-p);
        sum += std::exp(lnN - std::lgamma(j + 1.0) - std::lgamma(steps - j + 1.0) + up + down) * payoff;
    }
    return std::exp(-m.r * m.T) * sum;
}

// The slope of a tree value in one input, from either side where the tree allows, else from one.
template <class Value, class Fits>
double TreeSlope(Value value, Fits fits, double x, double h, double atX)
{
    const bool up = fits(x + h), down = fits(x - h);
    if (up && down)
        return (value(x + h) - value(x - h)) / (2.0 * h);
    if (up)
        return (value(x + h) - atX) / h;
    if (down)
        return (atX - value(x - h)) / h;
    return 0.0;
}

// American vega and rho. Where early exercise pays, a small bump follows the steps in the tree's value as
// the exercise boundary crosses its nodes, while a fixed wide one spans the sharp bends the value can take in
// the rate (a put's premium dies away as the rate falls towards 0) and is biased. So the bump is
// a fixed share of the node spacing, v / sqrt(N), and shrinks as the boundary is resolved. The slope is
// taken of the early-exercise premium alone (the American tree less the European one on the same nodes,
// whose errors where the strike falls between nodes cancel) and added to the Black-Scholes figure; trees of
// N and N + 1 steps are averaged, offsetting their odd and even swings. Rho takes a five-point stencil,
// exact to the fourth order; vega a central one, as a five-point one magnifies the boundary's steps.
// False when a point lies beyond the tree.
constexpr double kRhoBumpScale = 0.3;
constexpr double kVegaBumpScale = 0.4;
constexpr int kRhoExtrapolateBelow = 2000;
template <class Premium, class Fits>
bool PremiumSlope(Premium premium, Fits fits, double x, double h, bool fivePoint, double &slope)
{
    const double reach = fivePoint ? 2 * h : h;
    if (!fits(x - reach) || !fits(x + reach))
        return false;
    auto both = [&](double at) { return 0.5 * (premium(at, 0) + premium(at, 1)); };
    const double near = (both(x + h) - both(x - h)) / (2.0 * h);
    slope = fivePoint ? (4.0 * near - (both(x + 2 * h) - both(x - 2 * h)) / (4.0 * h)) / 3.0 : near;
    return true;
}

// Safeguarded Newton: the root stays bracketed, and a step that leaves the bracket (or a slope that is
// not positive) is replaced by bisection, so the search ends within the iteration limit.
template <class Price, class Slope>
double Solve(Price price, Slope slope, double target, double lo, double hi, double guess)
{
    const double fLo = price(lo), fHi = price(hi);
    if (!(target >= fLo && target <= fHi))
        Fail(QStringLiteral("No volatility between 0.01 % and 1000 % gives this option price"));
    const double tolerance = 1e-10 * std::max(1.0, target);
    if (target - fLo <= tolerance)
        return lo;
    if (fHi - target <= tolerance)
        return hi;
    double a = lo, b = hi;
    double x = guess > a && guess < b ? guess : 0.5 * (a + b);
    for (int i = 0; i < kSolveIterations; ++i) {
        const double fx = price(x);
        if (!std::isfinite(fx))
            break;
        const double diff = fx - target;
        if (std::fabs(diff) <= tolerance)
            return x;
        (diff < 0 ? a : b) = x;
        if (b - a <= 1e-13 * b)
            return x;
        const double s = slope(x, fx);
        double next = s > 0 ? x - diff / s : a - 1.0;
        if (!(next > a && next < b))
            next = 0.5 * (a + b);
        x = next;
    }
    Fail(QStringLiteral("The implied volatility did not converge"));
}

// In percent.
double BlackScholesVolatility(const Market &m, double price, bool call)
{
    CheckPrice(price);
    auto value = [&](double v) {
        const Figures f = BlackScholes(m, v);
        return call ? f.call : f.put;
    };
    auto slope = [&](double v, double) { return BlackScholes(m, v).vega * 100.0; };
    // Newton from the price curve's inflection point falls towards the root without overshooting.
    const double forward = m.S * std::exp((m.r - m.q) * m.T);
    const double guess = std::max(std::sqrt(2.0 * std::fabs(std::log(forward / m.K)) / m.T),
                                  std::sqrt(2.0 * std::numbers::pi / m.T) * price / m.S);
    return Solve(value, slope, price, kVolLow, kVolHigh, guess) * 100.0;
}

// In percent.
double TreeVolatility(const Market &m, int steps, int style, double price, bool call)
{
    CheckPrice(price);
    const bool american = style == OptionPricing::American;
    auto value = [&](double v) {
        const TreeFigures f = Tree(m, v, steps, american, call, !call);
        return f.value[call ? 0 : 1];
    };
    auto slope = [&](double v, double fv) {
        const double h = 1e-5;
        return (value(v + h) - fv) / h;
    };
    // Below this volatility the tree's probability leaves 0 to 1.
    const double lo = std::max(kVolLow, std::fabs(m.r - m.q) * std::sqrt(m.T / steps) * (1.0 + 1e-9));
    if (!(lo < kVolHigh))
        Fail(QStringLiteral("No volatility between 0.01 % and 1000 % gives this option price"));
    // The Black-Scholes volatility of the same price is close, and cheap to find.
    double guess = 0.3;
    try {
        guess = BlackScholesVolatility(m, price, call) / 100.0;
    } catch (const Error &) {
    }
    return Solve(value, slope, price, lo, kVolHigh, guess) * 100.0;
}

Figures Evaluate(double S, double K, double r, double T, double v, double q)
{
    const Market m = CheckMarket(S, K, r, T, q);
    CheckVolatility(v);
    return BlackScholes(m, v);
}

double Checked(double x)
{
    CheckResults({x});
    return x;
}

void WritePair(double call, double put, double &callOut, double &putOut)
{
    CheckResults({call, put});
    callOut = call;
    putOut = put;
}

} // namespace

double OptionPricing::CallValue(double S, double K, double r, double T, double v, double q) const
{
    return Checked(Evaluate(S, K, r, T, v, q).call);
}

double OptionPricing::PutValue(double S, double K, double r, double T, double v, double q) const
{
    return Checked(Evaluate(S, K, r, T, v, q).put);
}

void OptionPricing::Delta(double S, double K, double r, double T, double v, double q, double &callDelta,
                          double &putDelta) const
{
    const Figures f = Evaluate(S, K, r, T, v, q);
    WritePair(f.callDelta, f.putDelta, callDelta, putDelta);
}

void OptionPricing::Theta(double S, double K, double r, double T, double v, double q, double &callTheta,
                          double &putTheta) const
{
    const Figures f = Evaluate(S, K, r, T, v, q);
    WritePair(f.callTheta, f.putTheta, callTheta, putTheta);
}

void OptionPricing::Rho(double S, double K, double r, double T, double v, double q, double &callRho,
                        double &putRho) const
{
    const Figures f = Evaluate(S, K, r, T, v, q);
    WritePair(f.callRho, f.putRho, callRho, putRho);
}

void OptionPricing::Gamma(double S, double K, double r, double T, double v, double q, double &gamma) const
{
    gamma = Checked(Evaluate(S, K, r, T, v, q).gamma);
}

void OptionPricing::Vega(double S, double K, double r, double T, double v, double q, double &vega) const
{
    vega = Checked(Evaluate(S, K, r, T, v, q).vega);
}

double OptionPricing::CallImpliedVolatility(double S, double K, double r, double T, double q, double price) const
{
    return BlackScholesVolatility(CheckMarket(S, K, r, T, q), price, true);
}

double OptionPricing::PutImpliedVolatility(double S, double K, double r, double T, double q, double price) const
{
    return BlackScholesVolatility(CheckMarket(S, K, r, T, q), price, false);
}

void OptionPricing::Binomial(double S, double K, double r, double T, double v, double q, int greeks,
                             double /*reserved*/, int steps, int style, double &callValue, double &putValue,
                             double &callDelta, double &putDelta, double &callTheta, double &putTheta, double &gamma,
                             int withVega, double &vega, int withRho, double &callRho, double &putRho) const
{
    const Market m = CheckMarket(S, K, r, T, q);
    CheckVolatility(v);
    CheckTree(steps, style);
    const bool american = style == American;
    const TreeFigures f = Tree(m, v, steps, american, true, true);
    CheckResults({f.value[0], f.value[1]});
    if (greeks == 0) {
        callValue = f.value[0];
        putValue = f.value[1];
        return;
    }
    CheckResults({f.delta[0], f.delta[1], f.theta[0], f.theta[1], f.gamma[0]});
    // Vega and rho by re-pricing the tree either side, per percentage point.
    double newVega = 0, newCallRho = 0, newPutRho = 0;
    const Figures bs = BlackScholes(m, v);
    const double spacing = v / std::sqrt(double(steps));
    if (withVega != 0) {
        auto value = [&](double x) { return Tree(m, x, steps, american, true, false).value[0]; };
        auto fits = [&](double x) { return x > 0 && TreeFits(m, x, steps); };
        auto fitsBoth = [&](double x) { return fits(x) && TreeFits(m, x, steps + 1); };
        auto premium = [&](double x, int extra) {
            return Tree(m, x, steps + extra, true, true, false).value[0] - EuropeanTreeValue(m, x, steps + extra, true);
        };
        if (american && PremiumSlope(premium, fitsBoth, v, kVegaBumpScale * spacing, false, newVega))
            newVega += bs.vega * 100.0;
        else
            newVega = TreeSlope(value, fits, v, std::min(1e-3, 0.5 * v), f.value[0]);
        newVega /= 100.0;
        CheckResults({newVega});
    }
    if (withRho != 0) {
        auto at = [&](double rate) {
            Market bumped = m;
            bumped.r = rate;
            return bumped;
        };
        auto fits = [&](double rate) { return TreeFits(at(rate), v, steps); };
        // The premium's slope on trees of n and n + 1 steps; the stencil stays on the rate's own side of 0,
        // where exercise turns on and off.
        auto slopeOn = [&](int n, int k, double &slope) {
            const double scaled = kRhoBumpScale * v / std::sqrt(double(n));
            const double h = m.r > 0 ? std::min(scaled, 0.25 * m.r) : scaled;
            auto fitsBoth = [&](double rate) { return TreeFits(at(rate), v, n) && TreeFits(at(rate), v, n + 1); };
            auto premium = [&](double rate, int extra) {
                return Tree(at(rate), v, n + extra, true, k == 0, k == 1).value[k] -
                       EuropeanTreeValue(at(rate), v, n + extra, k == 0);
            };
            return PremiumSlope(premium, fitsBoth, m.r, h, true, slope);
        };
        for (int k = 0; k < 2; ++k) {
            auto value = [&](double rate) { return Tree(at(rate), v, steps, american, k == 0, k == 1).value[k]; };
            double &rho = k == 0 ? newCallRho : newPutRho;
            double finer = 0;
            if (american && slopeOn(steps, k, rho)) {
                // Below kRhoExtrapolateBelow steps a share near the exercise boundary leaves the slope off by
                // more than the node spacing's square would; trees of twice the steps remove that term.
                if (steps < kRhoExtrapolateBelow && slopeOn(2 * steps, k, finer))
                    rho = (4.0 * finer - rho) / 3.0;
                rho += (k == 0 ? bs.callRho : bs.putRho) * 100.0;
            } else {
                rho = TreeSlope(value, fits, m.r, 1e-4, f.value[k]);
            }
            rho /= 100.0;
        }
        CheckResults({newCallRho, newPutRho});
    }
    callValue = f.value[0];
    putValue = f.value[1];
    callDelta = f.delta[0];
    putDelta = f.delta[1];
    callTheta = f.theta[0];
    putTheta = f.theta[1];
    gamma = f.gamma[0];
    if (withVega != 0)
        vega = newVega;
    if (withRho != 0) {
        callRho = newCallRho;
        putRho = newPutRho;
    }
}

double OptionPricing::BinomialCallImpliedVolatility(double S, double K, double r, double T, double q, int /*flag*/,
                                                    double /*reserved*/, int steps, int style, double price) const
{
    const Market m = CheckMarket(S, K, r, T, q);
    CheckTree(steps, style);
    return TreeVolatility(m, steps, style, price, true);
}

double OptionPricing::BinomialPutImpliedVolatility(double S, double K, double r, double T, double q, int /*flag*/,
                                                   double /*reserved*/, int steps, int style, double price) const
{
    const Market m = CheckMarket(S, K, r, T, q);
    CheckTree(steps, style);
    return TreeVolatility(m, steps, style, price, false);
}

} // namespace zv::controls
