#pragma once
// The option-pricing control: Black-Scholes values and greeks with a continuous dividend yield, a
// recombining binomial tree for European or American exercise, and implied volatility from a price.
// No widget and no state beyond the first property: every operation is a pure calculation that either
// writes all of its results or raises a zv::Error and writes none.
//
// Units (README.md here): S and K prices; r and v fractions (0.05, 0.20); T years; q the dividend
// yield in percent (3 is 3 %); implied volatility returned in percent (20.00); theta per calendar
// day; vega and rho per percentage point.
namespace zv::controls {

class OptionPricing {
public:
    // The two error numbers the operations raise, COM codes as signed longs.
    static constexpr long InvalidArgument = -2147024809; // 0x80070057
    static constexpr long Failure = -2147467259; // 0x80004005: no volatility gives the price
    enum Style { American = 0, European = 1 };
    // The tree's step limit: all ten outputs at this size take under a second (bench/optionpricing).
    static constexpr int MaxSteps = 10000;

    // Stored and returned, not used by any calculation.
    long FirstProperty() const { return firstProperty_; }
    void SetFirstProperty(long value) { firstProperty_ = value; }
    // Called after a failed operation; there is nothing to clear.
    void Reset() {}

    // Black-Scholes.
    double CallValue(double S, double K, double r, double T, double v, double q) const;
    double PutValue(double S, double K, double r, double T, double v, double q) const;
    void Delta(double S, double K, double r, double T, double v, double q, double &callDelta, double &putDelta) const;
    void Theta(double S, double K, double r, double T, double v, double q, double &callTheta, double &putTheta) const;
    void Rho(double S, double K, double r, double T, double v, double q, double &callRho, double &putRho) const;
    void Gamma(double S, double K, double r, double T, double v, double q, double &gamma) const;
    void Vega(double S, double K, double r, double T, double v, double q, double &vega) const;
    double CallImpliedVolatility(double S, double K, double r, double T, double q, double price) const;
    double PutImpliedVolatility(double S, double K, double r, double T, double q, double price) const;

    // The binomial tree. `greeks` 0 writes the two values only; any other value writes all ten outputs,
    // vega only when `withVega` is not 0 and the rho pair only when `withRho` is not 0 (both re-price
    // the tree). `reserved` is accepted and not used. Gamma and vega are the call's (the put's are the
    // same for European exercise).
    void Binomial(double S, double K, double r, double T, double v, double q, int greeks, double reserved, int steps,
                  int style, double &callValue, double &putValue, double &callDelta, double &putDelta,
                  double &callTheta, double &putTheta, double &gamma, int withVega, double &vega, int withRho,
                  double &callRho, double &putRho) const;
    // `flag` and `reserved` are accepted and not used.
    double BinomialCallImpliedVolatility(double S, double K, double r, double T, double q, int flag, double reserved,
                                         int steps, int style, double price) const;
    double BinomialPutImpliedVolatility(double S, double K, double r, double T, double q, int flag, double reserved,
                                        int steps, int style, double price) const;

private:
    long firstProperty_ = 0;
};

} // namespace zv::controls
