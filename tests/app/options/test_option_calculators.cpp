// The option pricing and covered-call sums, headless: what reaches the pricing library and what the
// labels show.
#include "controls/optionpricing/OptionPricing.h"
#include "options/CoveredCall.h"
#include "options/OptionCalc.h"

#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using options::CoveredCallCheck;
using options::OptionInputs;
using options::PricingOutcome;
using zv::controls::OptionPricing;

namespace {

// One call of the library: its name and its input arguments in order.
struct Call {
    // Holds the Pricer method's own name, so a sequence of calls can be compared as a list of
    // strings.
    QString name;
    // Whole numbers and flags are widened to double so that one vector can hold a call's full
    // input list. Output references are left out.
    std::vector<double> args;
};

// Records every call and answers with the real library, or raises `failure` at the call named `failAt`.
class RecordingPricer final : public options::Pricer {
public:
    // Calls in the order they were made, including one that was then made to fail.
    // SetFirstProperty and Reset are not entered here, so an empty list means that no pricing was
    // asked for.
    std::vector<Call> calls;
    // Starts at 0 so that the 1 the tests expect proves SetFirstProperty was called.
    long firstProperty = 0;
    int resets = 0;
    // Left unset it matches no recorded name, and every call goes through to the real library.
    QString failAt;
    // The error number decides how CalcOptions treats the failure: the library's own numbers
    // become a LibraryFailed outcome, while another number such as Overflow is passed on to the
    // caller.
    long failure = OptionPricing::InvalidArgument;

    QStringList Names() const
    {
        QStringList names;
        for (const Call &c : calls)
            names << c.name;
        return names;
    }

    void SetFirstProperty(long value) override { firstProperty = value; }
    // Counted but not forwarded, so `lib` keeps its state. The tests only need to know whether the
    // calculation asked for a reset.
    void Reset() override { ++resets; }
    double CallValue(double S, double K, double r, double T, double v, double q) override
    {
        // Recording comes before the library call, here and in the other pricing methods. A call
        // chosen to fail is therefore still listed, but it throws before `lib` is reached and
        // before any output reference is written.
        Record("CallValue", {S, K, r, T, v, q});
        return lib.CallValue(S, K, r, T, v, q);
    }
    double PutValue(double S, double K, double r, double T, double v, double q) override
    {
        Record("PutValue", {S, K, r, T, v, q});
        return lib.PutValue(S, K, r, T, v, q);
    }
    void Delta(double S, double K, double r, double T, double v, double q, double &c, double &p) override
    {
        Record("Delta", {S, K, r, T, v, q});
        lib.Delta(S, K, r, T, v, q, c, p);
    }
    void Theta(double S, double K, double r, double T, double v, double q, double &c, double &p) override
    {
        Record("Theta", {S, K, r, T, v, q});
        lib.Theta(S, K, r, T, v, q, c, p);
    }
    void Gamma(double S, double K, double r, double T, double v, double q, double &g) override
    {
        Record("Gamma", {S, K, r, T, v, q});
        lib.Gamma(S, K, r, T, v, q, g);
    }
    void Vega(double S, double K, double r, double T, double v, double q, double &g) override
    {
        Record("Vega", {S, K, r, T, v, q});
        lib.Vega(S, K, r, T, v, q, g);
    }
    void Rho(double S, double K, double r, double T, double v, double q, double &c, double &p) override
    {
        Record("Rho", {S, K, r, T, v, q});
        lib.Rho(S, K, r, T, v, q, c, p);
    }
    void Binomial(double S, double K, double r, double T, double v, double q, int greeks, double reserved, int steps,
                  int style, double &cv, double &pv, double &cd, double &pd, double &ct, double &pt, double &g,
                  int withVega, double &vega, int withRho, double &cr, double &pr) override
    {
        // The positions matter, because the conversion test picks arguments by index: 0 to 5 are
        // S, K, r, T, v, q, then 6 greeks, 7 reserved, 8 steps, 9 style, 10 withVega, 11 withRho.
        // The casts are needed because a braced list does not accept an int variable as a double.
        Record("Binomial", {S, K, r, T, v, q, double(greeks), reserved, double(steps), double(style), double(withVega),
                            double(withRho)});
        lib.Binomial(S, K, r, T, v, q, greeks, reserved, steps, style, cv, pv, cd, pd, ct, pt, g, withVega, vega,
                     withRho, cr, pr);
    }
    double CallImpliedVolatility(double S, double K, double r, double T, double q, double price) override
    {
        // There is no volatility among the inputs, since that is what is solved for. So q sits at
        // index 4 here, not 5, and the market price comes last.
        Record("CallImpliedVolatility", {S, K, r, T, q, price});
        return lib.CallImpliedVolatility(S, K, r, T, q, price);
    }
    double PutImpliedVolatility(double S, double K, double r, double T, double q, double price) override
    {
        Record("PutImpliedVolatility", {S, K, r, T, q, price});
        return lib.PutImpliedVolatility(S, K, r, T, q, price);
    }
    double BinomialCallImpliedVolatility(double S, double K, double r, double T, double q, int flag, double reserved,
                                         int steps, int style, double price) override
    {
        // Same layout as the other implied volatility calls, with the tree's flag, reserved value,
        // steps and style placed between q and the price.
        Record("BinomialCallImpliedVolatility",
               {S, K, r, T, q, double(flag), reserved, double(steps), double(style), price});
        return lib.BinomialCallImpliedVolatility(S, K, r, T, q, flag, reserved, steps, style, price);
    }
    double BinomialPutImpliedVolatility(double S, double K, double r, double T, double q, int flag, double reserved,
                                        int steps, int style, double price) override
    {
        Record("BinomialPutImpliedVolatility",
               {S, K, r, T, q, double(flag), reserved, double(steps), double(style), price});
        return lib.BinomialPutImpliedVolatility(S, K, r, T, q, flag, reserved, steps, style, price);
    }

private:
    // Takes the arguments by value and moves them into the list, as the callers pass temporaries.
    void Record(const char *name, std::vector<double> args)
    {
        calls.push_back({QString::fromLatin1(name), std::move(args)});
        // The comparison is by name alone, so a method called twice would fail at its first call.
        if (failAt == calls.back().name)
            throw zv::Error(failure, QStringLiteral("refused"));
    }
    // The real pricing library, so the figures in the results are true ones and a failure can also
    // come from its own checks, not just from `failAt`.
    OptionPricing lib;
};

// At the money, a year out, 5 % and 20 %: every figure is well away from 0.
OptionInputs Priced()
{
    // The fields are texts, as typed into the boxes: "5" becomes a rate of 0.05, "365" a time of 1
    // year and "20" a volatility of 0.2. The method is left at its default, which prices by
    // Black-Scholes, and the two market prices are not set, so a test that wants implied
    // volatilities has to fill them in.
    OptionInputs in;
    in.stockPrice = "100";
    in.exercisePrice = "100";
    in.interestRate = "5";
    in.days = "365";
    in.volatility = "20";
    in.dividend = "0";
    in.steps = "50";
    return in;
}

// Ten values and Greeks at four places, then the call's and the put's implied volatility at two.
// The texts are compared exactly, so the number of places is tested along with the zeros.
const QStringList kZeros = {"0.0000", "0.0000", "0.0000", "0.0000", "0.0000", "0.0000",
                            "0.0000", "0.0000", "0.0000", "0.0000", "0.00",   "0.00"};

// Goes through OptionLabelTexts so that tests compare what the labels show. The indexes used below
// are 0 for the call value, 2 and 3 for the call and put delta, 8 for gamma, 10 and 11 for the
// implied volatilities.
QStringList Texts(const options::OptionResult &result)
{
    QStringList out;
    for (const QString &t : options::OptionLabelTexts(result.figures))
        out << t;
    return out;
}

class OptionCalc : public ::testing::Test {
protected:
    // Number and currency formats come from a shared current setting. Putting the defaults back
    // before each test keeps the expected texts independent of the machine and of earlier tests.
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    // GoogleTest builds a new fixture for each test, so the list of calls starts empty. Tests that
    // loop over a table make their own pricer per row for the same reason.
    RecordingPricer pricer;
};

} // namespace

// Any input that leaves nothing to price shows zeros and asks the library nothing; a tree of no steps
// is one of them.
TEST_F(OptionCalc, MissingInputsGiveZerosWithoutAskingTheLibrary)
{
    const struct {
        const char *name;
        // Edits a complete set of inputs, so a row spoils just the box it names and a failure
        // points to that box.
        std::function<void(OptionInputs &)> change;
    } cases[] = {
        {"rate 0", [](OptionInputs &in) { in.interestRate = "0"; }},
        {"0 days", [](OptionInputs &in) { in.days = "0"; }},
        {"volatility 0", [](OptionInputs &in) { in.volatility = "0"; }},
        {"letters for the price", [](OptionInputs &in) { in.stockPrice = "abc"; }},
        {"empty exercise price", [](OptionInputs &in) { in.exercisePrice = ""; }},
        {"negative rate", [](OptionInputs &in) { in.interestRate = "-1"; }},
        {"binomial, empty steps",
         [](OptionInputs &in) {
             // The rows about steps switch to the tree, because the Black-Scholes calls take no
             // number of steps.
             in.method = options::method::Binomial;
             in.steps = "";
         }},
        {"binomial, 0 steps",
         [](OptionInputs &in) {
             in.method = options::method::Binomial;
             in.steps = "0";
         }},
        {"binomial, steps rounding to 0",
         [](OptionInputs &in) {
             in.method = options::method::Binomial;
             // At two places this reads as 0.40, which is not zero. It becomes 0 only when rounded
             // to a whole number of steps, so the check for a missing input has to look at the
             // rounded value.
             in.steps = "0.4";
         }},
    };
    for (const auto &c : cases) {
        RecordingPricer p;
        OptionInputs in = Priced();
        // With both market prices filled in, the implied volatility calls would be due as well, so
        // the empty call list shows that these are skipped too.
        in.callPrice = "10";
        in.putPrice = "5";
        c.change(in);
        const auto result = options::CalcOptions(p, in);
        EXPECT_EQ(result.outcome, PricingOutcome::MissingInput) << c.name;
        EXPECT_TRUE(p.calls.empty()) << c.name;
        // The property is set even when nothing is priced, which means it has to happen before the
        // inputs are judged.
        EXPECT_EQ(p.firstProperty, 1) << c.name;
        EXPECT_EQ(Texts(result), kZeros) << c.name;
    }
}

// Each box is read at 2 places with "%" dropped, then converted: rate and volatility to fractions,
// days to years, the dividend handed on as typed, the steps rounded halves to even.
TEST_F(OptionCalc, InputsReachTheLibraryReadAndConverted)
{
    // The two steps rows belong together. Rounding halves up would turn 50.5 into 51, and cutting
    // off the fraction would turn 51.5 into 51; only rounding halves to even gives both 50 and 52.
    const struct {
        const char *name;
        std::function<void(OptionInputs &)> change;
        int arg; // index in the Binomial call's arguments
        double expected;
    } cases[] = {
        {"5% is 5", [](OptionInputs &in) { in.interestRate = "5%"; }, 2, 0.05},
        {"5.126 is 5.13", [](OptionInputs &in) { in.interestRate = "5.126"; }, 2, 0.0513},
        {"30 days in years", [](OptionInputs &in) { in.days = "30"; }, 3, 30.0 / 365},
        {"fractional days", [](OptionInputs &in) { in.days = "10.5"; }, 3, 10.5 / 365},
        {"volatility 25", [](OptionInputs &in) { in.volatility = "25"; }, 4, 0.25},
        {"dividend 3 stays 3", [](OptionInputs &in) { in.dividend = "3"; }, 5, 3},
        {"a box's currency and grouping", [](OptionInputs &in) { in.stockPrice = "$1,250.00"; }, 0, 1250},
        {"exercise price 99.999", [](OptionInputs &in) { in.exercisePrice = "99.999"; }, 1, 100},
        {"steps 50.5 to even", [](OptionInputs &in) { in.steps = "50.5"; }, 8, 50},
        {"steps 51.5 to even", [](OptionInputs &in) { in.steps = "51.5"; }, 8, 52},
        {"European", [](OptionInputs &in) { in.style = 1; }, 9, 1},
    };
    for (const auto &c : cases) {
        RecordingPricer p;
        OptionInputs in = Priced();
        // The tree's call carries all the inputs at once, steps and style included, so one
        // recorded call serves every row.
        in.method = options::method::Binomial;
        c.change(in);
        options::CalcOptions(p, in);
        // An assertion that ends the test, because the lines below index into the list and would
        // read past its end if it were empty.
        ASSERT_FALSE(p.calls.empty()) << c.name;
        // The index in `arg` is valid for the layout of this one call.
        ASSERT_EQ(p.calls[0].name, "Binomial") << c.name;
        // The tolerance allows for the last bits of divisions such as 30 / 365, which depend on
        // the order of the arithmetic.
        EXPECT_NEAR(p.calls[0].args[c.arg], c.expected, 1e-12) << c.name;
    }
}

// The whole list of names is compared, so a missing, extra or reordered call fails the test.
TEST_F(OptionCalc, BlackScholesAsksValuesThenGreeksThenImpliedVolatilities)
{
    OptionInputs in = Priced();
    // A dividend other than 0 can be recognised among the arguments, and shows that it arrives as
    // 3 and not as 0.03.
    in.dividend = "3";
    in.callPrice = "10";
    in.putPrice = "6";
    const auto result = options::CalcOptions(pricer, in);
    EXPECT_EQ(result.outcome, PricingOutcome::Priced);
    EXPECT_EQ(pricer.firstProperty, 1);
    EXPECT_EQ(pricer.Names(), QStringList({"CallValue", "PutValue", "Delta", "Theta", "Gamma", "Vega", "Rho",
                                           "CallImpliedVolatility", "PutImpliedVolatility"}));
    // S, K, r, T, v, q after conversion. These are compared exactly, so the conversion has to give
    // the very doubles that the literals stand for.
    const std::vector<double> six = {100, 100, 0.05, 1, 0.2, 3};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(pricer.calls[i].args, six) << pricer.calls[i].name.toStdString();
    // Volatility drops out, the dividend moves up and the market price typed for the call is added
    // at the end.
    EXPECT_EQ(pricer.calls[7].args, (std::vector<double>{100, 100, 0.05, 1, 3, 10}));
    EXPECT_EQ(pricer.calls[8].args, (std::vector<double>{100, 100, 0.05, 1, 3, 6}));

    // A separate instance works out the expected figures without adding to the recorded calls.
    const OptionPricing lib;
    double cd = 0, pd = 0, g = 0;
    lib.Delta(100, 100, 0.05, 1, 0.2, 3, cd, pd);
    lib.Gamma(100, 100, 0.05, 1, 0.2, 3, g);
    const QStringList texts = Texts(result);
    // Expected texts come from the same library and formatter, so these lines do not test the
    // pricing formulas. They test that each figure lands in the right label with the right number
    // of places.
    EXPECT_EQ(texts[0], zv::FormatNumber(zv::Variant(lib.CallValue(100, 100, 0.05, 1, 0.2, 3)), 4));
    EXPECT_EQ(texts[2], zv::FormatNumber(zv::Variant(cd), 4));
    EXPECT_EQ(texts[3], zv::FormatNumber(zv::Variant(pd), 4));
    EXPECT_EQ(texts[8], zv::FormatNumber(zv::Variant(g), 4));
    // In percent as the library gives it, two places.
    EXPECT_EQ(texts[10], zv::FormatNumber(zv::Variant(lib.CallImpliedVolatility(100, 100, 0.05, 1, 3, 10)), 2));
    // The comparison above would hold at whatever scale the library answered. The first digit pins
    // it to a percentage.
    EXPECT_TRUE(texts[10].startsWith("2")) << texts[10].toStdString(); // about 23 %, not 0.23
}

// One Binomial call brings back both values and all the Greeks through its output references,
// where Black-Scholes needs seven calls. Only the implied volatilities take further calls.
TEST_F(OptionCalc, BinomialIsOneTreeThenItsImpliedVolatilities)
{
    OptionInputs in = Priced();
    in.method = options::method::Binomial;
    in.style = 1;
    in.steps = "100";
    in.callPrice = "10";
    in.putPrice = "6";
    const auto result = options::CalcOptions(pricer, in);
    EXPECT_EQ(result.outcome, PricingOutcome::Priced);
    EXPECT_EQ(pricer.Names(),
              QStringList({"Binomial", "BinomialCallImpliedVolatility", "BinomialPutImpliedVolatility"}));
    // After the six inputs come greeks 1, reserved 0, 100 steps, style 1, and 1 for both vega and
    // rho, so the optional Greeks are asked for too.
    EXPECT_EQ(pricer.calls[0].args, (std::vector<double>{100, 100, 0.05, 1, 0.2, 0, 1, 0.0, 100, 1, 1, 1}));
    EXPECT_EQ(pricer.calls[1].args, (std::vector<double>{100, 100, 0.05, 1, 0, 1, 0.0, 100, 1, 10}));
    EXPECT_EQ(pricer.calls[2].args, (std::vector<double>{100, 100, 0.05, 1, 0, 1, 0.0, 100, 1, 6}));
    // Indexes 10 and 11 are left out because the implied volatilities have two places and would
    // differ from this text even at zero.
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(Texts(result)[i], "0.0000") << i;
}

// Only a market price above 0 is solved for: a put price alone fills the put's label.
TEST_F(OptionCalc, APutPriceAloneFillsOnlyThePutsImpliedVolatility)
{
    OptionInputs in = Priced();
    in.putPrice = "5.57"; // the put's value at 20 % is 5.5735
    const auto result = options::CalcOptions(pricer, in);
    // The call's market price was left unset, so its label must show zero without a search having
    // been tried.
    EXPECT_FALSE(pricer.Names().contains("CallImpliedVolatility"));
    EXPECT_EQ(Texts(result)[10], "0.00");
    // Near 20 % this put gains about 0.375 for each point of volatility. The typed price is about
    // 0.0035 below its value, which puts the answer roughly 0.009 points under 20, shown as 19.99.
    EXPECT_EQ(Texts(result)[11], "19.99");
}

// A refusal or a failed search anywhere in the press is no result: all zeros, the library reset.
TEST_F(OptionCalc, ALibraryFailureGivesZerosAndResets)
{
    // The rows fail the first call, one in the middle and the last one. In the later two, figures
    // have already been obtained and must still be thrown away.
    const struct {
        const char *failAt;
        long number;
    } cases[] = {
        {"CallValue", OptionPricing::InvalidArgument},
        {"Rho", OptionPricing::Failure},
        {"PutImpliedVolatility", OptionPricing::Failure},
    };
    for (const auto &c : cases) {
        RecordingPricer p;
        p.failAt = c.failAt;
        p.failure = c.number;
        OptionInputs in = Priced();
        // Both prices are needed for the calculation to get as far as PutImpliedVolatility, the
        // last of the nine calls.
        in.callPrice = "10";
        in.putPrice = "6";
        const auto result = options::CalcOptions(p, in);
        EXPECT_EQ(result.outcome, PricingOutcome::LibraryFailed) << c.failAt;
        EXPECT_EQ(p.resets, 1) << c.failAt;
        EXPECT_EQ(Texts(result), kZeros) << c.failAt;
    }

    // The real library: a tree whose up probability leaves 0 to 1 at a high rate and a low volatility.
    OptionInputs in = Priced();
    in.method = options::method::Binomial;
    in.interestRate = "50";
    in.volatility = "1";
    // One step spans the whole year, so growth at 50 % lies far beyond a price move of about 1 %,
    // and no probability between 0 and 1 can average to it. `failAt` is not set on this pricer, so
    // the error comes from the library itself.
    in.steps = "1";
    const auto result = options::CalcOptions(pricer, in);
    EXPECT_EQ(result.outcome, PricingOutcome::LibraryFailed);
    EXPECT_EQ(Texts(result), kZeros);
}

// Errors that are not the library's reach the caller, which logs them and leaves its labels alone.
TEST_F(OptionCalc, OtherErrorsAreRaised)
{
    OptionInputs in = Priced();
    in.method = options::method::Binomial;
    // Steps must fit a signed 16-bit integer, whose largest value is 32,767.
    in.steps = "40000";
    try {
        options::CalcOptions(pricer, in);
        ADD_FAILURE() << "no error for steps beyond 16 bits";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), zv::err::Overflow);
    }
    // The overflow happens while the inputs are being read, before the library is asked anything.
    EXPECT_TRUE(pricer.calls.empty());

    // Here the error is thrown from inside a library call, yet it still has to get out: what
    // counts is its number, not the place it came from.
    RecordingPricer p;
    p.failAt = "Gamma";
    p.failure = zv::err::Overflow;
    EXPECT_THROW(options::CalcOptions(p, Priced()), zv::Error);
    // A reset belongs to the library's own failures, so an error passed on to the caller must not
    // cause one.
    EXPECT_EQ(p.resets, 0);
}

// ---- the covered call

namespace {

// Rows are filled by position, so the order of the members is part of every table below. The
// figures are texts as typed, and `shares` is the number per contract.
struct CoveredCallCase {
    const char *name;
    const char *strike, *shares, *optionPrice, *optionBrokerage, *stockPrice, *stockBrokerage, *contracts, *estimate;
    // Days from `kToday` to expiry; zero or a negative number gives an expiry that is refused.
    int days;
    // stock exercised, not exercised; incomes, yields and yearly figures exercised, sold, held; break-even,
    // % move, max gain, max risk, caption
    std::vector<QString> texts;
};

// A fixed date stands in for the clock, so day counts and captions do not change with the day the
// tests are run.
const zv::Date kToday = zv::Date::FromYMD(2024, 6, 14);

options::CoveredCallInputs Inputs(const CoveredCallCase &c)
{
    options::CoveredCallInputs in;
    in.strike = c.strike;
    in.shares = c.shares;
    in.optionPrice = c.optionPrice;
    in.optionBrokerage = c.optionBrokerage;
    in.stockPrice = c.stockPrice;
    in.stockBrokerage = c.stockBrokerage;
    in.contracts = c.contracts;
    in.estimate = c.estimate;
    in.today = kToday;
    // For example, 30 days from 14 June 2024 gives 14 July 2024, and the calculation has to find
    // the 30 again from the two dates.
    in.expiry = kToday.AddDays(c.days);
    return in;
}

// The order has to match `texts` in CoveredCallCase, as the two vectors are compared element by
// element. Each group of three runs exercised, sold, held.
std::vector<QString> Texts(const options::CoveredCallResult &r)
{
    return {r.stockExercised, r.stockNon,    r.stockHeld, r.incomeExercised, r.incomeNon, r.incomeHeld,
            r.yieldExercised, r.yieldNon,    r.yieldHeld, r.yearlyExercised, r.yearlyNon, r.yearlyHeld,
            r.breakEven,      r.percentMove, r.maxGain,   r.maxRisk,         r.caption};
}

class CoveredCall : public ::testing::Test {
protected:
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
};

} // namespace

// Each figure comes from the unrounded ones before it, and is rounded only as it is shown.
TEST_F(CoveredCall, FiguresOfEachOutcome)
{
    // The yearly figures use 365 days for the exercised case but 365.2 for the other two. In the
    // row with equal incomes both yields are 380 / 4,800 = 7.9167 %, yet over 60 days they become
    // 48.16 % and 48.19 %. Money keeps two places, while percentages drop trailing zeros: -3.896 %
    // rounds to -3.90 and shows as -3.9%.
    const CoveredCallCase cases[] = {
        // Capital 45 x 1,000 x 2 = 90,000; premium 0.85 x 2,000 = 1,700; fees 24.20 + 108.90 = 133.10.
        // Incomes: exercised (47 - 45) x 2,000 + 1,700 - 133.10 = 5,566.90, sold (46 - 45) x 2,000 + 1,566.90
        // = 3,566.90, held 1,566.90. Yields 6.185444 %, 3.963222 %, 1.741 %; yearly 6.185444 / 30 x 365 =
        // 75.2563 %, 3.963222 / 30 x 365.2 = 48.2456 %, 1.741 / 30 x 365.2 = 21.1939 % (from the shown
        // 6.19 %, 3.96 % and 1.74 % they would be 75.31 %, 48.21 % and 21.18 %). Break-even 88,433.10 / 2,000
        // = 44.21655, its move (44.21655 - 45) / 44.21655 = -1.7719 % (from the shown 44.22, -1.76 %).
        {"fees on both sides",
         "47",
         "1000",
         "0.85",
         "24.20",
         "45",
         "108.90",
         "2",
         "46",
         30,
         {"$47.00", "$46.00", "$46.00", "$5,566.90", "$3,566.90", "$1,566.90", "6.19%", "3.96%", "1.74%", "75.26%",
          "48.25%", "21.19%", "$44.22", "-1.77%", "$5,566.90", "$88,433.10", "Results for 30 day strategy"}},
        // Yields 400 / 4,800 = 8.3333 %, 2.0833 %, 4.1667 %; yearly 8.3333 / 30 x 365 = 101.389 %,
        // 2.0833 / 30 x 365.2 = 25.361 %, 4.1667 / 30 x 365.2 = 50.722 %.
        {"the worked example",
         "50",
         "100",
         "2",
         "",
         "48",
         "",
         "1",
         "47",
         30,
         {"$50.00", "$47.00", "$47.00", "$400.00", "$100.00", "$200.00", "8.33%", "2.08%", "4.17%", "101.39%", "25.36%",
          "50.72%", "$46.00", "-4.35%", "$400.00", "$4,600.00", "Results for 30 day strategy"}},
        // Exercised and sold at the strike earn the same: the exercised income is the gain.
        {"equal incomes",
         "50",
         "100",
         "2",
         "10",
         "48",
         "10",
         "1",
         "50",
         60,
         {"$50.00", "$50.00", "$50.00", "$380.00", "$380.00", "$180.00", "7.92%", "7.92%", "3.75%", "48.16%", "48.19%",
          "22.82%", "$46.20", "-3.9%", "$380.00", "$4,620.00", "Results for 60 day strategy"}},
        {"brokerages above the premium",
         "50",
         "100",
         "0.5",
         "40",
         "48",
         "30",
         "1",
         "47",
         30,
         {"$50.00", "$47.00", "$47.00", "$180.00", "-$120.00", "-$20.00", "3.75%", "-2.5%", "-0.42%", "45.62%",
          "-30.43%", "-5.07%", "$48.20", "0.41%", "$180.00", "$4,820.00", "Results for 30 day strategy"}},
        // Nothing to move to: "% Move" is emptied, everything else filled.
        {"break-even 0",
         "50",
         "100",
         "48",
         "",
         "48",
         "",
         "1",
         "47",
         30,
         {"$50.00", "$47.00", "$47.00", "$5,000.00", "$4,700.00", "$4,800.00", "104.17%", "97.92%", "100%", "1267.36%",
          "1191.97%", "1217.33%", "$0.00", "", "$5,000.00", "$0.00", "Results for 30 day strategy"}},
        // Negative figures pass the checks; text in a box's currency form reads at its value.
        {"negatives and currency text",
         "$1,050.00",
         "10",
         "-2",
         "",
         "$1,000.00",
         "",
         "2",
         "990",
         1,
         {"$1,050.00", "$990.00", "$990.00", "$960.00", "-$240.00", "-$40.00", "4.8%", "-1.2%", "-0.2%", "1752%",
          "-438.24%", "-73.04%", "$1,002.00", "0.2%", "$960.00", "$20,040.00", "Results for 1 day strategy"}},
    };
    // The row with high brokerages shows how losses come out. The premium is 0.5 x 100 = 50 and
    // the fees 70, so holding loses 20, selling at 47 loses 100 + 20 = 120, and exercise still
    // earns 200 - 20 = 180. Break-even rises above the stock price, to 4,820 / 100 = 48.20.
    for (const auto &c : cases) {
        const auto r = options::CalcProfit(Inputs(c));
        EXPECT_EQ(r.refused, CoveredCallCheck::None) << c.name;
        EXPECT_EQ(Texts(r), c.texts) << c.name;
    }
}

// Every figure counts the fees it was given: 1,000 shares a contract, 2 contracts at 45 with a call
// of 0.85 written on them, brokerage 24.20 on the option and 108.90 on the shares. At risk:
// 90,000 + 24.20 + 108.90 - 1,700 = 88,433.10, a share 88,433.10 / 2,000 = 44.21655, shown 44.22; the move
// to it (44.21655 - 45) / 44.21655 = -1.77 %. Without fees 45 - 0.85 = 44.15, 88,300 and -1.93 %. Exercised at
// 46: (46 - 45) x 2,000 + 1,700 - 133.10 = 3,566.90.
TEST_F(CoveredCall, BreakEvenAndRiskCountTheFees)
{
    const struct {
        const char *optionBrokerage, *stockBrokerage;
        QString breakEven, move, risk, gain;
    } cases[] = {
        {"24.20", "108.90", "$44.22", "-1.77%", "$88,433.10", "$3,566.90"},
        {"", "", "$44.15", "-1.93%", "$88,300.00", "$3,700.00"},
    };
    for (const auto &c : cases) {
        // The strike is 46 and the estimate 45. The estimate must not be zero or the checks would
        // refuse the input, but it plays no part in the four figures compared here. Empty
        // brokerages count as 0 and are not refused.
        CoveredCallCase in = {"", "46", "1000", "0.85", "", "45", "", "2", "45", 30, {}};
        in.optionBrokerage = c.optionBrokerage;
        in.stockBrokerage = c.stockBrokerage;
        const auto r = options::CalcProfit(Inputs(in));
        EXPECT_EQ(r.breakEven, c.breakEven) << c.optionBrokerage;
        EXPECT_EQ(r.percentMove, c.move) << c.optionBrokerage;
        EXPECT_EQ(r.maxRisk, c.risk) << c.optionBrokerage;
        EXPECT_EQ(r.maxGain, c.gain) << c.optionBrokerage;
    }
}

// The first zero refuses, in order, with its message and the box to go to; the date keeps its value.
TEST_F(CoveredCall, ChecksInOrder)
{
    // These are the inputs of the worked example above, which pass every check, so a refusal below
    // is due to what the row changed.
    const CoveredCallCase good = {"", "50", "100", "2", "", "48", "", "1", "47", 30, {}};
    const struct {
        const char *name;
        std::function<void(CoveredCallCase &)> change;
        CoveredCallCheck refused;
        const char *message;
        const char *focus;
    } cases[] = {
        {"strike",
         [](CoveredCallCase &c) {
             // Text that is not a number reads as 0, which is what the check refuses.
             c.strike = "abc";
             c.days = 0; // the strike is asked first
         },
         CoveredCallCheck::Strike, "What is the strike price of the option?", "txtStrikePrice"},
        {"expiry today",
         [](CoveredCallCase &c) {
             // Expiry on the day itself is already too early. The refusal names no box to go to,
             // so `focus` is empty for the date.
             c.days = 0;
             c.shares = ""; // the date is asked before the shares
         },
         CoveredCallCheck::Expiry, "Expiry date must be at least one day form today.", ""},
        {"expiry yesterday", [](CoveredCallCase &c) { c.days = -1; }, CoveredCallCheck::Expiry,
         "Expiry date must be at least one day form today.", ""},
        {"shares", [](CoveredCallCase &c) { c.shares = "0%"; }, CoveredCallCheck::Shares,
         "How many shares are in the option contract?", "txtSharesinoption"},
        {"option price rounding to 0", [](CoveredCallCase &c) { c.optionPrice = "0.004"; },
         CoveredCallCheck::OptionPrice, "What is the price of the option contract?", "txtOptionPrice"},
        {"stock price", [](CoveredCallCase &c) { c.stockPrice = ""; }, CoveredCallCheck::StockPrice,
         "What is the current price of the stock?", "txtStockPrice"},
        {"contracts", [](CoveredCallCase &c) { c.contracts = "x"; }, CoveredCallCheck::Contracts,
         "How many contracts are you writing?", "txtQty"},
        {"estimate", [](CoveredCallCase &c) { c.estimate = "0"; }, CoveredCallCheck::Estimate,
         "What is your estimated stock price at expiry?", "txtStocknotExercised"},
    };
    for (const auto &c : cases) {
        // A copy, so that one row's change does not carry over into the next.
        CoveredCallCase input = good;
        c.change(input);
        const auto r = options::CalcProfit(Inputs(input));
        EXPECT_EQ(r.refused, c.refused) << c.name;
        // A refused result carries no figures; break-even and caption stand for the rest.
        EXPECT_TRUE(r.breakEven.isEmpty() && r.caption.isEmpty()) << c.name;
        // The message and the box are looked up from the refusal code, so the calculation itself
        // needs to know nothing of the form.
        const auto message = options::CoveredCallMessage(r.refused);
        EXPECT_EQ(message.text, c.message) << c.name;
        EXPECT_EQ(message.focus, c.focus) << c.name;
    }
}

// The number of days has the same 16-bit limit as the steps of the tree. Going past it raises an
// error and is not reported as a refusal.
TEST_F(CoveredCall, DaysBeyondSixteenBitsRaiseOverflow)
{
    // The other inputs are valid, so the checks on them cannot stop the calculation first and the
    // long term is the one thing left to fail.
    CoveredCallCase c = {"", "50", "100", "2", "", "48", "", "1", "47", 40000, {}};
    try {
        options::CalcProfit(Inputs(c));
        ADD_FAILURE() << "no error";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), zv::err::Overflow);
    }
}
