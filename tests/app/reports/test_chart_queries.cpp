#include "ChartsFixture.h"
#include "reports/ChartQueries.h"

#include "runtime/Format.h"

#include <algorithm>
#include <set>
#include <tuple>

using namespace reports;
using zvtest::ChartsFixture;

namespace {

QString Text(const zv::Date &d)
{
    return zv::Format(zv::Variant(d), QStringLiteral("yyyy-mm-dd"));
}

TEST(ChartPeriodMonths, ShorterMonthsTakeTheirLastDayAndEveryMonthKeepsItsName)
{
    const std::vector<zv::Date> months = PeriodMonths(zv::Date::FromYMD(2024, 3, 31));
    ASSERT_EQ(months.size(), 31u);
    const std::vector<std::pair<int, const char *>> expected = {
        {0, "2024-03-31"}, {1, "2024-02-29"},  {2, "2024-01-31"}, {3, "2023-12-31"},
        {4, "2023-11-30"}, {13, "2023-02-28"}, {30, "2021-09-30"}};
    for (const auto &[n, day] : expected)
        EXPECT_EQ(Text(months[n]), QLatin1String(day)) << n;
}

TEST(ChartPeriodMonths, MonthBoundsOfDecemberAndFebruary)
{
    const struct {
        zv::Date in;
        const char *first, *last;
    } cases[] = {
        {zv::Date::FromYMD(2023, 12, 14), "2023-12-01", "2023-12-31"},
        {zv::Date::FromYMD(2024, 2, 3), "2024-02-01", "2024-02-29"},
        {zv::Date::FromYMD(2023, 2, 28), "2023-02-01", "2023-02-28"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Text(FirstOfMonth(c.in)), QLatin1String(c.first));
        EXPECT_EQ(Text(LastDayOfMonth(c.in)), QLatin1String(c.last));
    }
}

TEST(BreakdownTerm, EachKindOfLotAddsItsTerm)
{
    // long, price, multiplier, shares per contract, quantity, cost -> term
    const std::tuple<bool, zv::Variant, bool, double, double, double, double> cases[] = {
        {true, 2.5, true, 100, 3, 700, 750},
        {true, 2.5, false, 100, 3, 700, 750}, // a CFD: its cost counted the contract size
        {true, 2.5, false, 0, 3, 700, 7.5},
        {true, zv::Variant::Null(), true, 100, 3, 700, 700},
        {true, 0.0, false, 0, 3, 700, 700},
        {false, 2.5, true, 100, 3, 700, 750},
        {false, 2.5, false, 100, 3, 700, 750},
        {false, 2.5, false, 0, 3, 700, 692.5},
        {false, zv::Variant::Null(), false, 0, 3, 700, -700},
        {false, -1.0, true, 100, 3, 700, -700},
    };
    for (const auto &[isLong, price, mult, shares, qty, cost, term] : cases) {
        OpenLot lot{isLong, price, mult, shares, qty, cost};
        EXPECT_DOUBLE_EQ(BreakdownTerm(lot), term) << isLong << " " << mult << " " << term;
    }
}

TEST(SliceColours, DrawsStayInTheirRangesAndOneSeedRepeats)
{
    SliceColours a(7), b(7);
    std::set<std::tuple<int, int, int>> seen;
    for (int i = 0; i < 50; ++i) {
        const SliceColour c = a.Next();
        const SliceColour d = b.Next();
        EXPECT_EQ(std::tie(c.red, c.green, c.blue), std::tie(d.red, d.green, d.blue));
        EXPECT_TRUE(c.red >= 200 && c.red <= 1199) << c.red;
        EXPECT_TRUE(c.green >= 65 && c.green <= 3064) << c.green;
        EXPECT_TRUE(c.blue >= 4 && c.blue <= 53) << c.blue;
        seen.insert({c.red, c.green, c.blue});
    }
    EXPECT_GT(seen.size(), 1u);
}

// Open holdings of two accounts: a share with a price, an option with an empty code, an option without
// a code, a code whose sector row is missing.
class HoldingsTest : public ChartsFixture {
protected:
    void SetUp() override
    {
        ChartsFixture::SetUp();
        share = Instrument(QStringLiteral("Share"));
        option = Instrument(QStringLiteral("Option"), true, true);
        acc1 = Account(QStringLiteral("Main"));
        acc2 = Account(QStringLiteral("Second"));
        sys = System(QStringLiteral("Trend"));
        const std::int32_t banks = Sector(QStringLiteral("Banks"));
        xyz = Code(QStringLiteral("XYZ"), banks);
        abc = Code(QStringLiteral("ABC"), 0);
        lost = Code(QStringLiteral("LOST"), 999);
    }
    std::int32_t Open(std::int32_t code, std::int32_t instrument, std::int32_t account, const zv::Variant &temp,
                      double cost, const zv::Variant &finance, const zv::Variant &optionCode = zv::Variant::Null())
    {
        return OpenHolding(code, instrument, account, sys, temp, cost, finance, optionCode);
    }
    // The labels of a chart's slices, sorted.
    QStringList Labels(int mode)
    {
        QStringList labels;
        for (const Slice &s : HoldingsSlices(db(), mode, {}))
            labels << s.label;
        labels.sort();
        return labels;
    }
    std::int32_t share = 0, option = 0, acc1 = 0, acc2 = 0, sys = 0, xyz = 0, abc = 0, lost = 0;
};

TEST_F(HoldingsTest, TheValueIsThePricedValueWhenAboveZeroElseTheCost)
{
    // tempValue, TotalCost, Finance_Total -> modes 1 to 3, mode 4
    const std::tuple<zv::Variant, double, zv::Variant, double, double> cases[] = {
        {150.0, 100, 5.0, 155, 105},
        {0.0, 100, 5.0, 105, 105},
        {zv::Variant::Null(), 100, zv::Variant::Null(), 100, 100},
        {-20.0, 100, 5.0, 105, 105},
    };
    for (const auto &[temp, cost, finance, value, byCost] : cases) {
        exec(QStringLiteral("DELETE FROM tblBuy"));
        Open(xyz, share, acc1, temp, cost, finance);
        for (int mode = 1; mode <= 4; ++mode) {
            const std::vector<Slice> s = HoldingsSlices(db(), mode, {});
            ASSERT_EQ(s.size(), 1u) << mode;
            EXPECT_DOUBLE_EQ(s[0].value, mode == 4 ? byCost : value) << mode << " " << cost;
        }
    }
}

TEST_F(HoldingsTest, LabelsOfEachMode)
{
    Open(xyz, share, acc1, 150.0, 100, 0.0);
    Open(abc, option, acc1, 40.0, 30, 0.0, QStringLiteral(""));
    Open(lost, option, acc1, 20.0, 10, 0.0, QStringLiteral("LOSTC1"));
    const struct {
        int mode;
        QStringList labels;
    } cases[] = {
        {1,
         {QStringLiteral("ABC [] ") + Money(40), QStringLiteral("LOST [LOSTC1] ") + Money(20),
          QStringLiteral("XYZ ") + Money(150)}},
        {3, {QStringLiteral("[Unknown] - Option"), QStringLiteral("Banks - Share")}},
        {4, {QStringLiteral("Share"), QStringLiteral("Option")}},
    };
    for (const auto &c : cases) {
        QStringList want = c.labels;
        want.sort();
        EXPECT_EQ(Labels(c.mode), want) << c.mode;
    }
    // Mode 4 is ordered by the priced value, largest first.
    EXPECT_EQ(HoldingsSlices(db(), 4, {}).front().label, QStringLiteral("Share"));
}

TEST_F(HoldingsTest, ModesOneAndTwoGiveTheSameSlices)
{
    Open(xyz, share, acc1, 150.0, 100, 0.0);
    Open(abc, share, acc2, 40.0, 30, 2.0);
    const std::vector<Slice> one = HoldingsSlices(db(), 1, {});
    const std::vector<Slice> two = HoldingsSlices(db(), 2, {});
    ASSERT_EQ(one.size(), two.size());
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].label, two[i].label);
        EXPECT_DOUBLE_EQ(one[i].value, two[i].value);
    }
}

TEST_F(HoldingsTest, FiltersAreConditionsOfTheQuery)
{
    Open(xyz, share, acc1, 150.0, 100, 0.0);
    Open(xyz, share, acc2, 50.0, 40, 0.0);
    Open(abc, option, acc2, 10.0, 5, 0.0);
    const struct {
        ChartFilters filters;
        size_t slices;
    } cases[] = {
        {{}, 3},          {{0, acc1, 0}, 1},    {{0, acc2, 0}, 2}, {{share, acc2, 0}, 1}, {{option, acc1, 0}, 0},
        {{0, 0, sys}, 3}, {{0, 0, sys + 1}, 0},
    };
    for (const auto &c : cases)
        for (int mode = 1; mode <= 4; ++mode)
            EXPECT_EQ(HoldingsSlices(db(), mode, c.filters).size(), c.slices)
                << mode << " " << c.filters.instrumentId << "/" << c.filters.accountId << "/" << c.filters.systemId;
}

// A code held under two systems, or in two accounts, is two slices: each label says which, and a label
// shown once stays as it was.
TEST_F(HoldingsTest, ALabelShownTwiceNamesItsSystemOrAccount)
{
    const std::int32_t swing = System(QStringLiteral("Swing"));
    Open(xyz, share, acc1, 150.0, 100, 0.0);
    OpenHolding(xyz, share, acc1, swing, 50.0, 40);
    Open(abc, option, acc1, 10.0, 5, 0.0, QStringLiteral("ABCX"));
    Open(abc, option, acc2, 20.0, 5, 0.0, QStringLiteral("ABCX"));
    const struct {
        int mode;
        QStringList labels;
    } cases[] = {
        {1,
         {"XYZ (Trend) " + Money(150), "XYZ (Swing) " + Money(50), "ABC [ABCX] (Main) " + Money(10),
          "ABC [ABCX] (Second) " + Money(20)}},
        {3,
         {"Banks - Share (Trend)", "Banks - Share (Swing)", "[Unknown] - Option (Main)",
          "[Unknown] - Option (Second)"}},
        {4, {"Share (Trend)", "Share (Swing)", "Option (Main)", "Option (Second)"}},
    };
    for (const auto &c : cases) {
        QStringList want = c.labels;
        want.sort();
        EXPECT_EQ(Labels(c.mode), want) << c.mode;
    }
    // Narrowed to one system, the code shows once and its label says nothing more.
    const std::vector<Slice> trend = HoldingsSlices(db(), 1, {share, 0, sys});
    ASSERT_EQ(trend.size(), 1u);
    EXPECT_EQ(trend[0].label, "XYZ " + Money(150));
}

// A day's holdings: AIY priced (880 at 34.10) and bought again today, not yet priced (500 at 34.10); BSG held
// as a share, as a CFD and as an option of 100 shares a contract, and sold short. Open Positions values the
// priced lots at 880 x 34.10 = 30,008, 200 x 36.40 = 7,280, 100 x 1 x 55.00 = 5,500, 20 x 100 x 1.50 = 3,000
// and the short at -(500 x 36.40) = -18,200.
TEST_F(HoldingsTest, EachLotCountsAtItsValueElseItsCostAndShortsStandApart)
{
    const std::int32_t cfd = Instrument(QStringLiteral("CFD"));
    const std::int32_t aiy = Code(QStringLiteral("AIY"), 0);
    const std::int32_t bsg = Code(QStringLiteral("BSG"), 0);
    const auto lot = [&](std::int32_t code, std::int32_t instrument, bool isLong, double qty, double size, double cost,
                         const zv::Variant &price, const zv::Variant &optionCode = zv::Variant::Null()) {
        Lot({{QStringLiteral("Code_ID"), code},
             {QStringLiteral("Instrument_ID"), instrument},
             {QStringLiteral("Account_ID"), acc1},
             {QStringLiteral("System_ID"), sys},
             {QStringLiteral("TradeOpen"), true},
             {QStringLiteral("Long"), isLong},
             {QStringLiteral("Short"), !isLong},
             {QStringLiteral("Opening_Qty"), qty},
             {QStringLiteral("SharesinOption"), size},
             {QStringLiteral("TotalCost"), cost},
             {QStringLiteral("tempPrice"), price},
             {QStringLiteral("OptionCode"), optionCode}});
    };
    lot(aiy, share, true, 880, 0, 26400, 34.10);
    lot(aiy, share, true, 500, 0, 17050, 0.0); // today's lot: 500 x 34.10 = 17,050 at cost
    lot(bsg, share, true, 200, 0, 7000, 36.40);
    lot(bsg, cfd, true, 100, 1, 5000, 55.00);
    lot(bsg, option, true, 20, 100, 2400, 1.50, QStringLiteral("BSGX"));
    lot(bsg, share, false, 500, 0, 19000, 36.40);
    const struct {
        int mode;
        std::vector<std::tuple<QString, double, bool>> slices; // label, value, short
    } cases[] = {
        // 30,008 + 17,050 = 47,058; the holdings sum to 62,838 = the priced values 45,788 + the cost 17,050.
        {2,
         // Largest, smallest, the next largest ...: no two small slices side by side.
         {{"AIY " + Money(47058), 47058, false},
          {"BSG [BSGX] " + Money(3000), 3000, false},
          {"BSG (Share) " + Money(7280), 7280, false},
          {"BSG (CFD) " + Money(5500), 5500, false},
          {"BSG short " + Money(-18200), 18200, true}}},
        // By cost, ordered by the priced value: shares 26,400 + 17,050 + 7,000 = 50,450 (priced 37,288), the CFD
        // 5,000 (5,500), the option 2,400 (3,000); the short's 19,000 apart.
        {4, {{"Share", 50450, false}, {"Option", 2400, false}, {"CFD", 5000, false}, {"Share short", 19000, true}}},
    };
    for (const auto &c : cases) {
        const std::vector<Slice> got = HoldingsSlices(db(), c.mode, {});
        ASSERT_EQ(got.size(), c.slices.size()) << c.mode;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].label, std::get<0>(c.slices[i])) << c.mode << " " << i;
            EXPECT_NEAR(got[i].value, std::get<1>(c.slices[i]), 1e-6) << c.mode << " " << i;
            EXPECT_EQ(got[i].isShort, std::get<2>(c.slices[i])) << c.mode << " " << i;
        }
    }
}

// The eight largest slices are named (the legend's room), the rest summed into one "Other" at the end,
// nothing left out; a slice too small for a label beside the pie is named in the legend alone.
TEST_F(HoldingsTest, SlicesBeyondTheLegendsRoomAreSummedIntoOther)
{
    const struct {
        int big;
        int small; // lots of 100 beside lots of 10,000
        std::size_t slices;
        const char *other; // the last slice's label, "" when no slice is folded
        double otherValue;
        std::size_t labelled; // slices with a label beside the pie
    } cases[] = {
        // 8 of the 10 large, then 2 x 10,000 + 50 x 100 = 25,000 (each small one 0.1 % of 105,000); the
        // "Other" is 23.8 %, each large one 9.5 %.
        {10, 50, 9, "Other (52) ", 25000, 9},
        // 100 of 50,100 is 0.2 %, but one slice left over is shown as it is, without a label.
        {5, 1, 6, "", 0, 5},
        // 60 of 100, each 1.7 % of 6,000: 8 named without a label, 52 x 100 = 5,200 (86.7 %) in "Other".
        {0, 60, 9, "Other (52) ", 5200, 1},
    };
    for (const auto &c : cases) {
        exec(QStringLiteral("DELETE FROM tblBuy"));
        exec(QStringLiteral("DELETE FROM tblCodes"));
        for (int i = 0; i < c.big + c.small; ++i)
            Open(Code(QStringLiteral("C%1").arg(i), 0), share, acc1, i < c.big ? 10000.0 : 100.0, 1, 0.0);
        const std::vector<Slice> got = HoldingsSlices(db(), 2, {});
        ASSERT_EQ(got.size(), c.slices) << c.big << "/" << c.small;
        double sum = 0;
        for (const Slice &slice : got)
            sum += slice.value;
        EXPECT_DOUBLE_EQ(sum, c.big * 10000.0 + c.small * 100.0);
        if (*c.other) {
            EXPECT_EQ(got.back().label, QLatin1String(c.other) + Money(c.otherValue));
            EXPECT_DOUBLE_EQ(got.back().value, c.otherValue);
        } else {
            EXPECT_FALSE(got.back().label.startsWith(QStringLiteral("Other")));
        }
        const auto labelled = std::count_if(got.begin(), got.end(), [](const Slice &s) { return s.labelled; });
        EXPECT_EQ(std::size_t(labelled), c.labelled) << c.big << "/" << c.small;
    }
}

TEST_F(HoldingsTest, ClosedLotsAreNotHoldings)
{
    const std::int32_t id = Open(xyz, share, acc1, 150.0, 100, 0.0);
    exec(QStringLiteral("UPDATE tblBuy SET TradeOpen = False WHERE Buy_ID = ?"), {id});
    for (int mode = 1; mode <= 4; ++mode)
        EXPECT_TRUE(HoldingsSlices(db(), mode, {}).empty()) << mode;
}

TEST_F(HoldingsTest, BreakdownWithoutOpenLots)
{
    const std::int32_t closed = Account(QStringLiteral("Closed"), false);
    Account(QStringLiteral("Empty"));
    Ledger(acc1, Day(2024, 1, 5), 900.0);
    Ledger(acc1, Day(2024, 3, 1), 1200.0);
    Ledger(acc1, Day(2024, 3, 1), 1100.0); // same day, entered later: the latest
    Ledger(acc1, Day(2024, 2, 1), 800.0); // entered late, dated earlier
    Ledger(closed, Day(2023, 5, 1), -250.0);
    const std::vector<Slice> s = BreakdownSlices(db());
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].label, QStringLiteral("Margin required ") + Money(0));
    EXPECT_EQ(s[0].value, 0);
    EXPECT_EQ(s[1].label, QStringLiteral("'Main' account equity ") + Money(1100) + QStringLiteral("   "));
    EXPECT_EQ(s[1].value, 1100);
    EXPECT_EQ(s[2].label, QStringLiteral("'Closed' account equity ") + Money(-250) + QStringLiteral("   "));
    EXPECT_EQ(s[2].value, -250);
}

TEST_F(HoldingsTest, BreakdownOfPositionsAndMargin)
{
    Lot({{QStringLiteral("Code_ID"), xyz},
         {QStringLiteral("Instrument_ID"), share},
         {QStringLiteral("TradeOpen"), true},
         {QStringLiteral("Long"), true},
         {QStringLiteral("tempPrice"), 2.0},
         {QStringLiteral("Opening_Qty"), 100.0},
         {QStringLiteral("TotalCost"), 150.0},
         {QStringLiteral("Margin"), 30.0}});
    Lot({{QStringLiteral("Code_ID"), abc},
         {QStringLiteral("Instrument_ID"), option},
         {QStringLiteral("TradeOpen"), true},
         {QStringLiteral("Long"), false},
         {QStringLiteral("tempPrice"), 0.5},
         {QStringLiteral("Opening_Qty"), 2.0},
         {QStringLiteral("SharesinOption"), 100.0},
         {QStringLiteral("TotalCost"), 80.0},
         {QStringLiteral("Margin"), zv::Variant::Null()}});
    Lot({{QStringLiteral("Code_ID"), abc},
         {QStringLiteral("Instrument_ID"), option},
         {QStringLiteral("TradeOpen"), true},
         {QStringLiteral("Long"), false},
         {QStringLiteral("tempPrice"), zv::Variant::Null()},
         {QStringLiteral("TotalCost"), 40.0},
         {QStringLiteral("Margin"), 12.5}});
    const std::vector<Slice> s = BreakdownSlices(db());
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].label, QStringLiteral("Share's ") + Money(200) + QStringLiteral("   "));
    EXPECT_EQ(s[1].label, QStringLiteral("Option's ") + Money(60) + QStringLiteral("   "));
    EXPECT_DOUBLE_EQ(s[1].value, 60);
    EXPECT_EQ(s[2].label, QStringLiteral("Margin required ") + Money(42.5));
}

} // namespace
