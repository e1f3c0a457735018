/*
 * Checks the calculations behind an options sheet: the greeks page, the profit table over 17 share
 * prices, the break-even prices, and one leg's values along such prices. Tests build a sheet from
 * a short list of legs, pass it with inputs typed as text to functions in options, and compare the
 * resulting cells as formatted strings or as numbers. Model figures are compared with what the
 * OptionPricing control returns for the same arguments, so the tests cover choice of model, signs,
 * rounding and formatting rather than the pricing formulas. Price rows must be written before the
 * payoff is shown, because the profits are worked out at those prices. Faults reach a list in the
 * fixture through a callback, so a test can name the routine that reported.
 */
#include "controls/optionpricing/OptionPricing.h"
#include "options/Greeks.h"

#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "ui/TestBackend.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using options::GreeksPage;
using options::PayoffInputs;
using options::PayoffTable;
using options::PricingInputs;
using options::Sheet;
using zv::controls::OptionPricing;
namespace row = options::row;
namespace payoff = options::payoff;
namespace measure = options::measure;

namespace {

// The regional settings go back to their defaults before and after a test, because texts such as
// "$1.25" are compared literally and settings left over from another test would change them.
class Pricing : public ::testing::Test {
protected:
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    void TearDown() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    // Keeps the routine's name and drops the error's details. The callback captures the fixture by
    // pointer, so it must not be called after the test has ended.
    options::ErrorSink Sink()
    {
        return [this](const QString &routine, const zv::Error &) { faults << routine; };
    }
    zv::ui::TestBackend ui;
    QStringList faults;
};

// The fields hold text as typed into the sheet, such as "$100.00", "40,000" or nothing, so reading
// them is part of what is tested.
struct Leg {
    QString type, strike, qty, price, days;
};

// Columns start at 1, so the first leg lands in column 1 and column 0 stays untouched. The
// position in the list fixes the leg number; a blank leg therefore needs an entry of its own to
// keep the later ones in place.
Sheet Legs(std::initializer_list<Leg> legs)
{
    Sheet s;
    int k = 1;
    for (const Leg &l : legs) {
        s[row::Type][k] = l.type;
        s[row::Strike][k] = l.strike;
        s[row::Qty][k] = l.qty;
        s[row::Price][k] = l.price;
        s[row::Days][k] = l.days;
        ++k;
    }
    return s;
}

// The defaults match the arguments 100, 0.05 and 0.2 in the direct calls to the control below: "5"
// and "20" are percentages. Changing a default here means changing those expected figures too.
PricingInputs Inputs(const QString &r = "5", const QString &v = "20", const QString &S = "100", int model = 0,
                     const QString &steps = "")
{
    PricingInputs in;
    in.riskFree = r;
    in.volatility = v;
    in.sharePrice = S;
    in.model = model;
    in.steps = steps;
    in.decimals = 2;
    return in;
}

// Expected texts go through the runtime's own formatter, so a comparison turns on the value and
// the number of decimals, not on a second way of writing money.
QString Money(double v, int d)
{
    return zv::FormatCurrency(zv::Variant(v), d);
}
QString Num(double v, int d)
{
    return zv::FormatNumber(zv::Variant(v), d);
}

// Supplies the expected model figures. The tests call it with plain numbers, while the functions
// under test have to get the same numbers out of the sheet's text.
const OptionPricing kOp;
// Thirty days as a fraction of a 365-day year, about 0.0822. It belongs to the legs whose days are
// "30"; another number of days needs another expected time.
constexpr double kT = 30.0 / 365;

// ---- the greeks page

struct GreeksCase {
    // Becomes part of the gtest test name, so it must be unique in the suite and consist of
    // letters and digits.
    const char *name;
    Sheet sheet;
    PricingInputs inputs;
    std::vector<int> emptyLegs; // legs whose row stays empty
    // May be left empty; the case then relies on the checks shared by the whole suite.
    std::function<void(const GreeksPage &)> check;
};

class GreeksCases : public Pricing, public ::testing::WithParamInterface<GreeksCase> {};

// Runs one case and applies the rules common to the suite: the calculation succeeds, logs no
// fault, empties the rows that cannot be priced and still delivers totals.
TEST_P(GreeksCases, Rows)
{
    const GreeksCase &c = GetParam();
    GreeksPage page;
    // The rows start with a marker text, so an expected empty cell proves that the calculation
    // cleared it and not merely that nothing was written.
    for (auto &leg : page.legs)
        leg.fill("stale");
    ASSERT_TRUE(options::CalcGreeks(c.sheet, c.inputs, page, Sink()));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(',').toStdString();
    // Leg numbers count from 1 while the page's rows count from 0, hence k - 1. Column 0 is left
    // out of the check.
    for (int k : c.emptyLegs)
        for (int col = 1; col < options::kGreeksCols; ++col)
            EXPECT_EQ(page.legs[k - 1][col], "") << "leg " << k << " col " << col;
    // Totals are expected even when no leg could be priced, as in the cases that list all five
    // legs as empty.
    EXPECT_TRUE(page.hasTotals);
    EXPECT_EQ(page.totals[0], "Total:");
    if (c.check)
        c.check(page);
}

// Together these two legs bring in 1.25 - 0.40 = 0.85, the total expected where both are priced.
const Leg kShortCall{"Short Call", "$100.00", "1", "1.25", "30"};
const Leg kLongCall{"Long Call", "$105.00", "1", "0.4", "30"};

// The cases separate two kinds of missing input. A zero or empty rate, a zero volatility, a zero
// share price, and a leg without strike or days leave the row empty. A model that yields nothing,
// through missing steps or no chosen model, still leaves a row, with the opening price shown and
// zeros for the model's figures.
INSTANTIATE_TEST_SUITE_P(
    Greeks, GreeksCases,
    ::testing::Values(GreeksCase{"AllBlank",
                                 Legs({}),
                                 Inputs(),
                                 {1, 2, 3, 4, 5},
                                 [](const GreeksPage &p) {
                                     EXPECT_EQ(p.totals[1], "$0.00");
                                     EXPECT_EQ(p.totals[2], "$0.00");
                                     EXPECT_EQ(p.totals[3], ""); // volatilities have no sum
                                     for (int c = 4; c < 9; ++c)
                                         EXPECT_EQ(p.totals[c], "0.00") << c;
                                 }},
                      GreeksCase{"RateZero", Legs({kShortCall, kLongCall}), Inputs("0"), {1, 2, 3, 4, 5}, {}},
                      GreeksCase{"RateEmpty", Legs({kShortCall, kLongCall}), Inputs(""), {1, 2, 3, 4, 5}, {}},
                      GreeksCase{
                          "VolatilityZero", Legs({kShortCall, kLongCall}), Inputs("5", "0"), {1, 2, 3, 4, 5}, {}},
                      GreeksCase{
                          "PriceZero", Legs({kShortCall, kLongCall}), Inputs("5", "20", "0"), {1, 2, 3, 4, 5}, {}},
                      // Never priced with the days of another leg.
                      GreeksCase{"ZeroDays",
                                 Legs({kShortCall,
                                       {"Long Call", "$105.00", "1", "0.4", "0"},
                                       {"Long Put", "$95.00", "1", "1", ""}}),
                                 Inputs(),
                                 {2, 3, 4, 5},
                                 [](const GreeksPage &p) { EXPECT_NE(p.legs[0][4], ""); }},
                      GreeksCase{"StrikeZero", Legs({{"Long Put", "", "1", "1", "30"}}), Inputs(), {1, 2, 3, 4, 5}, {}},
                      GreeksCase{"NoOpenPrice",
                                 Legs({{"Long Call", "$100.00", "1", "", "30"}}),
                                 Inputs(),
                                 {2, 3, 4, 5},
                                 [](const GreeksPage &p) {
                                     // A blank opening price counts as 0 and gives no implied
                                     // volatility, but the model value does not depend on it. That
                                     // value is negative because buying the call costs money.
                                     EXPECT_EQ(p.legs[0][1], "$0.00");
                                     EXPECT_EQ(p.legs[0][3], "0.00");
                                     EXPECT_EQ(p.legs[0][2], Money(-kOp.CallValue(100, 100, 0.05, kT, 0.2, 0), 4));
                                 }},
                      GreeksCase{"BinomialWithoutSteps",
                                 Legs({kShortCall}),
                                 Inputs("5", "20", "100", 2, ""),
                                 {2, 3, 4, 5},
                                 [](const GreeksPage &p) {
                                     // The opening price comes from the sheet and needs no model,
                                     // so it stays at $1.25 while the figures that do need one
                                     // read zero.
                                     EXPECT_EQ(p.legs[0][1], "$1.25");
                                     EXPECT_EQ(p.legs[0][2], "$0.0000");
                                     EXPECT_EQ(p.legs[0][3], "0.00");
                                     for (int c = 4; c < 9; ++c)
                                         EXPECT_EQ(p.legs[0][c], "0.0000") << c;
                                 }},
                      GreeksCase{"NoModelChosen",
                                 Legs({kShortCall}),
                                 Inputs("5", "20", "100", -1),
                                 {2, 3, 4, 5},
                                 [](const GreeksPage &p) {
                                     EXPECT_EQ(p.legs[0][1], "$1.25");
                                     EXPECT_EQ(p.legs[0][4], "0.0000");
                                 }},
                      // Cash flows: a sale a credit. Exposures: a sale the opposite of the control's figure.
                      GreeksCase{
                          "ShortAndLongPut",
                          Legs({{"Short Put", "$100.00", "1", "2", "30"}, {"Long Put", "$100.00", "1", "2", "30"}}),
                          Inputs(),
                          {3, 4, 5},
                          [](const GreeksPage &p) {
                              // The control returns the call's and the put's result through
                              // separate reference arguments. Both legs here are puts, so the
                              // second of each pair is the one compared.
                              double cd = 0, pd = 0, g = 0, ct = 0, pt = 0, vega = 0, cr = 0, pr = 0;
                              kOp.Delta(100, 100, 0.05, kT, 0.2, 0, cd, pd);
                              kOp.Gamma(100, 100, 0.05, kT, 0.2, 0, g);
                              kOp.Theta(100, 100, 0.05, kT, 0.2, 0, ct, pt);
                              kOp.Vega(100, 100, 0.05, kT, 0.2, 0, vega);
                              kOp.Rho(100, 100, 0.05, kT, 0.2, 0, cr, pr);
                              const double value = kOp.PutValue(100, 100, 0.05, kT, 0.2, 0);
                              // The implied volatility is solved from the opening price, 2, and
                              // not from the entered volatility, which is why 0.2 is missing from
                              // the arguments.
                              const double iv = kOp.PutImpliedVolatility(100, 100, 0.05, kT, 0, 2);
                              // The order matters: index c - 4 must correspond to page columns 4
                              // to 8, that is delta, gamma, theta, vega and rho.
                              const double greeks[] = {pd, g, pt, vega, pr};
                              for (int side = 0; side < 2; ++side) {
                                  // Side 0 is the short put and side 1 the long one. For the short
                                  // put the sign is 1, giving +2.00 in cash and minus the
                                  // control's greeks; for the long put both turn round.
                                  const double sign = side == 0 ? 1 : -1;
                                  EXPECT_EQ(p.legs[side][1], Money(sign * 2, 2));
                                  EXPECT_EQ(p.legs[side][2], Money(sign * value, 4));
                                  // Implied volatility carries no sign: it is the same for the
                                  // buyer and the seller.
                                  EXPECT_EQ(p.legs[side][3], Num(iv, 2));
                                  for (int c = 4; c < 9; ++c)
                                      EXPECT_EQ(p.legs[side][c], Num(-sign * greeks[c - 4], 4)) << side << " " << c;
                              }
                              EXPECT_EQ(p.legs[0][1], "$2.00");
                              EXPECT_EQ(p.legs[1][1], "-$2.00");
                              // The credit of 2.00 and the debit of 2.00 cancel, and the total
                              // reads "$0.00" without a minus sign.
                              EXPECT_EQ(p.totals[1], "$0.00");
                          }},
                      // The net credit and net delta of one unit of each.
                      GreeksCase{
                          "ShortCallLongCall",
                          Legs({kShortCall, kLongCall}),
                          Inputs(),
                          {3, 4, 5},
                          [](const GreeksPage &p) {
                              double cd1 = 0, pd1 = 0, cd2 = 0, pd2 = 0;
                              kOp.Delta(100, 100, 0.05, kT, 0.2, 0, cd1, pd1);
                              kOp.Delta(100, 105, 0.05, kT, 0.2, 0, cd2, pd2);
                              EXPECT_EQ(p.legs[0][1], "$1.25");
                              EXPECT_EQ(p.legs[1][1], "-$0.40");
                              EXPECT_EQ(p.legs[0][2], Money(kOp.CallValue(100, 100, 0.05, kT, 0.2, 0), 4));
                              // The sold call shows the negated delta, the bought call the
                              // control's figure unchanged, so the two partly offset each other in
                              // the total.
                              EXPECT_EQ(p.legs[0][4], Num(-cd1, 4));
                              EXPECT_EQ(p.legs[1][4], Num(cd2, 4));
                              EXPECT_EQ(p.totals[1], "$0.85");
                              EXPECT_EQ(p.totals[3], "");
                              // The total adds deltas already rounded to four places, so both are
                              // rounded before the addition. Rounding the sum instead could change
                              // the last digit: 0.00004 twice gives 0 when rounded first, but
                              // 0.0001 when rounded after adding.
                              const double net = zv::Round(-cd1, 4, zv::Rounding::HalfAwayFromZero) +
                                                 zv::Round(cd2, 4, zv::Rounding::HalfAwayFromZero);
                              // This pattern drops trailing zeros, while the rows above keep four
                              // fixed decimals.
                              EXPECT_EQ(p.totals[4], zv::Format(zv::Variant(net), "#,##0.####"));
                          }},
                      GreeksCase{"RateWithPercentSign",
                                 Legs({kShortCall}),
                                 Inputs("5%"),
                                 {2, 3, 4, 5},
                                 [](const GreeksPage &p) {
                                     // "5%" must give the same value as "5"; both stand for the
                                     // rate 0.05.
                                     EXPECT_EQ(p.legs[0][2], Money(kOp.CallValue(100, 100, 0.05, kT, 0.2, 0), 4));
                                 }},
                      // A stale price no volatility gives: IV 0, the rest of the row and the totals still there.
                      GreeksCase{"UnsolvableVolatility",
                                 Legs({{"Long Call", "$100.00", "1", "150", "30"}}),
                                 Inputs(),
                                 {2, 3, 4, 5},
                                 [](const GreeksPage &p) {
                                     // A call is worth no more than the share itself, so with the
                                     // share at 100 no volatility explains a price of 150. The
                                     // delta is still there because the greeks use the entered
                                     // volatility of 20 percent.
                                     EXPECT_EQ(p.legs[0][3], "0.00");
                                     EXPECT_NE(p.legs[0][4], "0.0000");
                                     EXPECT_EQ(p.totals[1], "-$150.00");
                                 }},
                      // Stock legs move one for one with the security; no strike or expiry needed.
                      GreeksCase{"StockLegs",
                                 Legs({{"Long Stock", "", "100", "50", ""}, {"Short Stock", "", "100", "50", ""}}),
                                 Inputs("5", "20", "52"),
                                 {3, 4, 5},
                                 [](const GreeksPage &p) {
                                     // The quantity of 100 is not multiplied in: the row shows the
                                     // price of one share, paid at 50 and now worth 52.
                                     EXPECT_EQ(p.legs[0][1], "-$50.00");
                                     EXPECT_EQ(p.legs[0][2], "-$52.0000");
                                     EXPECT_EQ(p.legs[0][3], "0.00");
                                     EXPECT_EQ(p.legs[0][4], "1.0000");
                                     EXPECT_EQ(p.legs[1][1], "$50.00");
                                     EXPECT_EQ(p.legs[1][2], "$52.0000");
                                     EXPECT_EQ(p.legs[1][4], "-1.0000");
                                     for (int side = 0; side < 2; ++side)
                                         for (int c = 5; c < 9; ++c)
                                             EXPECT_EQ(p.legs[side][c], "0.0000");
                                 }},
                      GreeksCase{"OtherTypeIsALongPut",
                                 Legs({{"Straddle", "$100.00", "1", "2", "30"}}),
                                 Inputs(),
                                 {2, 3, 4, 5},
                                 [](const GreeksPage &p) {
                                     // The type "Straddle" is neither a call nor a stock nor
                                     // marked short, and the row comes out as a bought put: 2.00
                                     // paid and a negative put value.
                                     EXPECT_EQ(p.legs[0][1], "-$2.00");
                                     EXPECT_EQ(p.legs[0][2], Money(-kOp.PutValue(100, 100, 0.05, kT, 0.2, 0), 4));
                                 }},
                      GreeksCase{"BinomialAmerican",
                                 Legs({{"Long Put", "$100.00", "1", "2", "30"}}),
                                 Inputs("5", "20", "100", 1, "200"),
                                 {2, 3, 4, 5},
                                 [](const GreeksPage &p) {
                                     double cv = 0, pv = 0, cd = 0, pd = 0, ct = 0, pt = 0, g = 0, vega = 0, cr = 0,
                                            pr = 0;
                                     // One call fills the values and greeks of both the call and
                                     // the put. The 200 steps must agree with the text "200" in
                                     // this case's inputs, or the figures would differ.
                                     kOp.Binomial(100, 100, 0.05, kT, 0.2, 0, 1, 0.0, 200, OptionPricing::American, cv,
                                                  pv, cd, pd, ct, pt, g, 1, vega, 1, cr, pr);
                                     EXPECT_EQ(p.legs[0][2], Money(-pv, 4));
                                     EXPECT_EQ(p.legs[0][4], Num(pd, 4));
                                     EXPECT_EQ(p.legs[0][8], Num(pr, 4));
                                 }}),
    [](const auto &info) { return std::string(info.param.name); });

// A fault of the control ends the page where it stands: no totals, the later rows as they were.
TEST_F(Pricing, GreeksFaultKeepsRowsWritten)
{
    GreeksPage page;
    // Marks the second row so the test can tell a row that was not reached from one that was
    // cleared.
    page.legs[1].fill("old");
    const Sheet sheet = Legs({kShortCall, kLongCall});
    // With model 1, 20000 steps make the control report an error, and the calculation returns
    // false after logging its own name once.
    EXPECT_FALSE(options::CalcGreeks(sheet, Inputs("5", "20", "100", 1, "20000"), page, Sink()));
    EXPECT_EQ(faults, QStringList{"CalcGreeks"});
    EXPECT_FALSE(page.hasTotals);
    // The opening price is written before the model is asked, so column 1 is filled while column 2
    // is still empty. The second leg keeps its marker, since the loop ended at the first.
    EXPECT_EQ(page.legs[0][1], "$1.25");
    EXPECT_EQ(page.legs[0][2], "");
    EXPECT_EQ(page.legs[1][1], "old");
}

// ---- the payoff

TEST(OptionPL, ShortCallAndTheStrike)
{
    // The premium is 1.0 x 100 x 2 = 200 and a move of 1 past the strike of 10 is worth 200. The
    // short call at 12 therefore gives 200 - 2 x 200 = -200, and the short put at 9 gives 200 -
    // 200 = 0. At exactly 10 the call is worthless, and the premium stays with the seller.
    struct Case {
        bool isShort, isCall;
        double X;
        double expect;
    } cases[] = {
        {true, true, 12, -200},  {true, true, 9, 200},   {true, true, 10, 200},
        {false, true, 10, -200}, {false, true, 12, 200}, {true, false, 9, 0},
        {true, false, 12, 200},  {false, false, 8, 200}, {false, false, 12, -200},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(options::OptionPL(c.isShort, c.isCall, 1.0, 10, c.X, 100, 2), c.expect)
            << c.isShort << c.isCall << " at " << c.X;
    // Closing value 2 x 0.5 x 100 = 100 against the 200 taken in.
    EXPECT_DOUBLE_EQ(options::ProfitIfClose(true, true, 1.0, 0.5, 10, 12, 100, 2), 100);
    // The buyer's side: 200 paid and 100 recovered leaves -100. As in the line before, the closing
    // price of 0.5 decides the result, not the distance between 12 and the strike.
    EXPECT_DOUBLE_EQ(options::ProfitIfClose(false, false, 1.0, 0.5, 10, 12, 100, 2), -100);
    // (52 - 50) x 100 = 200 for the holder, and the same amount lost by the short seller.
    EXPECT_DOUBLE_EQ(options::StockPL(false, 50, 52, 100), 200);
    EXPECT_DOUBLE_EQ(options::StockPL(true, 50, 52, 100), -200);
}

TEST_F(Pricing, PricePoints)
{
    PayoffTable t;
    options::PricePoints p = options::ReadPricePoints("10", "");
    // A blank increment yields 0.2 for a centre of 10. The centre sits at index 8, so the ends are
    // 10 - 8 x 0.2 = 8.4 and 10 + 8 x 0.2 = 11.6.
    EXPECT_DOUBLE_EQ(p.increment, 0.2);
    options::WritePriceRows(t, p);
    EXPECT_EQ(t[payoff::Price][0], " 8.4");
    EXPECT_EQ(t[payoff::Price][8], " 10");
    EXPECT_EQ(t[payoff::Price][16], " 11.6");
    // The change is a percentage of the centre: (8.4 - 10) / 10 = -16.0.
    EXPECT_EQ(t[payoff::Change][0], "-16.0");
    // The centre may carry a currency sign. With steps of 0.1 the first price is 9.2, which is 8
    // percent below it.
    p = options::ReadPricePoints("$10.00", "0.1");
    options::WritePriceRows(t, p);
    EXPECT_EQ(t[payoff::Change][0], "-8.0");
    EXPECT_EQ(t[payoff::Change][8], "0.0");
}

// Costs and the single-position switch keep the defaults of PayoffInputs; tests that need them set
// them on the returned value.
PayoffInputs PayoffIn(const QString &r = "5", const QString &v = "20", int model = 0, const QString &steps = "")
{
    PayoffInputs in;
    in.riskFree = r;
    in.volatility = v;
    in.model = model;
    in.steps = steps;
    in.multiplier = "100";
    return in;
}

struct PayoffRun {
    PayoffTable table;
    bool ok = false;
};

class Payoff : public Pricing {
protected:
    // Writes the price rows first, since ShowPayoff gets its prices from the table and not from an
    // argument. By default the points run from 2 to 18 in steps of 1, so point j is the price j +
    // 2.
    PayoffTable Run(const Sheet &sheet, const PayoffInputs &in, const QString &centre = "10",
                    const QString &increment = "1")
    {
        PayoffTable t;
        options::WritePriceRows(t, options::ReadPricePoints(centre, increment));
        EXPECT_TRUE(options::ShowPayoff(t, sheet, in, Sink()));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(',').toStdString();
        return t;
    }
    static double At(const PayoffTable &t, int r, int j) { return t[r][j].toDouble(); }
};

// Point 8 is the centre 10, point 10 the price 12.
TEST_F(Payoff, ShortCallExample)
{
    // Two contracts sold at 1 bring in 2 x 100 x 1 = 200. At 12 the calls cost 2 x 100 x 2 = 400,
    // leaving -200; at 9 they expire worthless and the 200 remains.
    const PayoffTable t = Run(Legs({{"Short Call", "$10.00", "2", "1", "30"}}), PayoffIn());
    EXPECT_EQ(t[payoff::FirstExpiry][10], "-200");
    EXPECT_EQ(t[payoff::FirstExpiry][7], " 200");
    EXPECT_EQ(t[payoff::FirstExpiry][8], " 200"); // at the strike the call expires worthless
    EXPECT_EQ(t[payoff::NetExpiry][10], "-200");
    const double V = kOp.CallValue(12, 10, 0.05, kT, 0.2, 0);
    // The closing value is rounded to cents, halves to even, before it is taken from the premium;
    // the expected figure rounds at the same point.
    EXPECT_NEAR(At(t, payoff::FirstClose, 10), 200 - zv::Round(2 * V * 100, 2, zv::Rounding::HalfEven), 1e-9);
    EXPECT_EQ(t[payoff::NetClose][10], t[payoff::FirstClose][10]);
    // Leg numbers start at 1, hence k - 1. Unused legs read a plain "0", without the leading space
    // of a positive result.
    for (int k = 2; k <= 5; ++k)
        EXPECT_EQ(t[payoff::FirstExpiry + k - 1][10], "0");
}

// The worksheet's iron condor of 5 contracts at 100 shares: long put 41 at 0.30, short put 42 at 0.70,
// short call 47 at 0.80, long call 48 at 0.35; a credit of 0.85 x 500 = 425, fees of 66.00.
TEST_F(Payoff, NetsAndBreakEvensAreAfterTheFees)
{
    const Sheet condor = Legs({{"Long Put", "$41.00", "5", "0.30", "30"},
                               {"Short Put", "$42.00", "5", "0.70", "30"},
                               {"Short Call", "$47.00", "5", "0.80", "30"},
                               {"Long Call", "$48.00", "5", "0.35", "30"}});
    PayoffInputs in = PayoffIn();
    in.costs = "$66.00";
    // Points 40 to 48 by 0.5: point 8 is 44, point 3 is 41.5, point 0 is 40.
    const PayoffTable t = Run(condor, in, "44", "0.5");
    // At 44 all four options expire worthless, so what is left is the credit less the fees, 359.
    EXPECT_DOUBLE_EQ(At(t, payoff::NetExpiry, 8), 425 - 66.0);
    // At 41.5 the short put gives back (42 - 41.5) x 500 = 250: 425 - 250 - 66 = 109.
    EXPECT_DOUBLE_EQ(At(t, payoff::NetExpiry, 3), 109);
    // At 40 the puts' spread is lost: 425 - 1 x 500 - 66 = -141.
    EXPECT_DOUBLE_EQ(At(t, payoff::NetExpiry, 0), -141);
    // The legs' own rows stay before fees: the short put alone at 44 keeps 0.70 x 500.
    EXPECT_DOUBLE_EQ(At(t, payoff::FirstExpiry + 1, 8), 350);
    // Each model net is the legs' sum less the fees.
    double legs = 0;
    // Adds the legs' closing profits as they stand in the table, which lets the net be checked
    // without pricing the four options again.
    for (int k = 0; k < 4; ++k)
        legs += options::Read(t[payoff::FirstClose + k][8], 2);
    // The cells are already rounded to cents, so their sum may be off from the net by about a
    // cent.
    EXPECT_NEAR(At(t, payoff::NetClose, 8), legs - 66, 0.011);

    // Break-evens: the premium left after fees, 359 / 500 = 0.718 from each short strike: 41.282 and
    // 47.718; before fees 42 - 0.85 = 41.15 and 47 + 0.85 = 47.85.
    const std::vector<double> after = options::ExpiryBreakEvens(condor, in, 40, 48);
    // Without exactly two results the indexing below would run past the end, so the test stops
    // here. The lower price comes first.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(after[0], 41.282, 1e-9);
    EXPECT_NEAR(after[1], 47.718, 1e-9);
    // With no fees the whole 0.85 of credit cushions the short strikes, which moves both
    // break-evens outward by 66 / 500 = 0.132.
    in.costs = "0";
    const std::vector<double> before = options::ExpiryBreakEvens(condor, in, 40, 48);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NEAR(before[0], 41.15, 1e-9);
    EXPECT_NEAR(before[1], 47.85, 1e-9);
    // Outside the chart's prices there is none to show.
    EXPECT_TRUE(options::ExpiryBreakEvens(condor, in, 43, 46).empty());
}

struct PayoffCase {
    const char *name;
    Sheet sheet;
    PayoffInputs inputs;
    int point; // the price is point - 8 + 10
    double expiry[5];
    double closed[5]; // NAN: not checked
};

class PayoffCases : public Payoff, public ::testing::WithParamInterface<PayoffCase> {};

// Compares each leg's row at one price, then both net rows. These inputs set no costs, so a net is
// simply the sum of the five legs.
TEST_P(PayoffCases, Rows)
{
    const PayoffCase &c = GetParam();
    const PayoffTable t = Run(c.sheet, c.inputs);
    double netExpiry = 0, netClose = 0;
    for (int k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(At(t, payoff::FirstExpiry + k, c.point), c.expiry[k]) << "leg " << k + 1;
        // NAN compares unequal to everything, itself included, so an unchecked entry has to be
        // skipped rather than compared.
        if (!std::isnan(c.closed[k])) {
            EXPECT_DOUBLE_EQ(At(t, payoff::FirstClose + k, c.point), c.closed[k]) << "leg " << k + 1;
        }
        netExpiry += c.expiry[k];
        // Adds the table's own figure and not the expected one, so legs whose closing profit is
        // unchecked still count in the net.
        netClose += At(t, payoff::FirstClose + k, c.point);
    }
    EXPECT_NEAR(At(t, payoff::NetExpiry, c.point), netExpiry, 0.01);
    EXPECT_NEAR(At(t, payoff::NetClose, c.point), netClose, 0.01);
}

PayoffInputs Single()
{
    PayoffInputs in = PayoffIn();
    in.singlePosition = true;
    return in;
}

const double N = NAN;

// The figures follow from quantity x 100 x price. With a single position, 5 contracts count as 1:
// 100 - 200 = -100 at 12. Quantities round halves to even, so 2.5 becomes 2 and 3.5 becomes 4,
// keeping 200 and 400. Stock legs skip the multiplier: (12 - 9.5) x 100 shares = 250. Without days
// a leg keeps its expiry profit, but its closing profit is 0. A model price of 0 differs from
// that: the seller keeps the full 200 and the buyer loses the 50 paid.
INSTANTIATE_TEST_SUITE_P(
    Table, PayoffCases,
    ::testing::Values(
        // The expiry profit needs no rate, volatility or time; the model value does.
        PayoffCase{"RateZero",
                   Legs({{"Short Call", "$10.00", "2", "1", "30"}}),
                   PayoffIn("0"),
                   10,
                   {-200, 0, 0, 0, 0},
                   {0, 0, 0, 0, 0}},
        PayoffCase{"VolatilityZero",
                   Legs({{"Short Call", "$10.00", "2", "1", "30"}}),
                   PayoffIn("5", "0"),
                   10,
                   {-200, 0, 0, 0, 0},
                   {0, 0, 0, 0, 0}},
        PayoffCase{"ZeroDays",
                   Legs({{"Long Put", "$11.00", "1", "0.5", "0"}, {"Long Call", "$9.00", "1", "0.5", "30"}}),
                   PayoffIn(),
                   8,
                   {50, 50, 0, 0, 0},
                   {0, N, 0, 0, 0}},
        // A blank leg counts 0; the legs after it still count.
        PayoffCase{"BlankMiddleLeg",
                   Legs({{"Short Call", "$10.00", "1", "1", "30"},
                         {" ", "", "", "", ""},
                         {"Long Put", "$11.00", "1", "0.5", "30"}}),
                   PayoffIn(),
                   8,
                   {100, 0, 50, 0, 0},
                   {N, 0, N, 0, 0}},
        PayoffCase{"SinglePosition",
                   Legs({{"Short Call", "$10.00", "5", "1", "30"}}),
                   Single(),
                   10,
                   {-100, 0, 0, 0, 0},
                   {N, 0, 0, 0, 0}},
        PayoffCase{"HalvesToEven",
                   Legs({{"Short Put", "$10.00", "2.5", "1", "30"}, {"Short Put", "$10.00", "3.5", "1", "30"}}),
                   PayoffIn(),
                   10,
                   {200, 400, 0, 0, 0},
                   {N, N, 0, 0, 0}},
        PayoffCase{"ManyShares",
                   Legs({{"Short Put", "$10.00", "40,000", "1", "30"}}),
                   PayoffIn(),
                   10,
                   {4000000, 0, 0, 0, 0},
                   {N, 0, 0, 0, 0}},
        // Without steps the model price is 0: the leg closes at nothing.
        PayoffCase{"BinomialWithoutSteps",
                   Legs({{"Short Call", "$10.00", "2", "1", "30"}, {"Long Call", "$10.00", "1", "0.5", "30"}}),
                   PayoffIn("5", "20", 1, ""),
                   10,
                   {-200, 150, 0, 0, 0},
                   {200, -50, 0, 0, 0}},
        PayoffCase{"StockLegs",
                   Legs({{"Long Stock", "", "100", "9.5", ""}, {"Short Stock", "", "100", "9.5", ""}}),
                   PayoffIn(),
                   10,
                   {250, -250, 0, 0, 0},
                   {250, -250, 0, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// 3000000000 is above 2147483647, the largest signed 32-bit number. ShowPayoff is called directly
// because Run expects success and an empty fault list.
TEST_F(Payoff, QuantityBeyond32BitsIsLogged)
{
    PayoffTable t;
    options::WritePriceRows(t, options::ReadPricePoints("10", "1"));
    EXPECT_FALSE(options::ShowPayoff(t, Legs({{"Short Put", "$10.00", "3000000000", "1", "30"}}), PayoffIn(), Sink()));
    EXPECT_EQ(faults, QStringList{"ShowPayoff"});
}

// ---- one leg's measure

class SingleLeg : public Payoff {
protected:
    // The leg number counts from 1. Prices run from 6 to 14 in steps of 0.5, which gives the 17
    // values; a table passed in must have been written with the same centre and increment for its
    // indexes to match.
    std::vector<QString> Values(const Sheet &sheet, int leg, int m, const PayoffInputs &in, const PayoffTable &t = {})
    {
        std::vector<QString> values;
        EXPECT_TRUE(
            options::SingleLegValues(t, sheet, leg, m, in, options::ReadPricePoints("10", "0.5"), values, Sink()));
        EXPECT_EQ(values.size(), 17u);
        return values;
    }
};

TEST_F(SingleLeg, GreeksOfAShortLegAreNegated)
{
    const Sheet sheet = Legs({{"Short Put", "$10.00", "1", "0.5", "30"}, {"Short Call", "$10.00", "1", "0.5", "30"}});
    // The second leg is a call and the first a put, so asking for each also shows that the leg
    // number selects the right column.
    const std::vector<QString> delta = Values(sheet, 2, measure::Delta, PayoffIn());
    const std::vector<QString> vega = Values(sheet, 1, measure::Vega, PayoffIn());
    for (int j = 0; j < 17; ++j) {
        // The same price the function uses for point j: centre 10 at j = 8, less or more 0.5 per
        // point.
        const double X = 6 + 0.5 * j;
        double cd = 0, pd = 0, v = 0;
        kOp.Delta(X, 10, 0.05, kT, 0.2, 0, cd, pd);
        kOp.Vega(X, 10, 0.05, kT, 0.2, 0, v);
        EXPECT_EQ(delta[j], Num(-cd, 4)) << j;
        EXPECT_EQ(vega[j], Num(-v, 4)) << j;
    }
}

TEST_F(SingleLeg, ZerosWithoutAPricedLeg)
{
    const Sheet sheet =
        Legs({{"Short Put", "", "1", "0.5", "30"}, {" ", "", "", "", ""}, {"Long Call", "$10.00", "1", "0.5", "30"}});
    // A leg that cannot be priced gives a bare "0", whereas one that reaches the model without
    // steps gives "0.0000", the four-decimal form of a computed figure.
    for (const QString &v : Values(sheet, 1, measure::Delta, PayoffIn())) // no strike
        EXPECT_EQ(v, "0");
    for (const QString &v : Values(sheet, 2, measure::Gamma, PayoffIn())) // blank
        EXPECT_EQ(v, "0");
    for (const QString &v : Values(sheet, 3, measure::Theta, PayoffIn("5", "20", 2, ""))) // no steps
        EXPECT_EQ(v, "0.0000");
    // Before any payoff the profits read 0.
    for (const QString &v : Values(sheet, 3, measure::ProfitAtExpiry, PayoffIn()))
        EXPECT_EQ(v.toDouble(), 0);
}

TEST_F(SingleLeg, ProfitsFromTheTable)
{
    const Sheet sheet = Legs({{"Short Call", "$10.00", "2", "1", "30"}});
    PayoffTable t;
    // Uses the same centre and increment as Values, so point j means the same price in the table
    // and in the result.
    options::WritePriceRows(t, options::ReadPricePoints("10", "0.5"));
    ASSERT_TRUE(options::ShowPayoff(t, sheet, PayoffIn(), Sink()));
    const std::vector<QString> expiry = Values(sheet, 1, measure::ProfitAtExpiry, PayoffIn(), t);
    const std::vector<QString> closed = Values(sheet, 1, measure::ProfitIfClosed, PayoffIn(), t);
    // Point 12 is 6 + 12 x 0.5 = 12, where two short calls struck at 10 lose 400 against the 200
    // received. Point 0 is 6, where the premium is kept.
    EXPECT_EQ(expiry[12], "-200"); // at 12
    EXPECT_EQ(expiry[0], " 200");
    // The closing profit is taken over from the table and compared as a number, so spacing in the
    // text does not matter.
    EXPECT_EQ(closed[12].toDouble(), t[payoff::FirstClose][12].toDouble());
}

} // namespace
