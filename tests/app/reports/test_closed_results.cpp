/*
 * Checks the figures drawn from closed lots and ledger lines: a lot's net result, wins against
 * donations, income by month, one bar per trade and balances at each month's end. Each database
 * test writes its rows with Close, Lot or Ledger, calls the report function on the same database
 * and compares the result with sums worked out by hand. Rows stay for the length of a test, so
 * later expectations often build on earlier rows. The monthly functions are given a fixed day as
 * today, which keeps their sixteen-month window still.
 */
#include "ChartsFixture.h"
#include "common/SettingsStore.h"
#include "reports/ClosedResults.h"

#include "runtime/Clock.h"
#include "runtime/Format.h"

#include <optional>

using namespace reports;
using zvtest::ChartsFixture;

namespace {

class ClosedResultsTest : public ChartsFixture {
protected:
    void SetUp() override
    {
        ChartsFixture::SetUp();
        share = Instrument(QStringLiteral("Share"));
        option = Instrument(QStringLiteral("Option"), true, true);
        acc1 = Account(QStringLiteral("Main"));
        acc2 = Account(QStringLiteral("Second"));
        sys = System(QStringLiteral("Trend"));
        // The bar labels end in this text, as in "XYZ.AX".
        Exchange(1, QStringLiteral(".AX"));
        xyz = Code(QStringLiteral("XYZ"), 0, 1);
    }

    // The tests name only the fields that matter to them. Designated initialisers must follow the
    // order of declaration, so moving a field breaks the calls that name it.
    struct Closed {
        double profit = 0;
        std::optional<double> finance = std::nullopt;
        zv::Date sold = Day(2024, 3, 10);
        std::int32_t instrument = 0; // 0: the share
        bool call = false;
        bool insurance = false;
        std::int32_t account = 0; // 0: the first
        QString optionCode = QString(); // empty: Null
        std::int32_t code = 0; // 0: XYZ
    };
    std::int32_t Close(const Closed &c)
    {
        return Lot(
            {{QStringLiteral("Code_ID"), c.code ? c.code : xyz},
             {QStringLiteral("Instrument_ID"), c.instrument ? c.instrument : share},
             {QStringLiteral("Account_ID"), c.account ? c.account : acc1},
             {QStringLiteral("System_ID"), sys},
             {QStringLiteral("TradeOpen"), false},
             {QStringLiteral("SoldDate"), c.sold},
             {QStringLiteral("ProfitLoss"), c.profit},
             {QStringLiteral("Finance_Total"), c.finance ? zv::Variant(*c.finance) : zv::Variant::Null()},
             {QStringLiteral("Call"), c.call},
             {QStringLiteral("Put"), !c.call},
             {QStringLiteral("Insurance"), c.insurance},
             {QStringLiteral("OptionCode"), c.optionCode.isEmpty() ? zv::Variant::Null() : zv::Variant(c.optionCode)}});
    }
    // Selects just the columns NetResultColumns names, so the list is tested together with
    // ClosedLotNet, which reads the row the recordset stands on after Open.
    zv::Currency Net(std::int32_t id, bool includeFees)
    {
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("SELECT ") + NetResultColumns() + QStringLiteral(" FROM tblBuy WHERE Buy_ID = ?"), db(),
                zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {id});
        return ClosedLotNet(rs, includeFees);
    }
    // The leading false goes with a bounded period. A default ChartPeriod takes in every date, as
    // the lots of 1950 and 2999 show below.
    static ChartPeriod Between(const zv::Date &first, const zv::Date &last) { return {false, first, last}; }

    std::int32_t share = 0, option = 0, acc1 = 0, acc2 = 0, sys = 0, xyz = 0;
};

TEST_F(ClosedResultsTest, TheNetResultOfALot)
{
    // ProfitLoss, Finance_Total, the six fees (1 each), GST and GST_Out -> net without and with fees
    const struct {
        // One fee value fills six columns and one tax value fills both GST columns. First case:
        // 100 + 5.5 = 105.5, less 6 x 1 = 99.5; the GST of 10 is not taken off. Null counts as 0.
        zv::Variant profit, finance, fee, tax;
        const char *without, *with;
    } cases[] = {
        {100.0, 5.5, 1.0, 10.0, "105.5", "99.5"},
        {100.0, zv::Variant::Null(), 1.0, 10.0, "100", "94"},
        {-20.25, -0.125, 0.5, 3.0, "-20.375", "-23.375"},
        {zv::Variant::Null(), zv::Variant::Null(), zv::Variant::Null(), 7.0, "0", "0"},
    };
    for (const auto &c : cases) {
        const std::int32_t id = Lot({{QStringLiteral("Code_ID"), xyz},
                                     {QStringLiteral("ProfitLoss"), c.profit},
                                     {QStringLiteral("Finance_Total"), c.finance},
                                     {QStringLiteral("OCHFees"), c.fee},
                                     {QStringLiteral("BrokerageIn"), c.fee},
                                     {QStringLiteral("BrokerageOut"), c.fee},
                                     {QStringLiteral("OCH_Out"), c.fee},
                                     {QStringLiteral("StampDutyIn"), c.fee},
                                     {QStringLiteral("StampDutyOut"), c.fee},
                                     {QStringLiteral("GST"), c.tax},
                                     {QStringLiteral("GST_Out"), c.tax}});
        // Compared as text, so the exact decimals count: -20.25 - 0.125 = -20.375, and less 6 x
        // 0.5 it is -23.375.
        EXPECT_EQ(Net(id, false).ToString(), QLatin1String(c.without)) << c.without;
        EXPECT_EQ(Net(id, true).ToString(), QLatin1String(c.with)) << c.with;
    }
}

TEST(WinLossTitle, ThePercentageOfWinningTrades)
{
    // The share is wins / (wins + donations), so 2 of 3 gives 66.67. At most two decimals are
    // shown, but at least one stays: "50.0", not "50".
    const struct {
        int wins, donations;
        const char *title;
    } cases[] = {{2, 1, "66.67"}, {1, 1, "50.0"}, {3, 1, "75.0"}, {1, 2, "33.33"}, {0, 4, "0.0"}, {5, 0, "100.0"}};
    for (const auto &c : cases) {
        WinLoss w;
        w.wins = c.wins;
        w.donations = c.donations;
        EXPECT_EQ(WinLossTitle(w), QStringLiteral("% of profitable trades ") + QLatin1String(c.title) + u'%');
    }
}

TEST_F(ClosedResultsTest, WinsDonationsAndTheOptionSides)
{
    Close({.profit = 50});
    Close({.profit = 0}); // exactly 0 is a donation
    // The finance amount is part of the result: 10 - 10 = 0, so a lot with a positive ProfitLoss
    // is still a donation.
    Close({.profit = 10, .finance = -10.0}); // nets to 0
    Close({.profit = 30, .instrument = option, .call = true});
    Close({.profit = -5, .instrument = option, .call = true});
    Close({.profit = 8, .instrument = option});
    Close({.profit = -8, .instrument = option});
    Close({.profit = -9, .instrument = option});
    // The nets are 50, 0, 0, 30, -5, 8, -8 and -9: three above 0 and five not. Of the options, the
    // calls give 30 and -5, the puts 8, -8 and -9.
    const WinLoss all = CountWins(db(), {}, {}, false, false);
    EXPECT_EQ(all.trades, 8);
    EXPECT_EQ(all.wins, 3);
    EXPECT_EQ(all.donations, 5);
    EXPECT_TRUE(all.optionTrades);
    EXPECT_EQ(std::make_tuple(all.putWins, all.putLosses, all.callWins, all.callLosses), std::make_tuple(1, 2, 1, 1));

    // The share filter leaves 50, 0 and 0. Their Put flag is set, yet no option trades are
    // reported.
    const WinLoss shares = CountWins(db(), {}, {share, 0, 0}, false, false);
    EXPECT_EQ(std::make_tuple(shares.wins, shares.donations, shares.optionTrades), std::make_tuple(1, 2, false));
}

TEST_F(ClosedResultsTest, FeesCanTurnAWinIntoADonation)
{
    Lot({{QStringLiteral("Code_ID"), xyz},
         {QStringLiteral("Instrument_ID"), share},
         {QStringLiteral("TradeOpen"), false},
         {QStringLiteral("SoldDate"), Day(2024, 3, 1)},
         {QStringLiteral("ProfitLoss"), 10.0},
         {QStringLiteral("BrokerageIn"), 6.0},
         {QStringLiteral("BrokerageOut"), 6.0},
         {QStringLiteral("GST"), 100.0}});
    // Without fees the net is 10, a win; with them it is 10 - 6 - 6 = -2.
    EXPECT_EQ(CountWins(db(), {}, {}, false, false).wins, 1);
    EXPECT_EQ(CountWins(db(), {}, {}, false, true).wins, 0);
}

TEST_F(ClosedResultsTest, InsuranceTradesCountOnlyWhenTheSettingSaysSo)
{
    Close({.profit = 50});
    Close({.profit = -50, .insurance = true});
    // The missing setting has to be the first case: a value saved by one pass is still there in
    // the next.
    const struct {
        const char *setting; // nullptr: missing
        bool counted;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", true}};
    for (const auto &c : cases) {
        if (c.setting)
            AppRegistry->SaveSetting(QStringLiteral("Settings"), QStringLiteral("Insurance"),
                                     QString::fromLatin1(c.setting));
        EXPECT_EQ(InsuranceCounted(), c.counted) << (c.setting ? c.setting : "missing");
        EXPECT_EQ(CountWins(db(), {}, {}, InsuranceCounted(), false).trades, c.counted ? 2 : 1);
    }
}

TEST_F(ClosedResultsTest, ThePeriodAndTheFiltersNarrowTheTrades)
{
    Close({.profit = 1, .sold = Day(1950, 1, 1)});
    // 16:30 lies after the midnight that ends the march period below, so the bound has to cover
    // the whole day. The lot of 1 April must stay out.
    Close({.profit = 1, .sold = zv::Date::FromYMDHMS(2024, 3, 31, 16, 30, 0)}); // the last day counts whole
    Close({.profit = 1, .sold = Day(2024, 3, 1), .account = acc2});
    Close({.profit = 1, .sold = Day(2024, 4, 1)});
    Close({.profit = 1, .sold = Day(2999, 12, 31)});
    const ChartPeriod march = Between(Day(2024, 3, 1), Day(2024, 3, 31));
    // March holds two lots, those of the 31st and the 1st; the second belongs to acc2, so the acc1
    // filter leaves one. sys + 1 is an id that no lot uses.
    const struct {
        ChartPeriod period;
        ChartFilters filters;
        int trades;
    } cases[] = {
        {{}, {}, 5},
        {march, {}, 2},
        {march, {0, acc1, 0}, 1},
        {march, {0, 0, sys + 1}, 0},
        {Between(Day(2024, 3, 31), Day(2024, 3, 31)), {}, 1},
        {{}, {option, 0, 0}, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CountWins(db(), c.period, c.filters, false, false).trades, c.trades);
        // One bar per trade, so both functions must agree on which lots the period and filters let
        // through.
        EXPECT_EQ(int(TradeResults(db(), c.period, c.filters, false).size()), c.trades);
    }
}

TEST_F(ClosedResultsTest, TheMonthlyIncomeOfMarch2024)
{
    // The window's first day, index 0; the next lot, one day earlier, must not reach the total.
    Close({.profit = 100, .sold = Day(2022, 12, 1)});
    Close({.profit = 999, .sold = Day(2022, 11, 30)}); // before the window
    Close({.profit = 40.5, .finance = 2.0, .sold = Day(2024, 3, 31)});
    Close({.profit = -10, .sold = Day(2024, 3, 2)});
    Close({.profit = 7, .sold = Day(2024, 1, 15), .account = acc2});
    // Has a fee, so February (index 14) tells the two modes apart: 5 - 2 = 3 with fees, 5 without.
    Lot({{QStringLiteral("Code_ID"), xyz},
         {QStringLiteral("TradeOpen"), false},
         {QStringLiteral("SoldDate"), Day(2024, 2, 2)},
         {QStringLiteral("ProfitLoss"), 5.0},
         {QStringLiteral("BrokerageIn"), 2.0},
         {QStringLiteral("Account_ID"), acc1}});
    // The window runs to the end of this month, not to this day, so the sale of 31 March still
    // counts: 40.5 + 2 - 10 = 32.5.
    const zv::Date today = Day(2024, 3, 20);
    const MonthlyIncome with = MonthlyProfitLoss(db(), {}, today, true, QStringLiteral("dd/MM/yyyy"));
    ASSERT_EQ(with.columns.size(), 16u);
    EXPECT_EQ(with.columns.front().label, QStringLiteral("Dec 22"));
    EXPECT_EQ(with.columns.front().value, QStringLiteral("100"));
    EXPECT_EQ(with.columns[1].label, QStringLiteral("Jan 23"));
    EXPECT_EQ(with.columns[1].value, QStringLiteral("0"));
    EXPECT_EQ(with.columns[13].value, QStringLiteral("7"));
    EXPECT_EQ(with.columns[14].value, QStringLiteral("3"));
    EXPECT_EQ(with.columns.back().label, QStringLiteral("Mar 24"));
    EXPECT_EQ(with.columns.back().value, QStringLiteral("32.5"));
    // 100 + 7 + 3 + 32.5 = 142.5.
    EXPECT_EQ(with.title, QStringLiteral("Income from [01/12/2022] to [31/03/2024] including fees = ") + Money(142.5));

    // The account filter drops the 7 of January and the fee is not taken off: 100 + 5 + 32.5 =
    // 137.5.
    const MonthlyIncome without = MonthlyProfitLoss(db(), {0, acc1, 0}, today, false, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(without.columns[13].value, QStringLiteral("0"));
    EXPECT_EQ(without.columns[14].value, QStringLiteral("5"));
    EXPECT_EQ(without.title,
              QStringLiteral("Income from [01/12/2022] to [31/03/2024] EXCLUDING fees = ") + Money(137.5));
}

TEST_F(ClosedResultsTest, TradeBarsAreLabelledUpToTenTrades)
{
    const std::int32_t lost = Code(QStringLiteral("LOST"), 0, 77); // no such exchange
    Close({.profit = 1, .code = lost});
    // Entered second but sold a day before the default date, so it comes first: bars follow the
    // sale date. Its label uses the option code instead of the share's code.
    Close({.profit = 5, .sold = Day(2024, 3, 9), .instrument = option, .optionCode = QStringLiteral("XYZKL9")});
    for (int i = 0; i < 8; ++i)
        Close({.profit = double(-i), .sold = Day(2024, 3, 20)});
    std::vector<Column> bars = TradeResults(db(), {}, {}, false);
    // Ten lots are closed, but the one whose code has no exchange gives no bar: 1 option + 8
    // shares = 9.
    ASSERT_EQ(bars.size(), 9u);
    EXPECT_EQ(bars[0].label, QStringLiteral("XYZKL9.AX"));
    EXPECT_EQ(bars[0].value, Money(5));
    EXPECT_EQ(bars[1].label, QStringLiteral("XYZ.AX"));
    EXPECT_EQ(bars[8].value, Money(-7));

    Close({.profit = 2, .sold = Day(2024, 3, 21)});
    bars = TradeResults(db(), {}, {}, false);
    ASSERT_EQ(bars.size(), 10u);
    for (const Column &bar : bars)
        EXPECT_FALSE(bar.label.isEmpty());
    // The eleventh bar clears the labels of all bars, not just its own; the values stay.
    Close({.profit = 3, .sold = Day(2024, 3, 22)});
    bars = TradeResults(db(), {}, {}, false);
    ASSERT_EQ(bars.size(), 11u);
    for (const Column &bar : bars)
        EXPECT_TRUE(bar.label.isEmpty());
    EXPECT_EQ(bars.back().value, Money(3));
}

TEST_F(ClosedResultsTest, BalancesAtTheEndOfEachMonth)
{
    const zv::Date today = Day(2024, 3, 20); // the window runs from December 2022
    auto values = [&] {
        QStringList out;
        for (const Column &c : MonthlyBalances(db(), today))
            out << c.value;
        return out;
    };
    // Expands the months where the balance changes into sixteen values: {6, "300"} gives six "0"
    // and then ten "300". The pairs must be in rising month order, since a pair that is passed
    // over blocks those after it.
    auto filled = [](std::initializer_list<std::pair<int, const char *>> from) {
        QStringList out;
        QString value = QStringLiteral("0");
        auto it = from.begin();
        for (int k = 0; k < 16; ++k) {
            if (it != from.end() && it->first == k)
                value = QLatin1String((it++)->second);
            out << value;
        }
        return out;
    };

    // Switched off so that acc1 alone makes up the first balances; it is switched on again further
    // down.
    exec(QStringLiteral("UPDATE tblAccount SET Active = False WHERE Account_ID = ?"), {acc2});
    // One account with lines in one month: 0 before, the month's last balance from it on.
    Ledger(acc1, Day(2023, 6, 30), 300.0);
    // Entered after the line of 30 June but dated before it: the date decides first, so 300 stays
    // the month's balance.
    Ledger(acc1, Day(2023, 6, 3), 100.0);
    // 18:00 on the last day, so a cut at that day's midnight would miss the line and June would
    // show 100.
    const zv::Date june30(Day(2023, 6, 30).Serial() + 0.75);
    exec(QStringLiteral("UPDATE tblLog SET Log_date = ? WHERE Balance = 300"), {june30});
    EXPECT_EQ(values(), filled({{6, "300"}}));
    EXPECT_EQ(MonthlyBalances(db(), today)[6].label, QStringLiteral("Jun 23"));

    // A balance of exactly 0 is the balance; the same day's later line wins.
    Ledger(acc1, Day(2023, 9, 10), 50.0);
    // A 0 must replace the 300 from September (index 9) on; treating 0 as no balance would carry
    // 300 forward.
    Ledger(acc1, Day(2023, 9, 10), 0.0);
    EXPECT_EQ(values(), filled({{6, "300"}, {9, "0"}}));

    // Lines before the window carry in; a Null balance reads 0.
    Ledger(acc1, Day(2021, 1, 1), 80.0);
    Ledger(acc1, Day(2024, 2, 1), zv::Variant::Null());
    // The line of 2021 gives 80 from the window's first month until June's 300 replaces it.
    EXPECT_EQ(values(), filled({{0, "80"}, {6, "300"}, {9, "0"}, {14, "0"}}));

    // Two active accounts are summed.
    exec(QStringLiteral("UPDATE tblAccount SET Active = True WHERE Account_ID = ?"), {acc2});
    Ledger(acc2, Day(2023, 1, 31), 1000.5);
    // acc2 has no line before 31 January 2023, so it adds nothing in index 0. After that 80 +
    // 1000.5 = 1080.5, 300 + 1000.5 = 1300.5 and 0 + 1000.5 = 1000.5.
    EXPECT_EQ(values(), filled({{0, "80"}, {1, "1080.5"}, {6, "1300.5"}, {9, "1000.5"}, {14, "1000.5"}}));

    // No active account: sixteen labelled months at 0.
    exec(QStringLiteral("UPDATE tblAccount SET Active = False"));
    EXPECT_EQ(values(), filled({}));
    EXPECT_EQ(MonthlyBalances(db(), today).back().label, QStringLiteral("Mar 24"));
}

} // namespace
