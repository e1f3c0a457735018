#include "Portfolio.h"
#include "ResultsTest.h"
#include "results/MonthResults.h"
#include "runtime/Regional.h"

#include <gtest/gtest.h>

using resultstest::MapRecord;
namespace month = results::month;

namespace {

// ---- one lot into the figures

struct LotCase {
    const char *name;
    MapRecord lot;
    std::vector<std::pair<int, double>> rows; // every other row stays 0
    double leveragedValue = 0, leveragedCost = 0;
};

MapRecord Open(bool isShort, double cost)
{
    return MapRecord{{"TradeOpen", true}, {"Short", isShort}, {"Long", !isShort}, {"TotalCost", cost}};
}

MapRecord Closed(bool isLong, zv::Variant result)
{
    return MapRecord{{"TradeOpen", false}, {"Long", isLong}, {"Short", !isLong}, {"ProfitLoss", result}};
}

class MonthLot : public ::testing::TestWithParam<LotCase> {};

TEST_P(MonthLot, AddsToItsRows)
{
    const LotCase &c = GetParam();
    results::MonthFigures f;
    results::AddMonthLot(c.lot, f);
    std::array<double, results::kMonthRows> expected{};
    for (const auto &[row, value] : c.rows)
        expected[std::size_t(row)] = value;
    for (int r = 0; r < results::kMonthRows; ++r)
        EXPECT_DOUBLE_EQ(f.row[std::size_t(r)], expected[std::size_t(r)]) << "row " << r;
    EXPECT_DOUBLE_EQ(f.leveragedValue, c.leveragedValue);
    EXPECT_DOUBLE_EQ(f.leveragedCost, c.leveragedCost);
}

INSTANTIATE_TEST_SUITE_P(
    Lots, MonthLot,
    ::testing::Values(
        LotCase{"LongStopBelowCost",
                Open(false, 10000).Set({{"intStopLoss", 9.0}, {"Opening_Qty", 1000.0}}),
                {{month::Heat, 1000}}},
        LotCase{"LongWithoutStop", Open(false, 10000), {{month::Heat, 10000}}},
        LotCase{"ShortStopAboveSale",
                Open(true, 5000)
                    .Set({{"intStopLoss", 5.6}, {"Opening_Qty", 1000.0}, {"Opening_Price", 5.0}, {"Instrument_ID", 2}}),
                {{month::Heat, 600}, {month::ShortStock, 5000}}},
        // A stop beyond the cost in the lot's favour takes heat away.
        LotCase{"StopInProfit",
                Open(false, 1000).Set({{"intStopLoss", 1.2}, {"Opening_Qty", 1000.0}}),
                {{month::Heat, -200}}},
        LotCase{"OptionStopCountsContractShares",
                Open(false, 600).Set({{"intStopLoss", 0.5}, {"Opening_Qty", 10.0}, {"SharesinOption", 100.0}}),
                {{month::Heat, 100}}},
        LotCase{"ShortCall",
                Open(true, 0).Set({{"Instrument_ID", 1},
                                   {"Call", true},
                                   {"SharesinOption", 100.0},
                                   {"Strike", 5.0},
                                   {"Opening_Qty", 10.0},
                                   {"intStopLoss", 0.0}}),
                {{month::ShortCalls, 5000}}},
        LotCase{"ShortPut",
                Open(true, 0).Set({{"Instrument_ID", 1},
                                   {"Put", true},
                                   {"SharesinOption", 100.0},
                                   {"Strike", 4.0},
                                   {"Opening_Qty", 2.0}}),
                {{month::ShortPuts, 800}}},
        // A warrant or CFD is short stock here.
        LotCase{"ShortWarrant",
                Open(true, 0).Set({{"Instrument_ID", 3}, {"Opening_Qty", 500.0}, {"Opening_Price", 4.0}}),
                {{month::ShortStock, 2000}}},
        LotCase{"ClosedShortLotHasNoExposure",
                Closed(false, -50.0).Set({{"Opening_Qty", 500.0}, {"Opening_Price", 4.0}, {"TotalCost", 2000.0}}),
                {{month::Realised, -50}, {month::ShortResult, -50}}},
        LotCase{"ClosedLong", Closed(true, 125.5), {{month::Realised, 125.5}, {month::LongResult, 125.5}}},
        LotCase{"ClosedWithoutResult", Closed(true, zv::Variant::Null()), {}},
        LotCase{"FeesTaxAndFinance",
                Closed(true, 0.0).Set({{"BrokerageIn", 18.0},
                                       {"BrokerageOut", 19.0},
                                       {"OCHFees", 1.5},
                                       {"OCH_Out", 2.5},
                                       {"GST", 1.8},
                                       {"GST_Out", 1.9},
                                       {"Finance_Total", -7.0}}),
                {{month::Fees, 41}, {month::Tax, 3.7}, {month::Finance, -7}}},
        LotCase{"OpenLongPriced",
                Open(false, 1000).Set({{"tempPrice", 2.2}, {"tempValue", 1100.0}}),
                {{month::Heat, 1000}, {month::Unrealised, 100}}},
        LotCase{"OpenShortPricedLessItsOpeningFees",
                Open(true, 1000)
                    .Set({{"tempPrice", 1.8},
                          {"tempValue", 900.0},
                          {"BrokerageIn", 18.0},
                          {"OCHFees", 2.0},
                          {"Opening_Qty", 500.0},
                          {"Opening_Price", 2.0}}),
                {{month::Heat, 1000}, {month::Unrealised, 80}, {month::Fees, 20}, {month::ShortStock, 1000}}},
        LotCase{"LeveragedWithoutPrice", Open(false, 1000).Set({{"LVG", 50.0}}), {{month::Heat, 1000}}, 500, 500},
        LotCase{"LeveragedPriced",
                Open(false, 1000).Set({{"LVG", 50.0}, {"tempPrice", 1.0}, {"tempValue", 1200.0}}),
                {{month::Heat, 1000}, {month::Unrealised, 200}},
                600,
                500},
        LotCase{"ClosedLeveragedCountsNoMargin", Closed(true, 0.0).Set({{"LVG", 50.0}, {"TotalCost", 1000.0}}), {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the closing steps and the texts

class MonthTexts : public ::testing::Test {
protected:
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    static QString Text(const results::MonthFigures &f, int row)
    {
        return results::FormatMonthResults(f, 2).text[std::size_t(row)];
    }
};

TEST_F(MonthTexts, HeatPercentage)
{
    const struct {
        double heat, cash;
        const char *text;
    } table[] = {
        {1250, 50000, "2.50%"},  {1, 30000, "0.003%"},
        {-300, 10000, "-3.00%"}, {500, 0.004, "---"}, // the cash rounds to 0.00
        {500, -100, "---"},      {0, 50000, "---"},
    };
    for (const auto &c : table) {
        results::MonthFigures f;
        f.row[month::Heat] = c.heat;
        f.row[month::TotalCash] = c.cash;
        results::FinishMonth(f);
        EXPECT_EQ(Text(f, month::HeatPercent), c.text) << c.heat << " of " << c.cash;
    }
}

TEST_F(MonthTexts, CashMarginAndDeductions)
{
    results::MonthFigures f;
    f.row[month::TotalCash] = 20000; // the closing balances
    f.row[month::Fees] = 40;
    f.row[month::Finance] = -20;
    f.unpostedFinance = -12.5; // the rest went to the ledger with its close
    f.row[month::Unrealised] = 300;
    f.row[month::ShortStock] = 4000;
    f.row[month::ShortCalls] = 5000;
    f.leveragedValue = 0.125; // halves go to the even cent
    f.leveragedCost = 1.375;
    results::FinishMonth(f);
    // The closing balances plus the unrealised result; the fees are already out of the ledger.
    EXPECT_EQ(Text(f, month::TotalCash), "$20,300.00");
    EXPECT_EQ(Text(f, month::Margin), "-$0.12");
    EXPECT_EQ(Text(f, month::MarkToMarket), "-$1.25");
    EXPECT_EQ(Text(f, month::Closing), "$20,287.38");
    EXPECT_EQ(Text(f, month::Fees), "-$40.00");
    EXPECT_EQ(Text(f, month::Tax), "-$0.00");
    EXPECT_EQ(Text(f, month::Exposure), "$9,000.00");
    EXPECT_EQ(Text(f, month::Heat), "$0.00");
    EXPECT_EQ(Text(f, month::Finance), "-$20.00");
    EXPECT_EQ(Text(f, 10), "");
    EXPECT_EQ(Text(f, 15), "");
}

// ---- the period read from a portfolio

class MonthRead : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        zvtest::PortfolioTest::SetUp();
        for (const auto &[id, active] : {std::pair{1, true}, {2, true}, {3, false}})
            exec("INSERT INTO tblAccount (Account_ID, Accountname, Active, Account_Type_ID) VALUES (?, ?, ?, 1)",
                 {id, QStringLiteral("Account %1").arg(id), active});
    }
    void Line(int id, int account, int day, double balance, int month = 6)
    {
        exec("INSERT INTO tblLog (log_ID, Account_ID, Log_date, Balance) VALUES (?, ?, ?, ?)",
             {id, account, zv::Date::FromYMD(2024, month, day), balance});
    }
    // A lot opened and closed on the same day.
    void Lot(int account, int system, int day, double fees, double result)
    {
        exec("INSERT INTO tblBuy (Account_ID, System_ID, BuyDate, SoldDate, TradeOpen, Long, BrokerageIn, "
             "ProfitLoss) VALUES (?, ?, ?, ?, False, True, ?, ?)",
             {account, system, zv::Date::FromYMD(2024, 6, day), zv::Date::FromYMD(2024, 6, day), fees, result});
    }
    void Dividend(int account, int status, int day, double total, double reinvested)
    {
        exec("INSERT INTO tblDividend (Account_ID, System_ID, Dividend_Status_ID, Date_Paid, TotalDividend, "
             "TotalReinvestment) VALUES (?, 1, ?, ?, ?, ?)",
             {account, status, zv::Date::FromYMD(2024, 6, day), total, reinvested});
    }
    results::MonthFigures Read(long account = 0, long system = 0, int first = 1, int last = 30)
    {
        return results::ReadMonthResults(db(), {QDate(2024, 6, first), QDate(2024, 6, last), account, system});
    }
};

TEST_F(MonthRead, CashIsTheLedgerBalanceBeforeAndAtTheEndOfThePeriod)
{
    // Entered out of order: the later keys carry the earlier dates.
    Line(10, 1, 31, 250, 5); // the end of May
    Line(9, 1, 20, 900);
    Line(5, 1, 3, 350);
    Line(4, 1, 3, 300);
    Line(2, 1, 25, 1000);
    Line(3, 1, 25, 1100);
    Line(1, 1, 28, 1200); // after the period's end below
    Line(7, 3, 3, 99999); // an inactive account
    results::MonthFigures f = Read(0, 0, 1, 26);
    // The opening is what the account held before the period's first line, not the balance after it.
    EXPECT_DOUBLE_EQ(f.row[month::Opening], 250);
    EXPECT_DOUBLE_EQ(f.row[month::TotalCash], 1100);
    EXPECT_DOUBLE_EQ(f.row[month::Closing], 1100);
    // From the 4th: the later of the two lines of the 3rd.
    EXPECT_DOUBLE_EQ(Read(0, 0, 4, 26).row[month::Opening], 350);
    // An account without lines in the period holds its last balance before it at both ends.
    Line(20, 2, 1, 5000);
    f = Read(0, 0, 2, 26);
    EXPECT_DOUBLE_EQ(f.row[month::Opening], 5250);
    EXPECT_DOUBLE_EQ(f.row[month::TotalCash], 6100);
    f = Read(0, 0, 1, 26);
    EXPECT_DOUBLE_EQ(f.row[month::Opening], 250);
    EXPECT_DOUBLE_EQ(f.row[month::TotalCash], 6100);
}

TEST_F(MonthRead, ALotsClosingSideCountsInTheMonthItClosed)
{
    // Bought in May and sold in June; bought in June and sold in July.
    exec("INSERT INTO tblBuy (Account_ID, System_ID, BuyDate, SoldDate, TradeOpen, Long, BrokerageIn, GST, "
         "BrokerageOut, GST_Out, Finance_Total, ProfitLoss) VALUES (1, 1, ?, ?, False, True, 20, 2, 30, 3, -5, 400)",
         {zv::Date::FromYMD(2024, 5, 10), zv::Date::FromYMD(2024, 6, 16)});
    exec("INSERT INTO tblBuy (Account_ID, System_ID, BuyDate, SoldDate, TradeOpen, Short, OCHFees, BrokerageIn, GST, "
         "BrokerageOut, OCH_Out, GST_Out, Finance_Total, ProfitLoss) VALUES (1, 1, ?, ?, False, True, 1, 15, 1.5, "
         "25, 2, 2.5, -3, 99)",
         {zv::Date::FromYMD(2024, 6, 5), zv::Date::FromYMD(2024, 7, 2)});
    // Bought and sold in June: its close's ledger line has already taken its finance.
    exec("INSERT INTO tblBuy (Account_ID, System_ID, BuyDate, SoldDate, TradeOpen, Long, Finance_Total) VALUES "
         "(1, 1, ?, ?, False, True, -4)",
         {zv::Date::FromYMD(2024, 6, 8), zv::Date::FromYMD(2024, 6, 20)});
    const struct {
        int month, last;
        double fees, tax, finance, realised, longResult, shortResult;
        double closing; // no ledger lines: the finance not yet in the ledger
    } table[] = {
        // June: the first lot's closing side, the second's opening side and finance.
        {6, 30, 30 + 15 + 1, 3 + 1.5, -3 - 4, 400, 400, 0, -3},
        // July: the second lot's closing side and its result.
        {7, 31, 25 + 2, 2.5, 0, 99, 0, 99, 0},
        // May: the first lot's opening side and finance; no result until it closes.
        {5, 31, 20, 2, -5, 0, 0, 0, -5},
    };
    for (const auto &c : table) {
        const results::MonthFigures f =
            results::ReadMonthResults(db(), {QDate(2024, c.month, 1), QDate(2024, c.month, c.last), 0, 0});
        EXPECT_DOUBLE_EQ(f.row[month::Fees], c.fees) << c.month;
        EXPECT_DOUBLE_EQ(f.row[month::Tax], c.tax) << c.month;
        EXPECT_DOUBLE_EQ(f.row[month::Finance], c.finance) << c.month;
        EXPECT_DOUBLE_EQ(f.row[month::Realised], c.realised) << c.month;
        EXPECT_DOUBLE_EQ(f.row[month::LongResult], c.longResult) << c.month;
        EXPECT_DOUBLE_EQ(f.row[month::ShortResult], c.shortResult) << c.month;
        EXPECT_DOUBLE_EQ(f.row[month::TotalCash], 0) << c.month;
        EXPECT_DOUBLE_EQ(f.row[month::Closing], c.closing) << c.month;
    }
}

TEST_F(MonthRead, FiltersNarrowTheLotsOnly)
{
    Line(1, 1, 2, 1000);
    Line(2, 2, 2, 500);
    Dividend(1, 1, 5, 100, 20);
    Dividend(2, 1, 6, 50, 0);
    Dividend(1, 2, 7, 777, 0); // forecast
    exec("INSERT INTO tblDividend (Account_ID, Dividend_Status_ID, Date_Paid, TotalDividend) VALUES (1, 1, ?, 400)",
         {zv::Date::FromYMD(2024, 7, 1)});
    Lot(1, 1, 3, 10, 100);
    Lot(1, 2, 4, 20, -40);
    Lot(2, 2, 5, 40, 60);
    exec("INSERT INTO tblBuy (Account_ID, System_ID, BuyDate, TradeOpen, Long, BrokerageIn, ProfitLoss) VALUES "
         "(1, 1, ?, False, True, 80, 1000)",
         {zv::Date::FromYMD(2024, 5, 31)}); // opened before the period: nothing
    const struct {
        long account, system;
        double fees, realised;
    } table[] = {{0, 0, 70, 120}, {1, 0, 30, 60}, {0, 2, 60, 20}, {1, 2, 20, -40}, {2, 1, 0, 0}};
    for (const auto &c : table) {
        const results::MonthFigures f = Read(c.account, c.system);
        EXPECT_DOUBLE_EQ(f.row[month::Fees], c.fees) << c.account << "/" << c.system;
        EXPECT_DOUBLE_EQ(f.row[month::Realised], c.realised) << c.account << "/" << c.system;
        EXPECT_DOUBLE_EQ(f.row[month::Opening], 0); // no line before June
        EXPECT_DOUBLE_EQ(f.row[month::TotalCash], 1500); // the ledger is already after the fees
        EXPECT_DOUBLE_EQ(f.row[month::Dividends], 170);
    }
}

TEST_F(MonthRead, EmptyPortfolioReadsZeros)
{
    const results::MonthFigures f = Read();
    for (int r = 0; r < results::kMonthRows; ++r)
        EXPECT_EQ(f.row[std::size_t(r)], 0) << r;
    EXPECT_FALSE(f.heatShown);
}

} // namespace
