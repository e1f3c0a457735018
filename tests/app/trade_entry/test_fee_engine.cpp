/*
 * Runs the fee engine on boxes filled as text and compares the texts it writes back. A table of
 * cases goes through its four entry points; each case sets up boxes and a broker schedule, and is
 * checked box by box along with any fault the engine reported. Separate tests cover how a price
 * text is shown under two regional settings, and whether the boxes and the trade's description
 * carry amounts already taken to cents. Amounts are read and written by the current regional
 * settings, a global that each test sets before it calculates.
 */
#include "common/NumberRange.h"
#include "trade_entry/FeeEngine.h"
#include "trade_entry/OpenTrade.h"
#include "trade_entry/Rounding.h"

#include "runtime/Regional.h"
#include "runtime/Value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <vector>

using trade_entry::BrokerSchedule;
using trade_entry::FeeBoxes;
using trade_entry::OpenFeeEngine;

namespace {

// Which engine method a case calls: the full calculation from the schedule, the recalculation
// around typed fees, or the split of one typed fee into its parts with and without tax.
enum class Run { Full, Typed, SplitBrokerage, SplitClearing };

// One row of the table. The setup function gets default boxes and a default schedule and may
// replace either, so what it doesn't set keeps the type's own default.
struct FeeCase {
    const char *name;
    int decimals;
    Run run;
    std::function<void(FeeBoxes &, BrokerSchedule &)> setup;
    // Box names as Box() knows them, with the exact text wanted. Boxes not listed go unchecked.
    // The name "fault" is no box: its text is the procedure and error number, such as
    // "calcTotalsOpen:11".
    std::vector<std::pair<const char *, QString>> expect;
};

QString Box(const FeeBoxes &b, const std::string &name)
{
    // Built anew for the boxes handed in, since it holds pointers to their members. A name that
    // isn't listed makes at() throw, so a misspelt box in a case fails and isn't taken for an
    // empty one.
    const std::map<std::string, const QString *> boxes = {
        {"brokerageInc", &b.brokerageInc},
        {"brokerageEx", &b.brokerageEx},
        {"brokerageGST", &b.brokerageGST},
        {"ochInc", &b.ochInc},
        {"ochEx", &b.ochEx},
        {"ochGST", &b.ochGST},
        {"premium", &b.premium},
        {"premiumTag", &b.premiumTag},
        {"premiumNormal", &b.premiumNormal},
        {"totalFees", &b.totalFeesIncGST},
        {"gstTotal", &b.gstTotal},
        {"total", &b.total},
    };
    return *boxes.at(name);
}

// The percentage broker of the worked example: 0.1 % with a minimum of 29.95 including 10 % tax.
BrokerSchedule PercentBroker()
{
    BrokerSchedule s;
    s.brokerageSystem = 0;
    s.percent = "0.1";
    s.minBrokerage = "29.95";
    // The minimum already includes its tax, so without tax it is 29.95 / 1.1 = 27.23.
    s.minFeeIncGST = true;
    s.tax = "10";
    return s;
}

// A longShort of 0 is a long. Clearing is off, so a case that wants a clearing fee from the
// schedule has to turn it on.
FeeBoxes ShareLong(const QString &qty, const QString &price)
{
    FeeBoxes b;
    b.longShort = 0;
    b.qty = qty;
    b.price = price;
    b.clearingEnabled = false;
    return b;
}

class FeeEngineCases : public ::testing::TestWithParam<FeeCase> {
protected:
    // The expected texts have a dollar sign, a comma for thousands and a point for decimals, so
    // the settings can't be left to an earlier test.
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
};

TEST_P(FeeEngineCases, BoxesShowTheExpectedAmounts)
{
    const FeeCase &c = GetParam();
    FeeBoxes b;
    BrokerSchedule s;
    c.setup(b, s);
    std::vector<QString> faults;
    // The engine hands errors to this callback. They are collected and not failed at once, because
    // some are expected. The list is declared before the engine, which refers to it through the
    // callback.
    OpenFeeEngine engine(c.decimals, [&](const QString &proc, const zv::Error &e) {
        faults.push_back(proc + ":" + QString::number(e.Number()));
    });
    switch (c.run) {
    case Run::Full: engine.CalcTotalsOpen(b, s); break;
    case Run::Typed: engine.CalcShortBrokerageOpen(b, s); break;
    case Run::SplitBrokerage: engine.SplitTypedBrokerage(b, s); break;
    case Run::SplitClearing: engine.SplitTypedClearingFee(b, s); break;
    }
    for (const auto &[box, want] : c.expect) {
        if (std::string(box) == "fault") {
            // Only the first fault is compared; with none at all the text is empty and the check
            // fails.
            EXPECT_EQ(faults.empty() ? QString() : faults.front(), want) << c.name;
        } else {
            EXPECT_EQ(Box(b, box), want) << c.name << " box " << box;
        }
    }
    // A case that names no fault must have had none. Without this, an error halfway through could
    // go unnoticed when the listed boxes had been filled before it.
    const bool faultExpected =
        std::any_of(c.expect.begin(), c.expect.end(), [](auto &p) { return std::string(p.first) == "fault"; });
    if (!faultExpected) {
        EXPECT_TRUE(faults.empty()) << c.name << " " << (faults.empty() ? QString() : faults.front()).toStdString();
    }
}

const FeeCase kCases[] = {
    {"worked example: a long share trade below the minimum",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         // 0.1 % of 5,000 is 5.00, or 5.50 with tax, so the minimum of 29.95 is charged. Its tax
         // is 29.95 - 27.23 = 2.72. A long pays both: 5,000 + 29.95 = 5,029.95, shown negative.
         b = ShareLong("1000", "5.00");
         s = PercentBroker();
     },
     {{"brokerageInc", "$29.95"},
      {"brokerageEx", "$27.23"},
      {"brokerageGST", "$2.72"},
      {"premium", "-$5,000.00"},
      {"premiumTag", "5000"},
      {"total", "-$5,029.95"},
      {"totalFees", "$29.95"},
      {"gstTotal", "$2.72"},
      {"ochInc", "0"},
      {"ochEx", "0"},
      {"ochGST", "0"}}},
    {"above the minimum the percentage is charged",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         // 0.1 % of 50,000 is 50.00, and 55.00 with tax, which beats 29.95.
         b = ShareLong("10000", "5.00");
         s = PercentBroker();
     },
     {{"brokerageInc", "$55.00"}, {"brokerageEx", "$50.00"}, {"brokerageGST", "$5.00"}, {"total", "-$50,055.00"}}},
    {"a tie with the minimum charges the minimum",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("33000", "1");
         s = PercentBroker();
         s.percent = "0.11";
         s.percentFeeIncGST = true; // 33000 x 0.0011 is 36.3 only in decimal
         s.minBrokerage = "36.30";
     },
     {{"brokerageInc", "$36.30"}, {"brokerageEx", "$33.00"}}},
    {"a multiplier values the contracts",
     5,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("3", "0.12347");
         // 3 x 100 x 0.12347 is 37.041. The tag keeps that value in full, while the shown premium
         // is taken to cents first and then written with 5 places.
         b.multiplier = "100";
         s.brokerageSystem = 2;
     },
     {{"premiumTag", "37.041"}, {"premium", "-$37.04000"}}},
    {"rounding the contract value to cents",
     5,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("3", "0.12347");
         b.multiplier = "100";
         s.brokerageSystem = 2;
         // One contract is 12.347, rounded to 12.35 before it is multiplied by 3: 37.05. Rounding
         // the product instead would give 37.04.
         s.roundOptionPrice = true;
     },
     {{"premiumTag", "37.05"}}},
    {"rounding the contract value in the typed-fee recalculation",
     5,
     Run::Typed,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("3", "0.12347");
         b.multiplier = "100";
         // The same 37.05 is wanted from the other entry point, so both must round one contract
         // and not the sum.
         s.roundOptionPrice = true;
     },
     {{"premiumTag", "37.05"}}},
    {"an empty tax rate: amounts with and without tax are equal",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("100", "50");
         s = PercentBroker();
         s.percent = "1";
         s.minBrokerage = "10";
         // An empty rate counts as no tax: 1 % of 5,000 is 50.00 in both boxes.
         s.tax = "";
     },
     {{"brokerageInc", "$50.00"}, {"brokerageEx", "$50.00"}, {"brokerageGST", "$0.00"}, {"gstTotal", "$0.00"}}},
    {"a fractional quantity values the position as stored",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         // Rounding the quantity to 11 first would give 110 in place of 106.
         b = ShareLong("10.6", "10");
         s.brokerageSystem = 2;
     },
     {{"premiumTag", "106"}, {"premium", "-$106.00"}}},
    {"a short shows its position unrounded, a long at 2 places",
     4,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("1", "1234.5678");
         // A short receives its premium, so the amount is positive, and it keeps all 4 places.
         b.longShort = 1;
         s.brokerageSystem = 2;
     },
     {{"premium", "$1,234.5678"}}},
    {"a long is taken to 2 places before its sign",
     4,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         // The same price as the short above, but 1,234.5678 becomes 1,234.57 and is then written
         // with 4 places.
         b = ShareLong("1", "1234.5678");
         s.brokerageSystem = 2;
     },
     {{"premium", "-$1,234.5700"}}},
    {"leverage halves the position, brokerage stays on the full value",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("10000", "5");
         // Only the trader's half of 50,000 goes into the premium. The 0.1 % is still taken on
         // 50,000, so the total is 25,000 + 55.
         b.leverage = "50";
         s = PercentBroker();
     },
     {{"premium", "-$25,000.00"},
      {"premiumTag", "50000"},
      {"premiumNormal", "50000"},
      {"brokerageInc", "$55.00"},
      {"total", "-$25,055.00"}}},
    {"per-contract brokerage with its minimum",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("10", "2.50");
         b.multiplier = "100";
         s = PercentBroker();
         s.brokerageSystem = 1;
         s.contractFee = 5;
         s.minBrokerage = "30";
         s.minFeeIncGST = false; // 10 x 5.50 = 55 including tax beats 33
     },
     {{"brokerageInc", "$55.00"}, {"brokerageEx", "$50.00"}, {"brokerageGST", "$5.00"}}},
    {"a disabled clearing box sets the clearing fee to 0",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("100", "5");
         // Filled beforehand, so the zeros wanted below show that old amounts are cleared and not
         // merely left out.
         b.ochInc = b.ochEx = b.ochGST = "$9.00";
         s = PercentBroker();
         s.clearingFees = "0.5";
     },
     {{"ochInc", "0"}, {"ochEx", "0"}, {"ochGST", "0"}}},
    {"a per-unit clearing fee under a cent still charges",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("1000", "5");
         b.clearingEnabled = true;
         s = PercentBroker();
         // Taken to 2 places, the fee of 0.004 would vanish. With tax it is 0.0044 per unit, and
         // the $4.00 wanted in both boxes is what 0.004 gives on 1,000 units, which leaves no tax.
         s.clearingFees = "0.004";
     },
     {{"ochEx", "$4.00"}, {"ochInc", "$4.00"}, {"ochGST", "$0.00"}, {"totalFees", "$33.95"}}},
    {"a per-unit clearing fee with tax rounded on the stored quantity",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("10.6", "5");
         b.clearingEnabled = true;
         s = PercentBroker();
         s.clearingFees = "1";
         // The tax is 0.10 per unit on 10.6, so 1.06. It is not the difference between the two
         // boxes, 0.66, because they count different quantities.
         s.gstOCHRound = true; // inc 1.10 per unit on 10.6, ex 1.00 per unit on 11
     },
     {{"ochEx", "$11.00"}, {"ochInc", "$11.66"}, {"ochGST", "$1.06"}}},
    {"a value multiplier for clearing below 0.005 still charges",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("1000", "10");
         b.clearingEnabled = true;
         s = PercentBroker();
         s.brokerageSystem = 1;
         s.contractFee = 0;
         s.clearingFees = "0.001";
         // The fee already includes tax here: 10,000 x 0.001 = 10.00, which is 9.09 and 0.91 of
         // tax.
         s.ochGST = true;
     },
     {{"ochInc", "$10.00"}, {"ochEx", "$9.09"}, {"ochGST", "$0.91"}}},
    {"another brokerage system keeps typed brokerage and clearing",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("100", "5");
         b.clearingEnabled = true;
         b.brokerageInc = "$22.00";
         b.brokerageEx = "$20.00";
         b.ochInc = "$1.10";
         s = PercentBroker();
         // A system the engine has no calculation for leaves the typed fees alone. The tax still
         // follows from them, 22 - 20 = 2.00, and the total is 500 + 22 + 1.10.
         s.brokerageSystem = 7;
     },
     {{"brokerageInc", "$22.00"},
      {"brokerageEx", "$20.00"},
      {"brokerageGST", "$2.00"},
      {"ochInc", "$1.10"},
      {"total", "-$523.10"}}},
    {"tax of -100 ends the recalculation with a division by zero",
     2,
     Run::Full,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("100", "5");
         s = PercentBroker();
         // The divisor that takes tax out, 1 + tax / 100, becomes 0. Error 11 is the division by
         // zero, reported through the callback.
         s.tax = "-100";
     },
     {{"fault", "calcTotalsOpen:11"}}},
    {"typed fees on a leveraged short",
     2,
     Run::Typed,
     [](FeeBoxes &b, BrokerSchedule &) {
         b = ShareLong("100", "10");
         b.longShort = 1;
         // Half of 1,000 is 500, and the fees add 20.00 and 0.50 to make 520.50. In this
         // recalculation premiumNormal holds the halved 500, while the tag stays at 1,000.
         b.leverage = "50";
         b.brokerageInc = "$20.00";
         b.brokerageGST = "$1.82";
         b.ochInc = "0.50";
     },
     {{"premium", "-$500.00"},
      {"premiumTag", "1000"},
      {"premiumNormal", "500"},
      {"total", "-$520.50"},
      {"totalFees", "$20.50"},
      {"gstTotal", "$1.82"}}},
    {"typed fees on a long with stamp duty",
     2,
     Run::Typed,
     [](FeeBoxes &b, BrokerSchedule &) {
         b = ShareLong("100", "10");
         b.brokerageInc = "$20.00";
         // The duty counts in the total, 1,000 + 20 + 1.50, but is no part of the premium.
         b.stampDuty = "1.5";
     },
     {{"premium", "-$1,000.00"}, {"total", "-$1,021.50"}}},
    {"brokerage typed including tax is split",
     2,
     Run::SplitBrokerage,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("100", "5");
         // 10.00 / 1.1 is 9.09, and the rest, 0.91, is tax. The typed box is also rewritten in
         // money form.
         b.brokerageInc = "10.00";
         s.tax = "10";
     },
     {{"brokerageInc", "$10.00"}, {"brokerageEx", "$9.09"}, {"brokerageGST", "$0.91"}, {"total", "-$510.00"}}},
    {"a clearing fee typed including tax is split per unit",
     2,
     Run::SplitClearing,
     [](FeeBoxes &b, BrokerSchedule &s) {
         b = ShareLong("100", "5");
         // On 100 units this is 0.11 each, or 0.10 without tax, which gives 10.00 and 1.00.
         b.ochInc = "11";
         s.tax = "10";
     },
     {{"ochInc", "$11.00"}, {"ochEx", "$10.00"}, {"ochGST", "$1.00"}}},
    {"a clearing fee typed with no quantity is split as one unit",
     2,
     Run::SplitClearing,
     [](FeeBoxes &b, BrokerSchedule &s) {
         // An empty quantity must not become a divisor of 0, so the whole 1.10 is treated as the
         // fee of a single unit.
         b = ShareLong("", "5");
         b.ochInc = "1.10";
         s.tax = "10";
     },
     {{"ochInc", "$1.10"}, {"ochEx", "$1.00"}, {"ochGST", "$0.10"}}},
};

// The test framework takes only letters, digits and underscores in these names, so every other
// character becomes an underscore. Two case names must still differ after that. The cast is needed
// because isalnum is undefined for a negative char.
INSTANTIATE_TEST_SUITE_P(Fees, FeeEngineCases, ::testing::ValuesIn(kCases), [](const auto &info) {
    std::string n;
    for (const char *p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// A text with no number is kept as typed, for Save to name its box, and so is an empty box: it is no
// price of 0. A number is written back in the program's own form with Decimals places or the more it
// has, and reads back as the same number.
TEST(FeeEnginePriceText, PriceIsShownWithDecimalsPlacesAndNonNumbersKeptAsTyped)
{
    zv::RegionalSettings german = zv::RegionalSettings::Defaults();
    german.decimal = ",";
    german.grouping = ".";
    // The same text can be a number under one setting and not the other: "1.205,50" is 1205.5 in
    // the German form, but is no number under the defaults and comes back as typed.
    const struct {
        bool german;
        QString typed, shown;
    } cases[] = {
        {false, "1.23456", "1.23456"},
        {false, "1234.5", "1,234.5000"},
        {false, "2,000", "2,000.0000"},
        {false, "", ""},
        {false, "  ", "  "},
        {false, "-0", "0.0000"},
        {false, "1,205", "1,205.0000"},
        {false, "1.205", "1.2050"},
        {false, "1.205,50", "1.205,50"},
        {false, "130,50", "130,50"},
        {true, "1,205", "1,2050"},
        {true, "1.205", "1.205,0000"},
        {true, "1.205,50", "1.205,5000"},
        {true, "130,50", "130,5000"},
        {true, "-0", "0,0000"},
        {true, "1,205.50", "1,205.50"},
        {true, "", ""},
    };
    // Made once, before the settings are switched, so the rows also show that the engine reads the
    // regional settings at each call and not when it is built.
    OpenFeeEngine engine(4);
    for (const auto &c : cases) {
        zv::RegionalSettings::SetCurrent(c.german ? german : zv::RegionalSettings::Defaults());
        const QString shown = engine.FormatPriceText(c.typed);
        EXPECT_EQ(shown, c.shown) << c.typed.toStdString() << (c.german ? " (German)" : "");
        // For numbers, the shown text must read back as the typed value rounded to 7 places. The
        // check is skipped for texts kept as typed, which have no value to compare.
        if (common::HoldsNumber(c.typed)) {
            EXPECT_DOUBLE_EQ(common::BoxValue(shown),
                             zv::Round(common::BoxValue(c.typed), 7, zv::Rounding::HalfAwayFromZero))
                << c.typed.toStdString();
        }
    }
    // The texts below are in the default form, and the last row of the table was a German one.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    // Past the 7 places a price is stored with, the box shows what is stored; a strike shows Decimals places.
    EXPECT_EQ(engine.FormatPriceText("1.123456789"), "1.1234568");
    EXPECT_EQ(engine.FormatPriceText("1.23456", false), "1.2346");
    // Far too large for a double. Like the malformed texts, it has to come back unchanged and not
    // as infinity or a cut number.
    const QString digits(5000, QLatin1Char('9'));
    for (const QString &typed :
         {QString("abc"), QString("1e"), QString("--5"), QString("1,2,3"), QString("1e308"), digits})
        EXPECT_EQ(engine.FormatPriceText(typed), typed) << typed.left(12).toStdString();
}

// A broker whose minimum of 29.95 excludes its 10 % tax: 32.945 including it, more places than the
// save keeps. The boxes show the amounts the save stores, at Decimals places.
struct StoredCase {
    const char *name;
    int decimals;
    const char *clearingFee; // per unit, "" for none
    // The last pair must be the total, because the description is checked against it.
    std::vector<std::pair<const char *, QString>> expect;
};

class FeeEngineShowsStoredAmounts : public ::testing::TestWithParam<StoredCase> {
protected:
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
};

TEST_P(FeeEngineShowsStoredAmounts, BoxesAndDescriptionCarryTheStoredAmounts)
{
    const StoredCase &c = GetParam();
    FeeBoxes b = ShareLong("1001", "5");
    BrokerSchedule s = PercentBroker();
    // 0.1 % of 5,005 is only 5.005, so the minimum applies. With tax it is 32.945, stored as
    // 32.95, and the tax of 2.995 becomes 3.00. The total is built from the rounded fee: 5,005 +
    // 32.95 = 5,037.95.
    s.minFeeIncGST = false;
    if (*c.clearingFee) {
        b.clearingEnabled = true;
        // 0.00245 x 1,001 is 2.45 without tax. The 3.00 wanted with tax equals 0.003 per unit, so
        // the tax is 0.55 and all fees come to 32.95 + 3.00 = 35.95.
        s.clearingFees = c.clearingFee;
    }
    OpenFeeEngine(c.decimals).CalcTotalsOpen(b, s);
    for (const auto &[box, want] : c.expect)
        EXPECT_EQ(Box(b, box), want) << c.name << " box " << box;

    // Each box reads back as the amount the save stores: the same number at 2 places, the cents shown
    // however few places Decimals has.
    for (const QString *box : {&b.brokerageInc, &b.brokerageEx, &b.brokerageGST, &b.ochInc, &b.ochEx, &b.ochGST,
                               &b.totalFeesIncGST, &b.gstTotal, &b.total}) {
        // At 4 places a box left at 32.9450 would read as 32.945 against 32.95 and fail. Below 2
        // places the box is still read to cents.
        const double v = trade_entry::PercentValue(*box, std::max(c.decimals, 2));
        EXPECT_DOUBLE_EQ(v, trade_entry::PercentValue(*box, 2)) << c.name << " " << box->toStdString();
    }

    trade_entry::OpenTradeEntry e;
    e.longShort = 0;
    e.longShortText = "Long";
    e.qty = b.qty;
    e.securityCode = "BHP";
    e.instrumentText = "Share";
    e.price = b.price;
    // The total is passed on as the box shows it, so the description can only end in the rounded
    // amount if the engine wrote it that way.
    e.total = b.total;
    EXPECT_TRUE(trade_entry::DescribeOpenTrade(e, c.decimals).endsWith(" for a total of " + c.expect.back().second))
        << trade_entry::DescribeOpenTrade(e, c.decimals).toStdString();
}

// The total comes last in each row: the description ends with it.
const StoredCase kStoredCases[] = {
    {"decimals_unset",
     4,
     "",
     {{"brokerageInc", "$32.9500"},
      {"brokerageEx", "$29.9500"},
      {"brokerageGST", "$3.0000"},
      {"totalFees", "$32.9500"},
      {"gstTotal", "$3.0000"},
      {"total", "-$5,037.9500"}}},
    {"decimals_2",
     2,
     "",
     {{"brokerageInc", "$32.95"},
      {"brokerageEx", "$29.95"},
      {"brokerageGST", "$3.00"},
      {"totalFees", "$32.95"},
      {"gstTotal", "$3.00"},
      {"total", "-$5,037.95"}}},
    // At no places the money keeps its cents: a minimum of 29.95 is no 30, 32.95 with its tax no 33.
    {"decimals_0",
     0,
     "",
     {{"brokerageInc", "$32.95"},
      {"brokerageEx", "$29.95"},
      {"brokerageGST", "$3.00"},
      {"totalFees", "$32.95"},
      {"gstTotal", "$3.00"},
      {"total", "-$5,037.95"}}},
    {"decimals_unset_with_clearing_fee",
     4,
     "0.00245",
     {{"ochEx", "$2.4500"},
      {"ochInc", "$3.0000"},
      {"ochGST", "$0.5500"},
      {"totalFees", "$35.9500"},
      {"gstTotal", "$3.5500"},
      {"total", "-$5,040.9500"}}},
    {"decimals_2_with_clearing_fee",
     2,
     "0.00245",
     {{"ochEx", "$2.45"},
      {"ochInc", "$3.00"},
      {"ochGST", "$0.55"},
      {"totalFees", "$35.95"},
      {"gstTotal", "$3.55"},
      {"total", "-$5,040.95"}}},
};

// These names are used unchanged, so they have to be written with underscores in the table.
INSTANTIATE_TEST_SUITE_P(TenPercentTax, FeeEngineShowsStoredAmounts, ::testing::ValuesIn(kStoredCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
