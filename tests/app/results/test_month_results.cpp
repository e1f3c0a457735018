#include "Portfolio.h"
#include "ResultsTest.h"
#include "results/MonthResults.h"
#include "runtime/Clock.h"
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
    results::LotSides sides{};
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
    results::AddMonthLot(c.lot, f, c.sides);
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
        // The finance is the log's, by its days: the lot's total counts nowhere here.
        LotCase{"FeesAndTax",
                Closed(true, 0.0).Set({{"BrokerageIn", 18.0},
                                       {"BrokerageOut", 19.0},
                                       {"OCHFees", 1.5},
                                       {"OCH_Out", 2.5},
                                       {"GST", 1.8},
                                       {"GST_Out", 1.9},
                                       {"Finance_Total", -7.0}}),
                {{month::Fees, 41}, {month::Tax, 3.7}}},
        // At the price of the period's end, 500 x 2.20 = 1,100, whatever price and value are stored.
        LotCase{"OpenLongPriced",
                Open(false, 1000).Set({{"tempPrice", 9.0}, {"Opening_Qty", 500.0}, {"tempValue", 999.0}}),
                {{month::Heat, 1000}, {month::Unrealised, 100}},
                0,
                0,
                {true, true, true, 2.2}},
        // 10 contracts of 100 at 0.80 = 800 against a cost of 600.
        LotCase{"OpenOptionPricedByItsContracts",
                Open(false, 600).Set({{"Opening_Qty", 10.0}, {"SharesinOption", 100.0}}),
                {{month::Heat, 600}, {month::Unrealised, 200}},
                0,
                0,
                {true, true, true, 0.8}},
        // Closed after the period's end: valued at the end's price, 500 x 2.20, not at its later sale's.
        LotCase{"HeldThenClosedLater",
                Closed(true, 250.0).Set({{"TotalCost", 1000.0}, {"Closing_Price", 2.4}, {"Opening_Qty", 500.0}}),
                {{month::Heat, 1000}, {month::Unrealised, 100}},
                0,
                0,
                {false, false, true, 2.2}},
        // An unpriced lot is valued at nothing, whatever a corporate action stored.
        LotCase{"OpenUnpricedWithAStoredValue",
                Open(false, 1000).Set({{"tempValue", 6000.0}, {"Opening_Qty", 50.0}}),
                {{month::Heat, 1000}}},
        // Bought in the period and sold after it: its opening fees, and what the end holds.
        LotCase{"OpenedNotYetClosed",
                Closed(true, 80.0).Set({{"TotalCost", 1000.0}, {"BrokerageIn", 20.0}, {"BrokerageOut", 25.0}}),
                {{month::Fees, 20}, {month::Heat, 1000}},
                0,
                0,
                {true, false, true}},
        LotCase{"OpenShortPricedLessItsOpeningFees",
                Open(true, 1000)
                    .Set({{"BrokerageIn", 18.0}, {"OCHFees", 2.0}, {"Opening_Qty", 500.0}, {"Opening_Price", 2.0}}),
                {{month::Heat, 1000}, {month::Unrealised, 80}, {month::Fees, 20}, {month::ShortStock, 1000}},
                0,
                0,
                {true, true, true, 1.8}},
        LotCase{"LeveragedWithoutPrice", Open(false, 1000).Set({{"LVG", 50.0}}), {{month::Heat, 1000}}, 500, 500},
        LotCase{"LeveragedPriced",
                Open(false, 1000).Set({{"LVG", 50.0}, {"Opening_Qty", 1000.0}}),
                {{month::Heat, 1000}, {month::Unrealised, 200}},
                600,
                500,
                {true, true, true, 1.2}},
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
    EXPECT_EQ(Text(f, month::Tax), "$0.00"); // nothing to deduct: no negative zero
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
    void Dividend(int account, int system, int status, int day, double total, double reinvested)
    {
        exec("INSERT INTO tblDividend (Account_ID, System_ID, Dividend_Status_ID, Date_Paid, TotalDividend, "
             "TotalReinvestment) VALUES (?, ?, ?, ?, ?, ?)",
             {account, system, status, zv::Date::FromYMD(2024, 6, day), total, reinvested});
    }
    results::MonthFigures Read(long account = 0, long system = 0, int first = 1, int last = 30, int month = 6)
    {
        return results::ReadMonthResults(db(), {QDate(2024, month, first), QDate(2024, month, last), account, system});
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
    // Bought in May and sold in June; bought in June and sold in July; bought and sold in June.
    exec("INSERT INTO tblBuy (Buy_ID, Account_ID, System_ID, BuyDate, SoldDate, TradeOpen, Long, BrokerageIn, GST, "
         "BrokerageOut, GST_Out, ProfitLoss) VALUES (1, 1, 1, ?, ?, False, True, 20, 2, 30, 3, 400)",
         {zv::Date::FromYMD(2024, 5, 10), zv::Date::FromYMD(2024, 6, 16)});
    exec("INSERT INTO tblBuy (Buy_ID, Account_ID, System_ID, BuyDate, SoldDate, TradeOpen, Short, OCHFees, "
         "BrokerageIn, GST, BrokerageOut, OCH_Out, GST_Out, ProfitLoss) VALUES (2, 1, 1, ?, ?, False, True, 1, 15, "
         "1.5, 25, 2, 2.5, 99)",
         {zv::Date::FromYMD(2024, 6, 5), zv::Date::FromYMD(2024, 7, 2)});
    exec("INSERT INTO tblBuy (Buy_ID, Account_ID, System_ID, BuyDate, SoldDate, TradeOpen, Long) VALUES "
         "(3, 1, 1, ?, ?, False, True)",
         {zv::Date::FromYMD(2024, 6, 8), zv::Date::FromYMD(2024, 6, 20)});
    // Finance by the day it was charged: the first lot 3.00 in May and 2.00 in June, the second 1.00 in June
    // and 2.00 in July, the third 4.00 in June.
    const struct {
        int lot, month, day;
        double amount;
    } charged[] = {{1, 5, 20, -3}, {1, 6, 10, -2}, {2, 6, 20, -1}, {2, 7, 1, -2}, {3, 6, 15, -4}};
    for (const auto &e : charged)
        exec(
            "INSERT INTO tblFinance_Log (Trade_ID, Finance_ID, Finance_Valid_Date, Finance_Amount) VALUES (?, 1, ?, ?)",
            {e.lot, zv::Date::FromYMD(2024, e.month, e.day), e.amount});
    const struct {
        int month, last;
        double fees, tax, finance, realised, longResult, shortResult;
        double closing; // no ledger lines: less the finance charged by the end on the lots held then
    } table[] = {
        // June: the first lot's closing side, the second's opening side; the second is held at the end.
        {6, 30, 30 + 15 + 1, 3 + 1.5, -2 - 1 - 4, 400, 400, 0, -1},
        // July: the second lot's closing side and its result; nothing is held.
        {7, 31, 25 + 2, 2.5, -2, 99, 0, 99, 0},
        // May: the first lot's opening side; no result until it closes, and it is held at the end.
        {5, 31, 20, 2, -3, 0, 0, 0, -3},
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

// What a month's end holds, whenever it was bought: a leveraged lot bought in November, priced and
// financed since; a short lot with a stop bought in November; a lot bought and sold in December; and
// a lot bought in October and sold in November. Today is in December: a past month's end values its
// lots at what was known then.
TEST_F(MonthRead, TheRowsOfOpenPositionsCountWhatThePeriodsEndHolds)
{
    zv::Clock::SetFixed(zv::Date::FromYMD(2024, 12, 20));
    const auto buy = [&](int id, QDate bought, QDate sold, const char *columns, std::vector<zv::Variant> values) {
        values.insert(values.begin(),
                      {id, id, zv::Date::FromQDate(bought),
                       sold.isValid() ? zv::Variant(zv::Date::FromQDate(sold)) : zv::Variant::Null(), 1, 1});
        QStringList marks;
        for (std::size_t i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        exec(QStringLiteral(
                 "INSERT INTO tblBuy (Buy_ID, Code_ID, BuyDate, SoldDate, Account_ID, System_ID, %1) VALUES (%2)")
                 .arg(QLatin1String(columns), marks.join(QStringLiteral(", "))),
             values);
    };
    // 5,000 at 20.00 = 100,000 at 50 % leverage, priced at 20.40: 5,000 x 20.40 = 102,000.
    buy(1, {2024, 11, 10}, {},
        "TradeOpen, Long, Instrument_ID, Opening_Qty, Opening_Price, TotalCost, LVG, tempPrice, tempValue, "
        "BrokerageIn, GST",
        {true, true, 2, 5000.0, 20.0, 100000.0, 50.0, 20.4, 102000.0, 50.0, 5.0});
    // Short 1,000 at 5.00, stop 5.50: 5,500 - 5,000 = 500 at risk; no price.
    buy(2, {2024, 11, 12}, {}, "TradeOpen, Short, Instrument_ID, Opening_Qty, Opening_Price, TotalCost, intStopLoss",
        {true, true, 2, 1000.0, 5.0, 5000.0, 5.5});
    buy(3, {2024, 12, 3}, {2024, 12, 18},
        "TradeOpen, Long, Instrument_ID, Opening_Qty, TotalCost, BrokerageIn, GST, BrokerageOut, GST_Out, "
        "ProfitLoss, Closing_Price",
        {false, true, 2, 100.0, 1000.0, 19.95, 1.81, 19.95, 1.81, 480.0, 14.8});
    // 1,000 at 3.00, sold at 2.70 for a loss of 300.
    buy(4, {2024, 10, 5}, {2024, 11, 20},
        "TradeOpen, Long, Instrument_ID, Opening_Qty, Opening_Price, TotalCost, BrokerageIn, BrokerageOut, "
        "ProfitLoss, Closing_Price",
        {false, true, 2, 1000.0, 3.0, 3000.0, 10.0, 10.0, -300.0, 2.7});
    const struct {
        int month, day;
        double amount;
    } charged[] = {{11, 30, -10}, {12, 15, -20.5}, {12, 31, -21.25}};
    for (const auto &e : charged)
        exec(
            "INSERT INTO tblFinance_Log (Trade_ID, Finance_ID, Finance_Valid_Date, Finance_Amount) VALUES (1, 1, ?, ?)",
            {zv::Date::FromYMD(2024, e.month, e.day), e.amount});
    Line(1, 1, 1, 50000, 10);
    Line(2, 1, 30, 100000, 11);
    Line(3, 1, 20, 101500, 12);

    using Rows = std::vector<std::pair<int, double>>;
    const struct {
        int month, last;
        Rows rows; // every row but the headings; the heat total in its row
    } table[] = {
        // December: the first two lots held, the third bought and sold. Cash 101,500 + 2,000; margin
        // 102,000 x 50 %, of which 1,000 above its cost; the finance of December, and all of the first
        // lot's (10 + 20.50 + 21.25) off the closing balance.
        {12,
         31,
         {{month::Opening, 100000},
          {month::Fees, 19.95 + 19.95},
          {month::Tax, 1.81 + 1.81},
          {month::Finance, -20.5 - 21.25},
          {month::Dividends, 0},
          {month::MarkToMarket, 1000},
          {month::TotalCash, 103500},
          {month::Margin, 51000},
          {month::Closing, 103500 - 51000 - 51.75},
          {month::Realised, 480},
          {month::Unrealised, 2000},
          {month::ShortResult, 0},
          {month::LongResult, 480},
          {month::ShortCalls, 0},
          {month::ShortPuts, 0},
          {month::ShortStock, 5000},
          {month::Exposure, 5000},
          {month::Heat, 100000 + 500}}},
        // November, a past month: the same two lots valued at the last prices known by its end, their
        // own opening prices (5,000 x 20.00 and 1,000 x 5.00), so nothing unrealised and a margin of
        // 100,000 x 50 %; the October lot sold.
        {11,
         30,
         {{month::Opening, 50000},
          {month::Fees, 50 + 10},
          {month::Tax, 5},
          {month::Finance, -10},
          {month::MarkToMarket, 0},
          {month::TotalCash, 100000},
          {month::Margin, 50000},
          {month::Closing, 100000 - 50000 - 10},
          {month::Realised, -300},
          {month::Unrealised, 0},
          {month::LongResult, -300},
          {month::ShortStock, 5000},
          {month::Exposure, 5000},
          {month::Heat, 100500}}},
        // October: only the October lot, held at the end and valued at its own price, 1,000 x 3.00 - 3,000,
        // not at November's sale.
        {10,
         31,
         {{month::Opening, 0},
          {month::Fees, 10},
          {month::Finance, 0},
          {month::TotalCash, 50000},
          {month::Margin, 0},
          {month::Closing, 50000},
          {month::Realised, 0},
          {month::Unrealised, 0},
          {month::Heat, 3000}}},
    };
    for (const auto &c : table) {
        const results::MonthFigures f = Read(0, 0, 1, c.last, c.month);
        for (const auto &[row, value] : c.rows)
            EXPECT_NEAR(f.row[std::size_t(row)], value, 1e-9) << "month " << c.month << ", row " << row;
    }
    // 100,500 of 103,500 = 97.1014 %; nothing to deduct reads as the zero amount.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    const results::MonthTexts december = results::FormatMonthResults(Read(0, 0, 1, 31, 12), 2);
    EXPECT_EQ(december.text[month::HeatPercent], "97.101%");
    EXPECT_EQ(december.text[month::Heat], "$100,500.00");
    EXPECT_EQ(december.text[month::Margin], "-$51,000.00");
    const results::MonthTexts october = results::FormatMonthResults(Read(0, 0, 1, 31, 10), 4);
    EXPECT_EQ(october.text[month::Margin], "$0.0000");
    EXPECT_EQ(october.text[month::Tax], "$0.0000");
    EXPECT_EQ(october.text[month::Fees], "-$10.0000");
}

TEST_F(MonthRead, TheChosenAccountAndSystemChooseEveryRow)
{
    Line(3, 1, 31, 800, 5); // before the period
    Line(1, 1, 2, 1000);
    Line(2, 2, 2, 500);
    Dividend(1, 1, 1, 5, 100, 20);
    Dividend(2, 2, 1, 6, 50, 0);
    Dividend(1, 1, 2, 7, 777, 0); // forecast
    exec("INSERT INTO tblDividend (Account_ID, System_ID, Dividend_Status_ID, Date_Paid, TotalDividend) VALUES "
         "(1, 1, 1, ?, 400)",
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
        double opening, cash, dividends; // the account's ledger, whatever the system; its dividends
    } table[] = {
        {0, 0, 70, 120, 800, 1500, 120 + 50}, {1, 0, 30, 60, 800, 1000, 120}, {0, 2, 60, 20, 800, 1500, 50},
        {1, 2, 20, -40, 800, 1000, 0},        {2, 1, 0, 0, 0, 500, 0},        {2, 0, 40, 60, 0, 500, 50},
    };
    for (const auto &c : table) {
        const results::MonthFigures f = Read(c.account, c.system);
        SCOPED_TRACE(std::to_string(c.account) + "/" + std::to_string(c.system));
        EXPECT_DOUBLE_EQ(f.row[month::Fees], c.fees);
        EXPECT_DOUBLE_EQ(f.row[month::Realised], c.realised);
        EXPECT_DOUBLE_EQ(f.row[month::Opening], c.opening);
        EXPECT_DOUBLE_EQ(f.row[month::TotalCash], c.cash); // the ledger is already after the fees
        EXPECT_DOUBLE_EQ(f.row[month::Closing], c.cash);
        EXPECT_DOUBLE_EQ(f.row[month::Dividends], c.dividends);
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
