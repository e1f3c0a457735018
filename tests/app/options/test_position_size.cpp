/*
 * Checks the position-size arithmetic, from a set of box values to the text and unit count that
 * come out, without opening a window. Most tests build a SizeInputs through Inputs, pass it to
 * CalculateSize and compare the refusal flag, the optional text and the units. Together they cover
 * a worked result, a request for data, no text at all and a leverage refusal. The closing tests
 * cover the reading of box text and the boxes a model enables.
 */
#include "options/PositionSize.h"

#include "runtime/Error.h"
#include "runtime/Regional.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using options::CalculateSize;
using options::SizeInputs;
using options::SizeOutcome;

namespace {

// Zero is a real choice that sizes from the typed quantity. The tests pass -1 for no choice at
// all, which works nothing out.
constexpr int kNoModel = 0, kFixedDollar = 1, kFixedDollarRisk = 2, kFixedPercentRisk = 3;

class PositionSize : public ::testing::Test {
protected:
    // The current regional settings outlive a test, so they are reset before and after it. The
    // expected texts need the dollar sign, comma grouping and decimal point of the defaults.
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    void TearDown() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
};

// Nearly all arguments are doubles, so two swapped ones would compile unnoticed. The complete flag
// keeps its default here, under which the models calculate.
SizeInputs Inputs(int model, double qty, double price, double stopLoss, double target, double leverage, double percent,
                  double capital, double dollarRisk, int decimals = 2)
{
    SizeInputs in;
    in.model = model;
    in.qty = qty;
    in.price = price;
    in.stopLoss = stopLoss;
    in.target = target;
    in.leverage = leverage;
    in.percent = percent;
    in.capital = capital;
    in.dollarRisk = dollarRisk;
    in.decimals = decimals;
    return in;
}

struct SizeCase {
    const char *name;
    SizeInputs in;
    const char *result; // lines joined by "\n" here; the result joins them by CR LF
    const char *units;
};

TEST_F(PositionSize, ModelsGiveTheirResultTextAndUnits)
{
    // Fixed percent risk puts 2% of 10,000 = 200 at risk, and 200 / (5 - 4.5) gives 400 units.
    // Fixed dollar buys 10,000 / 4 = 2,500 units, which leverage 50 doubles to 5,000. Fixed dollar
    // risk gives 100 / (10 - 9.5) = 200 units, and its target a ratio of 1.2 / 0.5 = 2.4. In the
    // halves case 12.50 at a distance of 1 is 12.5 units, rounded to 12: the risk stays 12.50 but
    // the potential loss is 12.00.
    const SizeCase cases[] = {
        {"fixed percent risk", Inputs(kFixedPercentRisk, 0, 5, 4.5, 0, 0, 2, 10000, 0),
         "400 units at $5.00\n"
         "Total position size = $2,000.00      Risk = $200.00\n"
         "Stop loss = $4.50     Potential Loss: $200.00",
         "400"},
        {"fixed percent risk, leverage 50", Inputs(kFixedPercentRisk, 0, 5, 4.5, 0, 50, 2, 10000, 0),
         "400 units at $5.00\n"
         "Total position size = $1,000.00      Risk = $200.00\n"
         "Stop loss = $4.50     Potential Loss: $200.00\n"
         "Leverage = 50%",
         "400"},
        {"fixed percent risk with a target: ratio at 2 places",
         Inputs(kFixedPercentRisk, 0, 5, 4.5, 5.35, 0, 2, 10000, 0, 4),
         "400 units at $5.0000\n"
         "Total position size = $2,000.0000      Risk = $200.0000\n"
         "Stop loss = $4.5000     Potential Loss: $200.00\n"
         "Risk Reward Ratio = 1 : 0.7     Potential Gain: $140.00",
         "400"},
        {"fixed percent risk: units halves to even", Inputs(kFixedPercentRisk, 0, 5, 4, 0, 0, 1.25, 1000, 0),
         "12 units at $5.00\n"
         "Total position size = $60.00      Risk = $12.50\n"
         "Stop loss = $4.00     Potential Loss: $12.00",
         "12"},
        {"fixed dollar", Inputs(kFixedDollar, 0, 4, 3.5, 0, 0, 0, 10000, 0),
         "2,500 units at $4.00\n"
         "Total position size = $10,000.00      Risk = $1,250.00\n"
         "Stop loss = $3.50     Potential Loss: $1,250.00",
         "2500"},
        {"fixed dollar, leverage 50", Inputs(kFixedDollar, 0, 4, 3.5, 0, 50, 0, 10000, 0),
         "5,000 units at $4.00\n"
         "Total position size = $10,000.00      Risk = $1,250.00\n"
         "Stop loss = $3.50     Potential Loss: $2,500.00\n"
         "Leverage = 50%",
         "5000"},
        {"fixed dollar risk with a target", Inputs(kFixedDollarRisk, 0, 10, 9.5, 11.2, 0, 0, 0, 100),
         "200 units at $10.00\n"
         "Total position size = $2,000.00      Risk = $100.00\n"
         "Stop loss = $9.50     Potential Loss: $100.00\n"
         "Risk Reward Ratio = 1 : 2.4     Potential Gain: $240.00",
         "200"},
        {"no model: stop loss and target 0 leave their lines out", Inputs(kNoModel, 100, 10, 0, 0, 0, 0, 0, 0),
         "100 units at $10.00\n"
         "Total position size = $1,000.00      Risk = $1,000.00",
         "100"},
        {"no model: ratio at the price places, leverage 100 accepted",
         Inputs(kNoModel, 10, 3, 2.7, 3.2, 100, 0, 0, 0, 4),
         "10 units at $3.0000\n"
         "Total position size = $30.00      Risk = $3.00\n"
         "Stop loss = $2.7000     Potential Loss: $3.00\n"
         "Leverage = 100%\n"
         "Risk Reward Ratio = 1 : 0.6667     Potential Gain: $2.00",
         "10"},
        {"no model: a target equal to the price leaves the ratio out", Inputs(kNoModel, 10, 3, 2, 3, 0, 0, 0, 0),
         "10 units at $3.00\n"
         "Total position size = $30.00      Risk = $10.00\n"
         "Stop loss = $2.00     Potential Loss: $10.00",
         "10"},
    };
    for (const SizeCase &c : cases) {
        const SizeOutcome out = CalculateSize(c.in);
        EXPECT_FALSE(out.leverageRefused) << c.name;
        ASSERT_TRUE(out.result.has_value()) << c.name;
        EXPECT_EQ(*out.result, QString::fromLatin1(c.result).replace("\n", "\r\n")) << c.name;
        EXPECT_EQ(out.units, c.units) << c.name;
    }
}

TEST_F(PositionSize, ARefusedModelAsksForTheDataAndKeepsTheQuantityAsUnits)
{
    // Each row takes away something its model divides by or sizes from. A stop loss at the price,
    // for example, leaves a loss of 0 per unit to divide the risk by.
    const struct {
        const char *name;
        SizeInputs in;
    } cases[] = {
        {"fixed dollar risk, stop loss at the price", Inputs(kFixedDollarRisk, 12.5, 10, 10, 0, 0, 0, 0, 100)},
        {"fixed dollar risk, no dollar risk", Inputs(kFixedDollarRisk, 12.5, 10, 9, 0, 0, 0, 0, 0)},
        {"fixed dollar, no capital", Inputs(kFixedDollar, 12.5, 10, 9, 0, 0, 0, 0, 0)},
        {"fixed dollar, negative capital", Inputs(kFixedDollar, 12.5, 10, 9, 0, 0, 0, -5, 0)},
        {"fixed dollar, no price", Inputs(kFixedDollar, 12.5, 0, 0, 0, 0, 0, 1000, 0)},
        {"fixed percent risk, no capital", Inputs(kFixedPercentRisk, 12.5, 10, 9, 0, 0, 2, 0, 0)},
        {"fixed percent risk, stop loss at the price", Inputs(kFixedPercentRisk, 12.5, 10, 10, 0, 0, 2, 1000, 0)},
    };
    for (const auto &c : cases) {
        const SizeOutcome out = CalculateSize(c.in);
        EXPECT_FALSE(out.leverageRefused) << c.name;
        EXPECT_EQ(out.result.value_or("(kept)"), "Please check all data is entered.") << c.name;
        EXPECT_EQ(out.units, "12") << c.name; // 12.5 halves to even
    }
}

// A box the model works from holding no number is no 0: the figures of a price of 0 (no model: 12 units
// at $0.00, worth $0.00 at a risk of 9 x 12.5 = $112.50) are not told.
TEST_F(PositionSize, ABoxHoldingNoNumberAsksForTheData)
{
    for (int model : {kNoModel, kFixedDollar, kFixedDollarRisk, kFixedPercentRisk}) {
        SizeInputs in = Inputs(model, 12.5, 0, 9, 0, 0, 2, 1000, 100);
        in.complete = false;
        const SizeOutcome out = CalculateSize(in);
        EXPECT_EQ(out.result.value_or("(kept)"), "Please check all data is entered.") << model;
        EXPECT_EQ(out.units, "12") << model;
    }
    // With no model chosen there is no data to ask for, so the cleared flag must not bring up the
    // request.
    SizeInputs none = Inputs(-1, 13.5, 0, 9, 12, 0, 0, 1000, 0);
    none.complete = false;
    EXPECT_FALSE(CalculateSize(none).result.has_value()) << "no model chosen works nothing out";
}

TEST_F(PositionSize, NoModelChosenKeepsTheResultAndTakesTheQuantity)
{
    const SizeOutcome out = CalculateSize(Inputs(-1, 13.5, 10, 9, 12, 0, 0, 1000, 0));
    EXPECT_FALSE(out.result.has_value());
    // 13.5 goes to 14 while 12.5 goes to 12 in the tests above: both to the even neighbour.
    EXPECT_EQ(out.units, "14");
}

TEST_F(PositionSize, LeverageAboveOneHundredIsRefusedBeforeAnyModel)
{
    for (int model : {-1, kNoModel, kFixedDollar, kFixedDollarRisk, kFixedPercentRisk}) {
        // At two places 100.01 is the first value above the limit; exactly 100 is accepted in the
        // first test. The other values would give a result in each real model, so its absence
        // comes from the leverage check.
        const SizeOutcome out = CalculateSize(Inputs(model, 10, 5, 4.5, 6, 100.01, 2, 10000, 100));
        EXPECT_TRUE(out.leverageRefused) << model;
        EXPECT_FALSE(out.result.has_value()) << model;
        EXPECT_EQ(out.units, "") << model;
    }
}

TEST_F(PositionSize, SumsBeyondADoubleAreAnOverflow)
{
    try {
        // The product of 1e600 is past the largest double, about 1.8e308, and has to surface as a
        // zv::Error, not as an infinite amount.
        CalculateSize(Inputs(kNoModel, 1e300, 1e300, 0, 0, 0, 0, 0, 0));
        FAIL() << "no error";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), zv::err::Overflow);
    }
}

TEST_F(PositionSize, BoxesReadTheirValueNotTheirLook)
{
    // Values are rounded to two places, so 5.126 reads as 5.13 and 100.004 as 100, which stays
    // within the leverage limit. Parentheses mean a negative. Text that is only partly a number,
    // such as 12abc, reads as 0 and not as 12.
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"", 0},      {"abc", 0},     {"5%", 5},      {"5.126", 5.13},    {"$1,250.00", 1250}, {"1,250", 1250},
        {"12abc", 0}, {" 7.5 ", 7.5}, {"-3.5", -3.5}, {"100.01", 100.01}, {"100.004", 100},    {"($2.50)", -2.5},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(options::ReadBox(c.text), c.value) << c.text;
}

TEST_F(PositionSize, EachModelEnablesItsBoxes)
{
    // A model opens just the boxes it sizes from, for example percent and capital for fixed
    // percent risk. With no model chosen all four stay open.
    const struct {
        int model;
        bool quantity, percent, capital, dollarRisk;
    } cases[] = {
        {-1, true, true, true, true},
        {kNoModel, true, false, false, false},
        {kFixedDollar, false, false, true, false},
        {kFixedDollarRisk, false, false, false, true},
        {kFixedPercentRisk, false, true, true, false},
    };
    for (const auto &c : cases) {
        const options::ModelBoxes on = options::EnabledBoxes(c.model);
        EXPECT_EQ(on.quantity, c.quantity) << c.model;
        EXPECT_EQ(on.percent, c.percent) << c.model;
        EXPECT_EQ(on.capital, c.capital) << c.model;
        EXPECT_EQ(on.dollarRisk, c.dollarRisk) << c.model;
    }
}

} // namespace
