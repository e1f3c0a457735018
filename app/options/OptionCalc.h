#pragma once
// The option pricing window's sums: the boxes' texts read and converted, the pricing library asked in a
// fixed order, and the twelve figures back (or zeros). The library is reached through Pricer, so a
// test can see what was asked of it.
#include "controls/optionpricing/OptionPricing.h"

#include <QString>
#include <array>
#include <cstdint>

namespace options {

// What the option pricing window asks of the pricing library (the units of
// zv::controls::OptionPricing: rate and volatility as fractions, the dividend in percent).
class Pricer {
public:
    virtual ~Pricer() = default;
    virtual void SetFirstProperty(long value) = 0;
    virtual void Reset() = 0;
    virtual double CallValue(double S, double K, double r, double T, double v, double q) = 0;
    virtual double PutValue(double S, double K, double r, double T, double v, double q) = 0;
    virtual void Delta(double S, double K, double r, double T, double v, double q, double &call, double &put) = 0;
    virtual void Theta(double S, double K, double r, double T, double v, double q, double &call, double &put) = 0;
    virtual void Gamma(double S, double K, double r, double T, double v, double q, double &gamma) = 0;
    virtual void Vega(double S, double K, double r, double T, double v, double q, double &vega) = 0;
    virtual void Rho(double S, double K, double r, double T, double v, double q, double &call, double &put) = 0;
    virtual void Binomial(double S, double K, double r, double T, double v, double q, int greeks, double reserved,
                          int steps, int style, double &callValue, double &putValue, double &callDelta,
                          double &putDelta, double &callTheta, double &putTheta, double &gamma, int withVega,
                          double &vega, int withRho, double &callRho, double &putRho) = 0;
    virtual double CallImpliedVolatility(double S, double K, double r, double T, double q, double price) = 0;
    virtual double PutImpliedVolatility(double S, double K, double r, double T, double q, double price) = 0;
    virtual double BinomialCallImpliedVolatility(double S, double K, double r, double T, double q, int flag,
                                                 double reserved, int steps, int style, double price) = 0;
    virtual double BinomialPutImpliedVolatility(double S, double K, double r, double T, double q, int flag,
                                                double reserved, int steps, int style, double price) = 0;
};

// Pricer over the program's option-pricing library; the window holds one.
class LibraryPricer final : public Pricer {
public:
    long FirstProperty() const { return op_.FirstProperty(); }
    void SetFirstProperty(long value) override;
    void Reset() override;
    double CallValue(double S, double K, double r, double T, double v, double q) override;
    double PutValue(double S, double K, double r, double T, double v, double q) override;
    void Delta(double S, double K, double r, double T, double v, double q, double &call, double &put) override;
    void Theta(double S, double K, double r, double T, double v, double q, double &call, double &put) override;
    void Gamma(double S, double K, double r, double T, double v, double q, double &gamma) override;
    void Vega(double S, double K, double r, double T, double v, double q, double &vega) override;
    void Rho(double S, double K, double r, double T, double v, double q, double &call, double &put) override;
    void Binomial(double S, double K, double r, double T, double v, double q, int greeks, double reserved, int steps,
                  int style, double &callValue, double &putValue, double &callDelta, double &putDelta,
                  double &callTheta, double &putTheta, double &gamma, int withVega, double &vega, int withRho,
                  double &callRho, double &putRho) override;
    double CallImpliedVolatility(double S, double K, double r, double T, double q, double price) override;
    double PutImpliedVolatility(double S, double K, double r, double T, double q, double price) override;
    double BinomialCallImpliedVolatility(double S, double K, double r, double T, double q, int flag, double reserved,
                                         int steps, int style, double price) override;
    double BinomialPutImpliedVolatility(double S, double K, double r, double T, double q, int flag, double reserved,
                                        int steps, int style, double price) override;

private:
    zv::controls::OptionPricing op_;
};

namespace method {
constexpr int BlackScholes = 0;
constexpr int Binomial = 1;
} // namespace method

// The window's boxes as they hold them.
struct OptionInputs {
    QString stockPrice; // txtStockPrice
    QString exercisePrice; // txtExercisePrice
    QString interestRate; // txtInterestRate, percent a year
    QString days; // txtTimeToMaturity, calendar days
    QString volatility; // txtVolatility, percent a year
    QString dividend; // txtDividend, percent, handed on as typed
    int method = method::BlackScholes; // optMethod
    int style = 0; // cmbEurAm's index: 0 American, 1 European
    QString steps; // txtSteps
    QString callPrice; // txtCallPrice: market price
    QString putPrice; // txtPutPrice: market price
};

struct OptionFigures {
    double callPrice = 0, putPrice = 0;
    double deltaCall = 0, deltaPut = 0;
    double thetaCall = 0, thetaPut = 0;
    double rhoCall = 0, rhoPut = 0;
    double gamma = 0, vega = 0;
    double callVolatility = 0, putVolatility = 0; // percent, as the library gives them
};

enum class PricingOutcome {
    Priced,
    MissingInput, // a price, rate, time, volatility (or the tree's steps) not above 0: zeros, nothing asked
    LibraryFailed, // the library refused or could not solve: zeros
};

struct OptionResult {
    PricingOutcome outcome = PricingOutcome::MissingInput;
    OptionFigures figures;
};

// Reads the inputs and prices them. Errors other than the library's own two (a steps value beyond
// 16 bits) are raised for the caller: the window logs them and leaves its labels alone.
OptionResult CalcOptions(Pricer &pricer, const OptionInputs &inputs);

// The label texts in the order lblCallPrice, lblPutPrice, lblDeltaCall, lblDeltaPut, lblThetaCall,
// lblThetaPut, lblRhoCall, lblRhoPut, lblGamma, lblVega (4 decimals), lblIV, lblIVPut (2 decimals).
constexpr int kOptionLabels = 12;
std::array<QString, kOptionLabels> OptionLabelTexts(const OptionFigures &figures);

} // namespace options
