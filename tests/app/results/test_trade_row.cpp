/*
 * Checks how one trade lot becomes a row of display text, colours and flags, and how its profit or
 * loss is worked out. The profit function is called directly with plain numbers. The row tests lay
 * a few changed fields over a standard long share lot, adjust a plain set of settings, run the
 * calculation and compare one text cell or the highlight. Row text depends on the current regional
 * settings, which are shared state, so a fixture sets them before such tests run. The last tests
 * go through the database fixture instead, reading stored settings and the rows of a real joined
 * query.
 */
#include "Portfolio.h"
#include "ResultsTest.h"
#include "db/Recordset.h"
#include "results/TradeProfitLoss.h"
#include "runtime/Regional.h"

#include <functional>
#include <gtest/gtest.h>

using results::TradeRow;
using results::TradeSettings;
using resultstest::Calc;
using resultstest::LongShareLot;
using resultstest::MapRecord;
using resultstest::PlainSettings;

namespace {

class Regional : public ::testing::Test {
protected:
    // The expected strings fix the currency sign, the thousands separator and the day-first date,
    // so the shared regional settings must be reset before a test and not left as the machine or
    // an earlier test had them.
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
};

// ---- TradeProfitLoss

struct PLCase {
    // Becomes the last part of the test's name, so it must be unique within its suite and use only
    // letters, digits and underscores, or GoogleTest rejects it.
    const char *name;
    double O, T, F;
    bool isShort, isOpen;
    double E, C, X, L;
    bool fees;
    // The percentage is on a 0 to 100 scale and rounded to two places. Its base is the opening
    // amount with the opening fees added for a long and taken off for a short: 175 of 1000 + 10
    // gives 17.33, and 80 of 1000 - 10 gives 8.08. The base keeps those fees even when the amount
    // leaves them out, so 200 of 1010 is 19.8.
    double amount, percent;
};

// Compares bare numbers and no formatted text, so it needs no regional settings.
class ProfitLoss : public ::testing::TestWithParam<PLCase> {};

TEST_P(ProfitLoss, AmountAndPercentage)
{
    const PLCase &c = GetParam();
    // A start value that no case expects, so a path that fails to write the percentage shows up as
    // a mismatch.
    double percent = -999;
    const double amount =
        results::TradeProfitLoss(c.O, c.T, c.F, c.isShort, c.isOpen, c.E, c.C, c.X, c.L, c.fees, percent);
    // The amount is a sum of doubles and gets a small tolerance. The percentage is already rounded
    // to two places, so it can be held to near-exact equality.
    EXPECT_NEAR(amount, c.amount, 1e-9);
    EXPECT_DOUBLE_EQ(percent, c.percent);
}

// A valued open lot bears its opening fees twice, once more for the closing still to come: 2000 -
// 1500 - 20 - 15 - 15 = 450. An unvalued one bears them once, and a closed one bears its real
// closing fees: 1100 - 1000 - 10 - 12 - 5 = 73. A value of zero or below counts as unvalued. Cases
// with no base pin the result chosen in place of a division by zero, which differs by side, state
// and fees: 100, 0 or -100. The 0.5 halves the base, so 100 of 500 is 20, while -1 leaves it whole
// and gives 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfitLoss,
    ::testing::Values(
        // O, T, F, short, open, E, C, X, L, fees -> amount, percent
        PLCase{"OpenShortValuedFees", 2000, 1500, -20, true, true, 15, 0, 0, 0, true, 450, 22.67},
        PLCase{"OpenShortValuedNoFees", 2000, 1500, -20, true, true, 15, 0, 0, 0, false, 500, 25.19},
        // Unpriced, either side shows what it has cost so far: -20 - 15 = -35, of 2000 - 15 = -1.76 %.
        PLCase{"OpenShortUnvaluedFees", 2000, 0, -20, true, true, 15, 0, 0, 0, true, -35, -1.76},
        PLCase{"OpenShortUnvaluedNoFees", 2000, 0, -20, true, true, 15, 0, 0, 0, false, 0, 0},
        PLCase{"OpenLongValuedFees", 1000, 1200, -5, false, true, 10, 0, 0, 0, true, 175, 17.33},
        PLCase{"OpenLongValuedNoFees", 1000, 1200, -5, false, true, 10, 0, 0, 0, false, 200, 19.8},
        PLCase{"OpenLongUnvaluedFees", 1000, 0, 0, false, true, 10, 0, 0, 0, true, -10, -0.99},
        PLCase{"OpenLongUnvaluedNoFees", 1000, 0, 0, false, true, 10, 0, 0, 0, false, 0, -0.99},
        PLCase{"OpenLongNegativeValueIsUnvalued", 1000, -5, 0, false, true, 10, 0, 0, 0, true, -10, -0.99},
        PLCase{"ClosedLongFees", 1000, 0, -5, false, false, 10, 1100, 12, 0, true, 73, 7.23},
        PLCase{"ClosedLongNoFees", 1000, 0, -5, false, false, 10, 1100, 12, 0, false, 100, 9.9},
        PLCase{"ClosedShortFees", 1000, 0, 0, true, false, 10, 900, 10, 0, true, 80, 8.08},
        PLCase{"ClosedShortNoFees", 1000, 0, 0, true, false, 10, 900, 10, 0, false, 100, 10.1},
        PLCase{"ClosedLongNoBaseIsHundredFees", 0, 0, 0, false, false, 0, 50, 0, 0, true, 50, 100},
        PLCase{"ClosedLongNoBaseIsHundredNoFees", 0, 0, 0, false, false, 0, 50, 0, 0, false, 50, 100},
        PLCase{"ClosedShortNoBaseIsZero", 0, 0, 0, true, false, 0, 50, 0, 0, true, -50, 0},
        PLCase{"OpenLongValuedNoBaseFees", 0, 100, 0, false, true, 0, 0, 0, 0, true, 100, 100},
        PLCase{"OpenLongValuedNoBaseNoFees", 0, 100, 0, false, true, 0, 0, 0, 0, false, 100, 0},
        PLCase{"OpenLongValuedZeroAmount", 1000, 1000, 0, false, true, 0, 0, 0, 0, true, 0, 0},
        PLCase{"OpenLongUnvaluedNoOpening", 0, 0, -5, false, true, 3, 0, 0, 0, true, -8, 0},
        PLCase{"OpenLongUnvaluedNoBase", 100, 0, 0, false, true, -100, 0, 0, 0, true, 100, -100},
        PLCase{"LeverageHalvesTheBase", 1000, 0, 0, false, false, 0, 1100, 0, 0.5, false, 100, 20},
        PLCase{"NegativeLeverageIsNone", 1000, 0, 0, false, false, 0, 1100, 0, -1, false, 100, 10}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the row calculator

struct CellCase {
    const char *name;
    // Only the fields that differ from the standard lot; whatever is not named here keeps that
    // lot's value.
    MapRecord changes;
    // May be empty, given as nullptr, when the plain settings will do.
    std::function<void(TradeSettings &)> settings;
    // Index into the row's text array, which is the column under test. The numbers are fixed
    // positions, so moving a column in the calculator means renumbering the cases here.
    int key;
    const char *text;
};

// Takes the parameter through WithParamInterface because Regional already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class TradeCell : public Regional, public ::testing::WithParamInterface<CellCase> {};

TEST_P(TradeCell, Text)
{
    const CellCase &c = GetParam();
    MapRecord rec = LongShareLot();
    // Merged after the standard lot is built, so a field named in the case replaces the lot's own.
    rec.Merge(c.changes);
    TradeSettings s = PlainSettings();
    // Calling an empty std::function throws std::bad_function_call, so cases without settings must
    // skip the call.
    if (c.settings)
        c.settings(s);
    EXPECT_EQ(Calc(rec, s).text[std::size_t(c.key)], QString::fromUtf8(c.text));
}

// Both flags have to change. With Long off and Short not set the status column stays blank
// (NeitherSide), although the side column still reads "Short" from Long alone.
const auto kShort = MapRecord{{"Long", false}, {"Short", true}};
// The open flag goes by its qualified name, the same one the joined query at the end has to
// supply; a plain "TradeOpen" would be a different key.
const auto kClosed = MapRecord{{"tblBuy.TradeOpen", false}};

// Takes the base by value, so the shared constants such as kShort stay unchanged for the other
// cases. On a clash the second map wins, which matters when calls are nested.
MapRecord With(MapRecord base, const MapRecord &more)
{
    base.Merge(more);
    return base;
}

// Returns a settings step that can stand alone in a case or be run inside another lambda. Four
// places are the default because fee effects are small: 2.2880 would show only as 2.29 at two
// places.
auto FeesInPL(int decimals = 4)
{
    // Captures by value, since the lambda is run long after this call has returned.
    return [decimals](TradeSettings &s) {
        s.includeFeesInPL = true;
        s.decimals = decimals;
    };
}

// A stored target wins: 3.10 is shown although 50 % on 2.00 would be 3.00. Otherwise the target is
// a percentage away from the opening price, up for a long and down for a short. With fees it
// starts from the breakeven, which carries the opening fees twice: (1000 + 2 x 20) / 500 = 2.08,
// plus 10 % is 2.2880; for a short 1.92 less 10 % is 1.7280. Zero units must give zero and not a
// division by zero, with or without a contract size.
INSTANTIATE_TEST_SUITE_P(
    Targets, TradeCell,
    ::testing::Values(
        CellCase{"StoredTarget", {{"Target", 3.10}}, [](TradeSettings &s) { s.targetProfit = 50; }, 10, "$3.10"},
        CellCase{"LongPlain", {}, [](TradeSettings &s) { s.targetProfit = 10; }, 10, "$2.20"},
        CellCase{"ShortPlain", kShort, [](TradeSettings &s) { s.shortTarget = 10; }, 10, "$1.80"},
        CellCase{"LongFees",
                 {},
                 [](TradeSettings &s) {
                     FeesInPL()(s);
                     s.targetProfit = 10;
                 },
                 10,
                 "$2.2880"},
        CellCase{"ShortFees", kShort,
                 [](TradeSettings &s) {
                     FeesInPL()(s);
                     s.shortTarget = 10;
                 },
                 10, "$1.7280"},
        CellCase{"LongOptionFees",
                 {{"TotalCost", 500.0},
                  {"BrokerageIn", 30.0},
                  {"OCHFees", 0.0},
                  {"SharesinOption", 100.0},
                  {"Opening_Qty", 5.0}},
                 [](TradeSettings &s) {
                     // The contract size belongs in the divisor: (500 + 2 x 30) / (5 x 100) =
                     // 1.12, and 10 % more is 1.2320.
                     FeesInPL()(s);
                     s.targetProfit = 10;
                 },
                 10,
                 "$1.2320"},
        CellCase{"LongZeroQtyFees", {{"Opening_Qty", 0.0}}, FeesInPL(), 10, "$0.0000"},
        CellCase{"ShortZeroQtyFees", With(kShort, {{"Opening_Qty", 0.0}}), FeesInPL(), 10, "$0.0000"},
        CellCase{"ShortZeroQtyOptionFees", With(kShort, {{"Opening_Qty", 0.0}, {"SharesinOption", 100.0}}), FeesInPL(),
                 10, "$0.0000"}),
    [](const auto &info) { return std::string(info.param.name); });

// Sets the fee flag either way, so a case does not depend on what the plain settings hold. Four
// places are needed to tell results such as 1.8360 and 1.8000 apart clearly.
auto MaxLossTrailing(double maxLoss, double trailing, bool fees = false)
{
    return [=](TradeSettings &s) {
        s.maxLoss = maxLoss;
        s.trailingStop = trailing;
        s.includeFeesInPL = fees;
        s.decimals = 4;
    };
}

// A stored stop wins over trailing. Trailing starts only once the price has passed the opening
// price: at 1.90 a long keeps 1.80, although 5 % below 1.90 would be 1.805. At 3.00 it moves to
// 2.85, and a short at 1.50 moves to 1.575. Without a maximum loss a long still trails but a short
// stays at zero. Fees count once here, unlike in the target: 1020 / 500 less 10 % is 1.8360, and
// 980 / 500 plus 10 % is 2.1560. That short's value of 10 is below its fees, so the ordinary stop
// is shown.
INSTANTIATE_TEST_SUITE_P(
    Stops, TradeCell,
    ::testing::Values(
        CellCase{"StoredStopIgnoresTrailing",
                 {{"intStopLoss", 1.5}, {"tempPrice", 3.0}},
                 MaxLossTrailing(10, 5),
                 11,
                 "$1.5000"},
        CellCase{"LongDefault", {}, MaxLossTrailing(10, 0), 11, "$1.8000"},
        CellCase{"LongTrailingAbove", {{"tempPrice", 3.0}}, MaxLossTrailing(10, 5), 11, "$2.8500"},
        CellCase{"LongBelowOpening", {{"tempPrice", 1.9}}, MaxLossTrailing(10, 5), 11, "$1.8000"},
        CellCase{"ShortDefault", kShort, MaxLossTrailing(10, 0), 11, "$2.2000"},
        CellCase{"ShortTrailingBelow", With(kShort, {{"tempPrice", 1.5}}), MaxLossTrailing(10, 5), 11, "$1.5750"},
        CellCase{"ShortAboveOpening", With(kShort, {{"tempPrice", 2.5}}), MaxLossTrailing(10, 5), 11, "$2.2000"},
        CellCase{"NoStopAtAll", {}, MaxLossTrailing(0, 0), 11, "$0.0000"},
        CellCase{"LongTrailingWithoutStop", {{"tempPrice", 3.0}}, MaxLossTrailing(0, 5), 11, "$2.8500"},
        CellCase{"ShortTrailingWithoutStop", With(kShort, {{"tempPrice", 1.5}}), MaxLossTrailing(0, 5), 11, "$0.0000"},
        CellCase{"LongFees", {}, MaxLossTrailing(10, 0, true), 11, "$1.8360"},
        CellCase{"ShortNegativeTrailingShowsStop", With(kShort, {{"tempPrice", 1.5}, {"tempValue", 10.0}}),
                 MaxLossTrailing(10, 5, true), 11, "$2.1560"},
        CellCase{"LongZeroQtyFees",
                 {{"Opening_Qty", 0.0}, {"tempPrice", 3.0}, {"tempValue", 1500.0}},
                 MaxLossTrailing(10, 5, true),
                 11,
                 "$0.0000"}),
    [](const auto &info) { return std::string(info.param.name); });

// Signs follow the cash: a long pays 5000 + 50 to open, a short receives 5000 - 50. With leverage
// both sides pay the margin, so the short shows -(500 + 50) = -550. On closing, the margin comes
// back with the result: 1000 + 1000 - 30 - 50 = 1920 for the long and 1000 - 1000 - 30 - 50 = -80
// for the short. The percentage cases zero the opening fees because those are part of the base;
// only then is 125 on 1000 exactly 12.5 %. Percentages drop trailing zeros.
INSTANTIATE_TEST_SUITE_P(
    Nets, TradeCell,
    ::testing::Values(
        CellCase{"OpenLong",
                 {{"TotalCost", 5000.0}, {"BrokerageIn", 30.0}, {"OCHFees", 0.0}, {"StampDutyIn", 20.0}},
                 nullptr,
                 14,
                 "-$5,050.00"},
        CellCase{"OpenShort",
                 With(kShort, {{"TotalCost", 5000.0}, {"BrokerageIn", 30.0}, {"OCHFees", 0.0}, {"StampDutyIn", 20.0}}),
                 nullptr, 14, "$4,950.00"},
        CellCase{
            "OpenShortLeveraged",
            With(
                kShort,
                {{"TotalCost", 5000.0}, {"BrokerageIn", 30.0}, {"OCHFees", 0.0}, {"StampDutyIn", 20.0}, {"LVG", 10.0}}),
            nullptr, 14, "-$550.00"},
        CellCase{"OpenHasNoClosingNet", {}, nullptr, 15, "-"},
        CellCase{"ClosedLong",
                 With(kClosed, {{"TotalSellPrice", 1000.0}, {"BrokerageOut", 30.0}, {"StampDutyOut", 5.0}}), nullptr,
                 15, "$965.00"},
        CellCase{
            "ClosedShort",
            With(kClosed, With(kShort, {{"TotalSellPrice", 1000.0}, {"BrokerageOut", 30.0}, {"StampDutyOut", 5.0}})),
            nullptr, 15, "-$1,035.00"},
        CellCase{"ClosedLongLeveraged",
                 With(kClosed, {{"LVG", 10.0},
                                {"TotalCost", 10000.0},
                                {"TotalSellPrice", 11000.0},
                                {"BrokerageOut", 30.0},
                                {"Finance_Total", -50.0}}),
                 nullptr, 15, "$1,920.00"},
        CellCase{"ClosedShortLeveraged",
                 With(kClosed, With(kShort, {{"LVG", 10.0},
                                             {"TotalCost", 10000.0},
                                             {"TotalSellPrice", 11000.0},
                                             {"BrokerageOut", 30.0},
                                             {"Finance_Total", -50.0}})),
                 nullptr, 15, "-$80.00"},
        CellCase{"OpeningValueLongNegative", {}, nullptr, 12, "-$1,000.00"},
        CellCase{"OpeningValueShortPositive", kShort, nullptr, 12, "$1,000.00"},
        CellCase{"ClosingValueShortNegative", With(kShort, {{"TotalSellPrice", 900.0}}), nullptr, 21, "-$900.00"},
        CellCase{"ProfitAmount", With(kClosed, {{"TotalSellPrice", 1200.0}}), nullptr, 22, "$200.00"},
        CellCase{"ProfitPercent", With(kClosed, {{"TotalSellPrice", 1125.0}, {"BrokerageIn", 0.0}, {"OCHFees", 0.0}}),
                 nullptr, 23, "12.5%"},
        CellCase{"LossPercent", With(kClosed, {{"TotalSellPrice", 967.5}, {"BrokerageIn", 0.0}, {"OCHFees", 0.0}}),
                 nullptr, 23, "-3.25%"},
        CellCase{"ZeroPercent", {{"BrokerageIn", 0.0}, {"OCHFees", 0.0}}, nullptr, 23, "0%"},
        CellCase{"HundredPercent", With(kClosed, {{"TotalCost", 0.0}, {"BrokerageIn", 0.0}, {"OCHFees", 0.0}}), nullptr,
                 23, "100%"}),
    [](const auto &info) { return std::string(info.param.name); });

// A separate switch from includeFeesInPL: this one moves the reference price of the status column.
// Being a plain function it is passed by name, without a call.
auto WithFees(TradeSettings &s)
{
    s.includeFees = true;
}

// The price is compared at two places, so 2.004 equals 2.00 and is "ATM". With fees the reference
// is the cost with its opening fees counted once: 1020 / 500 = 2.04, which makes 2.03 "OTM". With
// zero units there is no such reference and a positive price reads "ITM". A missing price leaves
// the status blank for an open or closed long, but a closed short at zero is "ITM", since closing
// at nothing is its best outcome.
INSTANTIATE_TEST_SUITE_P(
    Status, TradeCell,
    ::testing::Values(CellCase{"LongAtTheMoney", {{"tempPrice", 2.0}}, nullptr, 24, "ATM"},
                      CellCase{"LongIn", {{"tempPrice", 2.1}}, nullptr, 24, "ITM"},
                      CellCase{"LongOut", {{"tempPrice", 1.95}}, nullptr, 24, "OTM"},
                      CellCase{"LongNoPrice", {{"tempPrice", 0.0}}, nullptr, 24, ""},
                      CellCase{"ShortIn", With(kShort, {{"tempPrice", 1.9}}), nullptr, 24, "ITM"},
                      CellCase{"ShortOut", With(kShort, {{"tempPrice", 2.05}}), nullptr, 24, "OTM"},
                      CellCase{"FeesAtReference", {{"tempPrice", 2.04}}, WithFees, 24, "ATM"},
                      CellCase{"FeesBelowReference", {{"tempPrice", 2.03}}, WithFees, 24, "OTM"},
                      CellCase{"FeesZeroQty", {{"tempPrice", 2.04}, {"Opening_Qty", 0.0}}, WithFees, 24, "ITM"},
                      CellCase{"ClosedLongNoPrice", With(kClosed, {{"Closing_Price", 0.0}}), nullptr, 24, ""},
                      CellCase{"ClosedShortNoPrice",
                               With(kClosed, With(kShort, {{"Closing_Price", 0.0}, {"Opening_Price", 1.0}})), nullptr,
                               24, "ITM"},
                      CellCase{"TwoPlaces", {{"tempPrice", 2.004}}, nullptr, 24, "ATM"},
                      CellCase{"NeitherSide", {{"Long", false}, {"tempPrice", 2.1}}, nullptr, 24, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Five contracts of 100 make 500 units, so the cost of 500 is 1.00 a unit and the breakeven is
// (500 + 2 x 30) / 500 = 1.12. The opening price is not overridden, so per-unit results have to
// come from the cost.
const auto kOption = MapRecord{{"Multipler", true}, {"TotalCost", 500.0},      {"BrokerageIn", 30.0},
                               {"OCHFees", 0.0},    {"SharesinOption", 100.0}, {"Opening_Qty", 5.0}};

// 100 units at 39.50 with a contract size of 4, opening fees 28 (twice in the breakeven).
const auto kCfd =
    MapRecord{{"Instrument", "CFD"},   {"Multipler", false},   {"Opening_Price", 39.5}, {"Opening_Qty", 100.0},
              {"SharesinOption", 4.0}, {"TotalCost", 15800.0}, {"BrokerageIn", 28.0},   {"OCHFees", 0.0}};

// The cost is 5,000 x 1.0523 = 5261.5, and no contract size is given.
const auto kCurrencyPair =
    MapRecord{{"Instrument", "Currency"}, {"Code", "EURUSD"},     {"Opening_Price", 1.0523}, {"Opening_Qty", 5000.0},
              {"TotalCost", 5261.5},      {"BrokerageIn", 13.15}, {"OCHFees", 0.0}};

// The breakeven of the CFD is (15800 + 2 x 28) / (100 x 4) = 39.64, and its status reference is
// 15828 / 400 = 39.57, so 39.70 is "ITM"; without the contract size it would be far out. A short
// whose fees exceed its cost stops at zero: 30 - 40 is not shown as negative. Day counts take 14
// June 2024 as today and leave out the first day, so 1 to 31 March is 30. A stored margin wins
// over the one from leverage. Risk is cost against value at the stop: 500 - 0.5 x 500 = 250 for
// the option.
INSTANTIATE_TEST_SUITE_P(
    ValueAndDays, TradeCell,
    ::testing::Values(
        CellCase{"BreakevenLong", {}, nullptr, 26, "$2.08"}, CellCase{"BreakevenShort", kShort, nullptr, 26, "$1.92"},
        CellCase{"BreakevenOption", kOption, nullptr, 26, "$1.12"},
        CellCase{"BreakevenShortFeesAboveCost", With(kShort, {{"TotalCost", 30.0}}), nullptr, 26, "$0.00"},
        CellCase{"BreakevenZeroQty", {{"Opening_Qty", 0.0}}, nullptr, 26, "$0.00"},
        CellCase{"BreakevenOptionZeroMultiplier", With(kOption, {{"SharesinOption", 0.0}}), nullptr, 26, "$0.00"},
        // A CFD's cost was made with its contract size although its instrument has no multiplier flag.
        CellCase{"BreakevenCfdContractSize", kCfd, nullptr, 26, "$39.64"},
        // EURUSD, 5,000 at 1.0523 with 13.15 of fees, prices at 4 places: 1.0523 + 2 x 13.15 / 5,000 =
        // 1.05756, at 4 places 1.0576; its target and stop with the same places.
        CellCase{"BreakevenCurrencyPair", kCurrencyPair, [](TradeSettings &s) { s.decimals = 4; }, 26, "$1.0576"},
        CellCase{"TargetCurrencyPair", With(kCurrencyPair, {{"Target", 1.06125}}),
                 [](TradeSettings &s) { s.decimals = 4; }, 10, "$1.0613"},
        CellCase{"StopCurrencyPair", With(kCurrencyPair, {{"intStopLoss", 1.04875}}),
                 [](TradeSettings &s) { s.decimals = 4; }, 11, "$1.0488"},
        // The units of a fund with the places they have.
        CellCase{"FundUnits", {{"Opening_Qty", 35.125}}, nullptr, 8, "35.125"},
        CellCase{"WholeUnits", {{"Opening_Qty", 2000.0}}, nullptr, 8, "2,000"},
        CellCase{"StatusCfdContractSize", With(kCfd, {{"tempPrice", 39.7}}),
                 [](TradeSettings &s) { s.includeFees = true; }, 24, "ITM"},
        CellCase{"ShortValueNegative", With(kShort, {{"tempValue", 1050.0}}), nullptr, 25, "-$1,050.00"},
        CellCase{"ExpiresToday", {{"ExpireDate", zv::Date::FromYMD(2024, 6, 14)}}, nullptr, 27, "Today"},
        CellCase{"ExpiredYesterday", {{"ExpireDate", zv::Date::FromYMD(2024, 6, 13)}}, nullptr, 27, "Expired"},
        CellCase{"ExpiresIn30", {{"ExpireDate", zv::Date::FromYMD(2024, 7, 14)}}, nullptr, 27, "30"},
        CellCase{"NoExpiry", {}, nullptr, 27, "-"},
        CellCase{"ClosedNoExpiryCount", With(kClosed, {{"ExpireDate", zv::Date::FromYMD(2024, 7, 14)}}), nullptr, 27,
                 "-"},
        CellCase{"OpenedToday", {{"tblBuy.BuyDate", zv::Date::FromYMD(2024, 6, 14)}}, nullptr, 28, "0"},
        CellCase{"HeldAMonth",
                 With(kClosed, {{"tblBuy.BuyDate", zv::Date::FromYMD(2024, 3, 1)},
                                {"SoldDate", zv::Date::FromYMD(2024, 3, 31)}}),
                 nullptr, 28, "30"},
        CellCase{"ClosedWithoutSoldDate", kClosed, nullptr, 28, ""}, CellCase{"NoLeverage", {}, nullptr, 35, "-"},
        CellCase{"Leverage", {{"LVG", 50.0}}, nullptr, 35, "50.00%"},
        CellCase{"MarginFromLeverage", {{"LVG", 50.0}, {"tempValue", 10000.0}}, nullptr, 36, "$5,000.00"},
        CellCase{"MarginStored", {{"LVG", 50.0}, {"tempValue", 10000.0}, {"Margin", 1234.0}}, nullptr, 36, "$1,234.00"},
        CellCase{"NoAccount", {{"Accountname", zv::Variant::Null()}}, nullptr, 37, "0"},
        CellCase{"TradeNumber", {}, nullptr, 39, "7"},
        CellCase{"StampDuty", {{"StampDutyIn", 10.0}, {"StampDutyOut", 5.0}}, nullptr, 40, "$15.00"},
        CellCase{"RiskLong", {{"intStopLoss", 1.8}}, nullptr, 41, "$100.00"},
        CellCase{"RiskShort", With(kShort, {{"intStopLoss", 2.2}}), nullptr, 41, "$100.00"},
        CellCase{"RiskOption", With(kOption, {{"intStopLoss", 0.5}}), nullptr, 41, "$250.00"},
        CellCase{"RiskWithoutStop", {}, nullptr, 41, "-"},
        CellCase{"RiskClosed", With(kClosed, {{"intStopLoss", 1.8}}), nullptr, 41, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Several cases settle which flag wins: Put over Call, and Expired over Exercised. A description
// uses the option code in place of the share code and adds strike and leverage only when there are
// any. The strategy view shows opening prices as cash, negative for a long and positive for a
// short. It does the same to the current price of a long option, told by Instrument_ID 1, but
// leaves a share's price unsigned; the ordinary view leaves both unsigned.
INSTANTIATE_TEST_SUITE_P(
    Identity, TradeCell,
    ::testing::Values(
        CellCase{"Description", {}, nullptr, 2, "BHP BHP Group Share Long"},
        CellCase{"DescriptionOption",
                 {{"OptionCode", "BHPXY1"}, {"Instrument", "Option"}, {"Strike", 45.5}, {"LVG", 12.5}, {"Long", false}},
                 nullptr,
                 2,
                 "BHPXY1 BHP Group Option Short $45.50 LVG 12.50%"},
        CellCase{"OpenDate", {}, nullptr, 3, "01/06/2024"}, CellCase{"NoStrike", {}, nullptr, 4, "-"},
        CellCase{"NoExpiryDate", {}, nullptr, 5, "-"},
        CellCase{"LongPutWinsOverCall", {{"Put", true}, {"Call", true}}, nullptr, 6, "Long Put"},
        CellCase{"LongCall", {{"Call", true}}, nullptr, 6, "Long Call"},
        CellCase{"Short", {{"Long", false}}, nullptr, 6, "Short"},
        CellCase{"ShortCall", {{"Long", false}, {"Call", true}}, nullptr, 6, "Short Call"},
        CellCase{"Quantity", {{"Opening_Qty", 12500.0}}, nullptr, 8, "12,500"},
        CellCase{"NoMultiplier", {}, nullptr, 9, "-"},
        CellCase{"Multiplier", {{"SharesinOption", 100.0}}, nullptr, 9, "100.00"},
        CellCase{"Expired", With(kClosed, {{"Expired", true}, {"Exercised", true}}), nullptr, 19, "Expired"},
        CellCase{"Exercised", With(kClosed, {{"Exercised", true}}), nullptr, 19, "Exercised"},
        CellCase{"StrategyKey", {{"Write_ID", 3}}, [](TradeSettings &s) { s.strategies = true; }, 0, "3"},
        CellCase{
            "StrategyLongPaid", {{"Opening_Price", 1.2}}, [](TradeSettings &s) { s.strategies = true; }, 7, "-$1.20"},
        CellCase{"StrategyShortReceived", With(kShort, {{"Opening_Price", 1.2}}),
                 [](TradeSettings &s) { s.strategies = true; }, 7, "$1.20"},
        CellCase{"StrategyLongOptionPrice",
                 {{"Instrument_ID", 1}, {"tempPrice", 0.5}},
                 [](TradeSettings &s) { s.strategies = true; },
                 16,
                 "-$0.50"},
        CellCase{
            "StrategyLongSharePrice", {{"tempPrice", 0.5}}, [](TradeSettings &s) { s.strategies = true; }, 16, "$0.50"},
        CellCase{"TradeViewOptionPrice", {{"Instrument_ID", 1}, {"tempPrice", 0.5}}, nullptr, 16, "$0.50"},
        // An open lot without a price is told apart; a closed lot's price column is as it was.
        CellCase{"OpenUnpriced", {{"tempPrice", 0.0}}, nullptr, 16, "-"},
        CellCase{"OpenPriceNull", {{"tempPrice", zv::Variant::Null()}}, nullptr, 16, "-"},
        CellCase{"ClosedUnpriced", With(kClosed, {{"tempPrice", 0.0}}), nullptr, 16, "$0.00"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- highlights and pictures

struct HighlightCase {
    const char *name;
    MapRecord changes;
    std::function<void(TradeSettings &)> settings;
    TradeRow::Highlight highlight;
    // Independent of the highlight: a row can be marked as trailing while neither target nor stop
    // is hit.
    bool trailing;
};

class TradeHighlight : public Regional, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(TradeHighlight, RowColours)
{
    const HighlightCase &c = GetParam();
    MapRecord rec = LongShareLot();
    rec.Merge(c.changes);
    TradeSettings s = PlainSettings();
    // Set before the case's own step, which can add to it or replace it. Long lots without a
    // stored target therefore have one at 2.20.
    s.targetProfit = 10;
    // Two arbitrary values that differ from each other, so a mix-up of target and stop colour
    // fails the test.
    s.targetColour = 111;
    s.stopColour = 222;
    if (c.settings)
        c.settings(s);
    const TradeRow row = Calc(rec, s);
    EXPECT_EQ(row.highlight, c.highlight);
    // The colour follows from the highlight, so the cases need not state it; a row without a
    // highlight must carry no colour.
    EXPECT_EQ(row.highlightColour, c.highlight == TradeRow::TargetHit ? 111
                                   : c.highlight == TradeRow::StopHit ? 222
                                                                      : results::colour::None);
    EXPECT_EQ(row.trailing, c.trailing);
}

// Reaching the level exactly counts, as 2.20 against a target of 2.20 does. When both are hit the
// stop wins: 2.00 is above the target of 1.00 and below the stop of 2.50. A short without a stop
// needs its own rule, because any price is above a stop of zero and the row would always light up.
// The trailing case stores a target of 4.00, as the default 2.20 would already be hit at 3.00; its
// stop trails at 2.85, still under the price.
INSTANTIATE_TEST_SUITE_P(
    Cases, TradeHighlight,
    ::testing::Values(
        HighlightCase{"AtTarget", {{"tempPrice", 2.2}}, nullptr, TradeRow::TargetHit, false},
        HighlightCase{"NoPriceNever", {{"tempPrice", 0.0}}, nullptr, TradeRow::NoHighlight, false},
        HighlightCase{"ClosedNever", With(kClosed, {{"tempPrice", 2.5}}), nullptr, TradeRow::NoHighlight, false},
        HighlightCase{"TargetsOff",
                      {{"tempPrice", 2.5}},
                      [](TradeSettings &s) { s.targets = false; },
                      TradeRow::NoHighlight,
                      false},
        HighlightCase{"ShortAtTarget", With(kShort, {{"tempPrice", 1.8}}), [](TradeSettings &s) { s.shortTarget = 10; },
                      TradeRow::TargetHit, false},
        HighlightCase{
            "AtStop", {{"tempPrice", 1.7}}, [](TradeSettings &s) { s.maxLoss = 10; }, TradeRow::StopHit, false},
        HighlightCase{"StopsOff",
                      {{"tempPrice", 1.7}},
                      [](TradeSettings &s) {
                          s.maxLoss = 10;
                          // With the maximum loss still set, a price of 1.70 is past the 1.80
                          // stop, so only this switch can keep the row plain.
                          s.stops = false;
                      },
                      TradeRow::NoHighlight,
                      false},
        HighlightCase{"StopWinsOverTarget",
                      {{"Target", 1.0}, {"intStopLoss", 2.5}, {"tempPrice", 2.0}},
                      nullptr,
                      TradeRow::StopHit,
                      false},
        HighlightCase{"ShortWithoutStopNever", With(kShort, {{"tempPrice", 2.5}}), nullptr, TradeRow::NoHighlight,
                      false},
        HighlightCase{"ShortAtStop", With(kShort, {{"tempPrice", 2.3}}), [](TradeSettings &s) { s.maxLoss = 10; },
                      TradeRow::StopHit, false},
        HighlightCase{"TrailingYellow",
                      {{"tempPrice", 3.0}, {"Target", 4.0}},
                      [](TradeSettings &s) { s.trailingStop = 5; },
                      TradeRow::NoHighlight,
                      true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Regional, StatusColoursAndNoteMarkers)
{
    TradeSettings s = PlainSettings();
    // One price at, one above and one below the opening price of 2.00. Only the "ATM" state sets a
    // text colour as well as a background.
    struct {
        double price;
        long back, fore;
    } table[] = {{2.0, results::colour::Blue, results::colour::White},
                 {2.1, results::colour::Green, results::colour::None},
                 {1.9, results::colour::Red, results::colour::None}};
    for (const auto &c : table) {
        const TradeRow row = Calc(With(LongShareLot(), {{"tempPrice", c.price}}), s);
        // The price is streamed into the failure message because the loop otherwise would not tell
        // which entry failed.
        EXPECT_EQ(row.statusBack, c.back) << c.price;
        EXPECT_EQ(row.statusFore, c.fore) << c.price;
    }
    EXPECT_TRUE(Calc(With(LongShareLot(), {{"MultiplePriceOpen", 2}}), s).openNote);
    EXPECT_FALSE(Calc(LongShareLot(), s).openNote);
    EXPECT_TRUE(Calc(With(LongShareLot(), {{"MultiplePriceClose", 2}}), s).closeNote);
    // An expired or exercised lot gets no closing marker even when it has several closing prices.
    EXPECT_FALSE(Calc(With(LongShareLot(), {{"MultiplePriceClose", 2}, {"Expired", true}}), s).closeNote);
    EXPECT_FALSE(Calc(With(LongShareLot(), {{"MultiplePriceClose", 2}, {"Exercised", true}}), s).closeNote);
}

// A lot whose every number is missing shows zeros and dashes, and a query row is read by its names.
TEST_F(Regional, DamagedLotShowsZeros)
{
    // Only the two flags are given, so the remaining columns must cope with absent fields. Amounts
    // and units fall back to zero, while the opening date and the trade number stay empty.
    const TradeRow row = Calc(MapRecord{{"tblBuy.TradeOpen", true}, {"Long", true}}, PlainSettings());
    EXPECT_EQ(row.text[8], "0");
    EXPECT_EQ(row.text[10], "$0.00");
    EXPECT_EQ(row.text[11], "$0.00");
    EXPECT_EQ(row.text[26], "$0.00");
    EXPECT_EQ(row.text[22], "$0.00");
    EXPECT_EQ(row.text[3], "");
    EXPECT_EQ(row.text[39], "");
}

// ---- settings and a real query

class TradeQuery : public zvtest::PortfolioTest {};

// A bad stored value falls back for that setting alone: "red" gives 255 and "maybe" leaves stops
// on, while the readable "123" and "False" beside them are still taken.
TEST_F(TradeQuery, SettingsThatAreNotNumbersTakeTheirDefaults)
{
    AppRegistry->SaveSetting("Settings", "HighLightColour", "red");
    AppRegistry->SaveSetting("Settings", "ProfitColour", "123");
    AppRegistry->SaveSetting("Settings", "Stops", "maybe");
    AppRegistry->SaveSetting("Settings", "ProfitTargets", "False");
    // The argument comes back as the strategies flag; the other values are read from the stored
    // settings, so they must be saved first.
    const TradeSettings s = TradeSettings::FromProgram(true);
    EXPECT_EQ(s.stopColour, 255);
    EXPECT_EQ(s.targetColour, 123);
    EXPECT_TRUE(s.stops);
    EXPECT_FALSE(s.targets);
    EXPECT_TRUE(s.strategies);
    EXPECT_EQ(s.today, QDate(2024, 6, 14));
}

TEST_F(TradeQuery, RowsOfTheAllQueryReadTheirQualifiedColumns)
{
    // The exchange goes in first because the code row refers to its id 90.
    exec("INSERT INTO tblExchanges (Exchange_ID, ExchangeCode, ExchangeDelay) VALUES (90, 'TSX', 0)");
    exec("INSERT INTO tblCodes (Code, Company, exchange_ID, Active) VALUES ('ZZX', 'Zed Mining', 90, True)");
    // The id is assigned on insert, so it is read back for use in the tblBuy rows.
    const auto codeId = scalar("SELECT Code_ID FROM tblCodes WHERE Code = 'ZZX'");
    exec("INSERT INTO tblInstruments (Instrument, Multipler, Active) VALUES ('Share', False, True)");
    const auto instrumentId = scalar("SELECT Instrument_ID FROM tblInstruments WHERE Instrument = 'Share'");
    // The same figures as the standard lot (500 at 2.00, fees 18 + 2), so the target must again
    // come to $2.2880, this time from database columns.
    exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, BuyDate, TradeOpen, Long, Short, Opening_Price, Opening_Qty, "
         "TotalCost, BrokerageIn, OCHFees) VALUES (?, ?, ?, True, True, False, 2, 500, 1000, 18, 2)",
         {codeId, instrumentId, zv::Date::FromYMD(2024, 6, 1)});
    // A damaged lot: no price, quantity or cost.
    exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, BuyDate, TradeOpen, Long, Short) VALUES (?, ?, ?, True, False, "
         "True)",
         {codeId, instrumentId, zv::Date::FromYMD(2024, 6, 2)});
    zv::db::Recordset rs;
    // tblBuy.* already holds TradeOpen and BuyDate; naming them once more repeats the columns, and
    // the row must still find them by their qualified names. The outer joins keep these lots,
    // which have no account or system. The order by Buy_ID decides which lot the checks below meet
    // first.
    rs.Open("SELECT tblCodes.Code, tblCodes.Company, tblExchanges.ExchangeCode, tblBuy.*, tblBuy.TradeOpen, "
            "tblInstruments.Instrument, tblInstruments.Multipler, tblSystem.SystemName, tblAccount.Accountname, "
            "tblBuy.BuyDate FROM ((((tblCodes INNER JOIN tblExchanges ON tblCodes.exchange_ID = "
            "tblExchanges.Exchange_ID) INNER JOIN tblBuy ON tblCodes.Code_ID = tblBuy.Code_ID) INNER JOIN "
            "tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID) LEFT JOIN tblAccount ON "
            "tblBuy.Account_ID = tblAccount.Account_ID) LEFT JOIN tblSystem ON tblBuy.System_ID = tblSystem.System_ID "
            "ORDER BY tblBuy.Buy_ID",
            db(), {});
    TradeSettings s = PlainSettings();
    s.includeFeesInPL = true;
    s.targetProfit = 10;
    s.decimals = 4;
    // Built once and used for both rows: it reads whatever row the recordset stands on, so the
    // recordset must outlive it and must not be at its end when a row is calculated.
    const results::RecordsetRecord rec(rs);
    TradeRow row;
    ASSERT_FALSE(rs.Eof());
    results::CalculateTradeRow(rec, s, row);
    EXPECT_EQ(row.text[1], "ZZX");
    EXPECT_EQ(row.text[3], "01/06/2024");
    EXPECT_EQ(row.text[10], "$2.2880");
    // From 1 June to 14 June 2024, the first day not counted.
    EXPECT_EQ(row.text[28], "13");
    EXPECT_EQ(row.text[31], "TSX");
    // The outer join gives a null account name for this lot, which is shown as "0".
    EXPECT_EQ(row.text[37], "0");
    rs.MoveNext();
    ASSERT_FALSE(rs.Eof());
    // Writes into the same row object again, so the checks below also show that the first lot's
    // values do not linger, such as its target of $2.2880.
    results::CalculateTradeRow(rec, s, row);
    EXPECT_EQ(row.text[6], "Short");
    EXPECT_EQ(row.text[8], "0");
    EXPECT_EQ(row.text[10], "$0.0000");
    EXPECT_EQ(row.text[26], "$0.0000"); // a price per unit, as the target beside it
}

} // namespace
