#pragma once
// The strategy's pricing: each leg's fair value, implied volatility and greeks for the greeks page, the
// payoff table of seventeen security prices behind the profit/loss graphs, and one leg's measure at
// those prices. Everything works on the worksheet's Sheet and on texts, so it runs without a window.
#include "options/Worksheet.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace zv::controls {
class OptionPricing;
}

namespace options {

// How a leg's type text is priced.
struct LegType {
    bool blank = true; // "" or " ": no leg
    bool isCall = false;
    bool isShort = false;
    bool isStock = false; // "Short Stock", "Long Stock": from templates
};
LegType ReadLegType(const QString &type);

// The pricing inputs of the greeks and graph pages, as their boxes hold them.
struct PricingInputs {
    QString riskFree; // txtRiskFree, percent
    QString volatility; // txtVolatility, percent
    QString sharePrice; // txtSharePrice
    QString steps; // txtBinomialsteps
    int model = -1; // cmbModel: 0 Black-Scholes, 1 Binomial American, 2 Binomial European, -1 none
    int decimals = 2; // Decimals
};

// ---- the greeks page
constexpr int kGreeksCols = 9; // column 0 the captions, 1 "Price" .. 8 "Rho"
constexpr int kGreeksTotalsRow = 6;
using GreeksRow = std::array<QString, kGreeksCols>;
struct GreeksPage {
    std::array<GreeksRow, kLastLeg> legs; // rows 1 to 5; column 0 is not written
    GreeksRow totals; // row 6: "Total:" and the column sums
    bool hasTotals = false;
};

// Clears and fills each leg's row in turn, then the totals. A fault ends it where it stands: the rows
// written so far stay, the later ones keep what `page` held, and there are no totals. False then.
bool CalcGreeks(const Sheet &sheet, const PricingInputs &inputs, GreeksPage &page, const ErrorSink &sink = {});

// ---- the payoff table
constexpr int kPoints = 17;
constexpr int kPayoffRows = 50;
using PayoffTable = std::array<std::array<QString, kPoints>, kPayoffRows>;
namespace payoff {
constexpr int Price = 0;
constexpr int Change = 1; // percent against the centre
constexpr int FirstExpiry = 2; // rows 2 to 6: legs 1 to 5 at expiry
constexpr int NetExpiry = 7;
constexpr int FirstClose = 8; // rows 8 to 12: legs 1 to 5 if closed
constexpr int NetClose = 13;
} // namespace payoff

// The seventeen prices: start = centre - 8 increments, an increment of 0 taken as 0.2.
struct PricePoints {
    double centre = 0;
    double increment = 0.2;
    double start = 0;
    double At(int point) const { return start + point * increment; }
};
PricePoints ReadPricePoints(const QString &centre, const QString &increment);
// Rows 0 and 1 of the table: each point's price and its change against the centre.
void WritePriceRows(PayoffTable &table, const PricePoints &points);

struct PayoffInputs {
    QString riskFree; // txtRiskFree, percent
    QString volatility; // txtVolatility, percent
    QString steps; // txtBinomialsteps
    QString multiplier; // txtSharesinoption
    int model = -1; // cmbModel's index
    bool singlePosition = false; // chkSinglePosition: one contract of each leg
    QString costs; // lblCosts: the worksheet's fees, taken off both nets
};

// A leg's profit at expiry and if closed at the model value `V` of one unit, as the option's seller or
// buyer. `quantity` is the number of contracts, `multiplier` the shares in one.
double OptionPL(bool isShort, bool isCall, double openPrice, double strike, double price, double multiplier,
                std::int32_t quantity);
double ProfitIfClose(bool isShort, bool isCall, double openPrice, double modelPrice, double strike, double price,
                     double multiplier, std::int32_t quantity);
// A stock leg's profit at the price, either way: no multiplier, no expiry.
double StockPL(bool isShort, double openPrice, double price, std::int32_t quantity);

// Rows 2 to 13 from the prices in row 0. A fault ends it (cells written so far stay): false then.
bool ShowPayoff(PayoffTable &table, const Sheet &sheet, const PayoffInputs &inputs, const ErrorSink &sink = {});

// The security prices from `low` to `high` at which the strategy's net at expiry, after the fees, is 0:
// the legs' profits are straight between their strikes, so each root is exact. In rising order.
std::vector<double> ExpiryBreakEvens(const Sheet &sheet, const PayoffInputs &inputs, double low, double high);

// ---- one leg's chart
namespace measure {
constexpr int None = 0;
constexpr int Delta = 1;
constexpr int Gamma = 2;
constexpr int Theta = 3;
constexpr int Vega = 4;
constexpr int Rho = 5;
constexpr int ProfitAtExpiry = 6;
constexpr int ProfitIfClosed = 7;
} // namespace measure

// The value texts of leg `leg`'s measure at each of the seventeen points, the profits taken from the
// table. A fault ends it: `values` holds the points done and the result is false.
bool SingleLegValues(const PayoffTable &table, const Sheet &sheet, int leg, int measureIndex,
                     const PayoffInputs &inputs, const PricePoints &points, std::vector<QString> &values,
                     const ErrorSink &sink = {});

// A number as general text: up to 15 significant digits, a leading blank when not negative.
QString GeneralText(double value);

} // namespace options
