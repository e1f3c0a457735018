/*
 * Turns the texts of the option boxes into numbers, asks a Pricer for prices, sensitivities and
 * implied volatilities, and formats the answer for the labels. CalcOptions does the conversion and
 * the asking; its result carries an outcome and a set of figures that stay zero unless the whole
 * run succeeds. OptionLabelTexts then works from the figures alone and knows nothing of the
 * outcome. LibraryPricer is the Pricer that passes each call on to the library object it holds.
 */
#include "options/OptionCalc.h"

#include "options/Worksheet.h"

#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Value.h"

namespace options {

using zv::controls::OptionPricing;

// ---- the library

void LibraryPricer::SetFirstProperty(long value)
{
    op_.SetFirstProperty(value);
}

void LibraryPricer::Reset()
{
    op_.Reset();
}

double LibraryPricer::CallValue(double S, double K, double r, double T, double v, double q)
{
    return op_.CallValue(S, K, r, T, v, q);
}

double LibraryPricer::PutValue(double S, double K, double r, double T, double v, double q)
{
    return op_.PutValue(S, K, r, T, v, q);
}

void LibraryPricer::Delta(double S, double K, double r, double T, double v, double q, double &call, double &put)
{
    op_.Delta(S, K, r, T, v, q, call, put);
}

void LibraryPricer::Theta(double S, double K, double r, double T, double v, double q, double &call, double &put)
{
    op_.Theta(S, K, r, T, v, q, call, put);
}

void LibraryPricer::Gamma(double S, double K, double r, double T, double v, double q, double &gamma)
{
    op_.Gamma(S, K, r, T, v, q, gamma);
}

void LibraryPricer::Vega(double S, double K, double r, double T, double v, double q, double &vega)
{
    op_.Vega(S, K, r, T, v, q, vega);
}

void LibraryPricer::Rho(double S, double K, double r, double T, double v, double q, double &call, double &put)
{
    op_.Rho(S, K, r, T, v, q, call, put);
}

void LibraryPricer::Binomial(double S, double K, double r, double T, double v, double q, int greeks, double reserved,
                             int steps, int style, double &callValue, double &putValue, double &callDelta,
                             double &putDelta, double &callTheta, double &putTheta, double &gamma, int withVega,
                             double &vega, int withRho, double &callRho, double &putRho)
{
    op_.Binomial(S, K, r, T, v, q, greeks, reserved, steps, style, callValue, putValue, callDelta, putDelta, callTheta,
                 putTheta, gamma, withVega, vega, withRho, callRho, putRho);
}

// Takes the market price where CallValue takes a volatility, since the volatility is what is being
// solved for.
double LibraryPricer::CallImpliedVolatility(double S, double K, double r, double T, double q, double price)
{
    return op_.CallImpliedVolatility(S, K, r, T, q, price);
}

double LibraryPricer::PutImpliedVolatility(double S, double K, double r, double T, double q, double price)
{
    return op_.PutImpliedVolatility(S, K, r, T, q, price);
}

double LibraryPricer::BinomialCallImpliedVolatility(double S, double K, double r, double T, double q, int flag,
                                                    double reserved, int steps, int style, double price)
{
    return op_.BinomialCallImpliedVolatility(S, K, r, T, q, flag, reserved, steps, style, price);
}

double LibraryPricer::BinomialPutImpliedVolatility(double S, double K, double r, double T, double q, int flag,
                                                   double reserved, int steps, int style, double price)
{
    return op_.BinomialPutImpliedVolatility(S, K, r, T, q, flag, reserved, steps, style, price);
}

// ---- the calculation

OptionResult CalcOptions(Pricer &pricer, const OptionInputs &in)
{
    // Comes before the input check, so the pricer gets this call even on a press that ends as
    // MissingInput.
    pricer.SetFirstProperty(1);

    const double S = Read(in.stockPrice, 2);
    const double X = Read(in.exercisePrice, 2);
    // Percent to fraction: 5 typed becomes 0.05. The volatility below is scaled the same way, the
    // dividend is not.
    const double r = Read(in.interestRate, 2) / 100;
    // Days to years of 365 days: 73 becomes 0.2.
    const double T = Read(in.days, 2) / 365;
    const double sigma = Read(in.volatility, 2) / 100;
    const double q = Read(in.dividend, 2);
    const int style = in.style;
    // Converted whatever the method, and outside the try block, so an oversized count raises to
    // the caller under Black-Scholes too. A typed 0.5 rounds to 0 and then counts as no steps for
    // the tree.
    const int steps = zv::CInt(zv::Variant(Read(in.steps, 2))); // halves to even; beyond 16 bits raises
    const double callMarket = Read(in.callPrice, 2);
    const double putMarket = Read(in.putPrice, 2);
    constexpr double zero = 0.0;
    const bool binomial = in.method == method::Binomial;

    // Starts as MissingInput with zero figures, so the early return below has nothing to fill in.
    // The dividend is not part of that check: 0 passes.
    OptionResult result;
    // A tree of no steps is as missing as a price of 0: the library would only refuse it.
    if (!(S > 0 && X > 0 && r > 0 && T > 0 && sigma > 0) || (binomial && steps == 0))
        return result;

    // Filled apart from the result, so that figures obtained before a later call raises are not
    // handed out.
    OptionFigures f;
    try {
        if (in.method == method::BlackScholes) {
            f.callPrice = pricer.CallValue(S, X, r, T, sigma, q);
            f.putPrice = pricer.PutValue(S, X, r, T, sigma, q);
            pricer.Delta(S, X, r, T, sigma, q, f.deltaCall, f.deltaPut);
            pricer.Theta(S, X, r, T, sigma, q, f.thetaCall, f.thetaPut);
            pricer.Gamma(S, X, r, T, sigma, q, f.gamma);
            pricer.Vega(S, X, r, T, sigma, q, f.vega);
            pricer.Rho(S, X, r, T, sigma, q, f.rhoCall, f.rhoPut);
        } else if (binomial) {
            // One call fills the prices and sensitivities together. The outputs are all plain
            // double references, so swapping two of them still compiles and only shows as wrong
            // labels; keep the order of the Pricer declaration.
            pricer.Binomial(S, X, r, T, sigma, q, 1, zero, steps, style, f.callPrice, f.putPrice, f.deltaCall,
                            f.deltaPut, f.thetaCall, f.thetaPut, f.gamma, 1, f.vega, 1, f.rhoCall, f.rhoPut);
        }
        // Each side is solved only when its market price is above 0; otherwise its volatility
        // stays 0 and the other side is unaffected.
        if (callMarket > 0) {
            if (in.method == method::BlackScholes)
                f.callVolatility = pricer.CallImpliedVolatility(S, X, r, T, q, callMarket);
            else if (binomial)
                f.callVolatility =
                    pricer.BinomialCallImpliedVolatility(S, X, r, T, q, 1, zero, steps, style, callMarket);
        }
        if (putMarket > 0) {
            if (in.method == method::BlackScholes)
                f.putVolatility = pricer.PutImpliedVolatility(S, X, r, T, q, putMarket);
            else if (binomial)
                f.putVolatility = pricer.BinomialPutImpliedVolatility(S, X, r, T, q, 1, zero, steps, style, putMarket);
        }
    } catch (const zv::Error &e) {
        // Only the library's two error numbers become an outcome; the bare throw passes on the
        // same error object for the rest.
        if (e.Number() != OptionPricing::InvalidArgument && e.Number() != OptionPricing::Failure)
            throw;
        // Old figures left on screen would pass for this press's: show zeros instead.
        pricer.Reset();
        result.outcome = PricingOutcome::LibraryFailed;
        return result;
    }
    result.outcome = PricingOutcome::Priced;
    result.figures = f;
    return result;
}

// Texts are matched to labels by position. Too few entries would still compile and leave empty
// texts at the end, so a new figure needs kOptionLabels, this list and the label order changed
// together.
std::array<QString, kOptionLabels> OptionLabelTexts(const OptionFigures &f)
{
    auto fixed = [](double value, int digits) { return zv::FormatNumber(zv::Variant(value), digits); };
    return {fixed(f.callPrice, 4), fixed(f.putPrice, 4), fixed(f.deltaCall, 4),      fixed(f.deltaPut, 4),
            fixed(f.thetaCall, 4), fixed(f.thetaPut, 4), fixed(f.rhoCall, 4),        fixed(f.rhoPut, 4),
            fixed(f.gamma, 4),     fixed(f.vega, 4),     fixed(f.callVolatility, 2), fixed(f.putVolatility, 2)};
}

} // namespace options
