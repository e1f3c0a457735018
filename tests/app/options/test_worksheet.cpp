/*
 * Runs the option worksheet's calculation, its fee engine and its text helpers on small grids and
 * compares the resulting cell texts and totals. The table-driven cases fill a Sheet, addressed by
 * row and then column, hand it to CalculateSheet or CalcBrokerage, and read the results from the
 * same sheet, since both work in place. A sink collects the errors the calculation reports, so
 * that a reported error fails the case with its routine named. The tests share the current
 * regional settings, which the fixture therefore resets before and after each of them.
 */
#include "options/Worksheet.h"

#include "runtime/Regional.h"
#include "ui/TestBackend.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using options::Sheet;
using options::SheetTotals;
using trade_entry::BrokerSchedule;
namespace row = options::row;

namespace {

// Serves for given cells and for expected ones alike. A column is one leg, counted from 1.
struct Cell {
    int row, col;
    QString text;
};

// Resets the settings on both sides of a test, because some tests change them through SetCurrent
// and would otherwise leave, say, a decimal comma to the next one. The backend stands in for the
// message boxes: a test queues its replies before the call and reads the messages after it.
class Regional : public ::testing::Test {
protected:
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    void TearDown() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    zv::ui::TestBackend ui;
};

// A broker without fees, so the worksheet's own figures show in the results.
BrokerSchedule NoFees()
{
    BrokerSchedule s;
    s.percent = "0";
    s.minBrokerage = "0";
    s.clearingFees = "0";
    s.tax = "0";
    return s;
}

// ---- the worksheet

struct Results {
    // Expected totals as texts. Debits carry their minus sign, and gst is a plain number: tax of
    // three dollars is "3", where the costs beside it read "$33.00".
    QString credits, debits, spread, costs, income, gst;
};

struct SheetCase {
    // Becomes the last part of the test's name, so it has to be unique in its table and made of
    // letters and digits.
    const char *name;
    // Sets the places of the Total row, while the results below the grid stay at two: LongPutAt4
    // expects -$120.0000 in the cell and -$120.00 in the debits.
    int decimals;
    QString multiplier;
    std::function<void(BrokerSchedule &)> broker; // changes to NoFees()
    std::vector<Cell> given;
    std::vector<Cell> expect;
    Results totals; // an empty text is not checked
};

// WithParamInterface only adds GetParam. Regional already derives from Test, so taking
// TestWithParam here would bring in a second Test base.
class WorksheetCases : public Regional, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(WorksheetCases, CellsAndResults)
{
    const SheetCase &c = GetParam();
    Sheet sheet;
    // Stale results can be given as well as input, which is how the cases prove that the
    // calculation empties a cell and does not merely leave it unwritten.
    for (const Cell &g : c.given)
        sheet[g.row][g.col] = g.text;
    options::SheetContext ctx;
    ctx.multiplier = c.multiplier;
    // The days to expiry count from this fixed date: 16/12/2026 is 1 day away and 15-01-2027 is
    // 31. Moving it changes the figures in ExpiryOneDayLater.
    ctx.opened = zv::Date::FromYMD(2026, 12, 15);
    ctx.decimals = c.decimals;
    ctx.schedule = NoFees();
    // The change is applied on top of NoFees, so a case names only the fees it is about. Calling
    // an empty std::function throws, hence the test for one.
    if (c.broker)
        c.broker(ctx.schedule);
    QStringList faults;
    // The lambda holds the list by reference, so the list has to outlive the calls made with this
    // context.
    ctx.sink = [&](const QString &routine, const zv::Error &e) { faults << routine + ": " + e.Description(); };
    SheetTotals totals;
    EXPECT_TRUE(options::CalculateSheet(sheet, totals, ctx));
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    for (const Cell &e : c.expect)
        EXPECT_EQ(sheet[e.row][e.col], e.text) << "row " << e.row << " col " << e.col;
    // The pairs copy their strings, so this array has to be built after CalculateSheet has filled
    // the totals.
    const std::pair<QString, QString> pairs[] = {{c.totals.credits, totals.credits}, {c.totals.debits, totals.debits},
                                                 {c.totals.spread, totals.spread},   {c.totals.costs, totals.costs},
                                                 {c.totals.income, totals.income},   {c.totals.gst, totals.gst}};
    for (const auto &[want, got] : pairs) {
        // Lets a case state only the totals it is about. The price is that a total expected to be
        // empty cannot be stated this way.
        if (!want.isEmpty()) {
            EXPECT_EQ(got, want);
        }
    }
}

// Leaving out the last argument leaves gst empty and so unchecked.
Results Totals(QString credits, QString debits, QString spread, QString costs, QString income, QString gst = {})
{
    return {credits, debits, spread, costs, income, gst};
}

// With this flag the price is rounded before it is multiplied. At 4 decimals 0.3456 counts as
// 0.346 and gives 2 x 1000 x 0.346 = 692; at 2 decimals it counts as 0.35 and gives 700; unrounded
// it would be 691.20. The Value cell then also reads as currency with three places, $692.000,
// instead of a plain 692.00.
auto RoundRule = [](BrokerSchedule &s) { s.roundOptionPrice = true; };

// An iron condor of `qty` contracts a leg: short put 0.70, short call 0.80, long put 0.30, long call 0.35.
std::vector<Cell> Condor(const QString &qty)
{
    std::vector<Cell> cells;
    const std::pair<QString, QString> legs[] = {
        {"Short Put", "0.70"}, {"Short Call", "0.80"}, {"Long Put", "0.30"}, {"Long Call", "0.35"}};
    // The legs take columns 1 to 4 in the order of the list, so an expectation for column 3 is
    // that of the long put.
    for (int k = 0; k < 4; ++k) {
        cells.push_back({row::Type, k + 1, legs[k].first});
        cells.push_back({row::Qty, k + 1, qty});
        cells.push_back({row::Price, k + 1, legs[k].second});
    }
    return cells;
}

// An option leg's Value is quantity x multiplier x price without a sign, and its Total adds the
// sign: one long put at 1.2 on 100 has 120.00 and -$120.00. Credits sum the positive totals and
// debits the negative ones, and the income is both together less the costs. For the spread to
// show, the sheet needs legs on both sides; the single-leg cases that check it expect $0.00.
const SheetCase kSheetCases[] = {
    {"EmptyGrid", 2, "100", {}, {}, {}, Totals("$0.00", "$0.00", "$0.00", "$0.00", "$0.00", "0")},
    {"ShortCall",
     2,
     "1000",
     {},
     {{row::Type, 1, "Short Call"}, {row::Qty, 1, "2"}, {row::Price, 1, "0.35"}},
     {{row::Value, 1, "700.00"}, {row::Total, 1, "$700.00"}},
     Totals("$700.00", "$0.00", "$0.00", "$0.00", "$700.00")},
    {"ShortCallRoundedPriceAt4",
     4,
     "1000",
     RoundRule,
     {{row::Type, 1, "Short Call"}, {row::Qty, 1, "2"}, {row::Price, 1, "0.3456"}},
     {{row::Value, 1, "$692.000"}, {row::Total, 1, "$692.0000"}},
     Totals("$692.00", "$0.00", "$0.00", "", "$692.00")},
    {"ShortCallRoundedPriceAt2",
     2,
     "1000",
     RoundRule,
     {{row::Type, 1, "Short Call"}, {row::Qty, 1, "2"}, {row::Price, 1, "0.3456"}},
     {{row::Value, 1, "$700.000"}, {row::Total, 1, "$700.00"}},
     Totals("$700.00", "$0.00", "", "", "")},
    {"LongPut",
     2,
     "100",
     {},
     {{row::Type, 1, "Long Put"}, {row::Qty, 1, "1"}, {row::Price, 1, "1.2"}},
     {{row::Total, 1, "-$120.00"}, {row::Value, 1, "120.00"}},
     Totals("$0.00", "-$120.00", "$0.00", "$0.00", "-$120.00")},
    {"LongPutAt4",
     4,
     "100",
     {},
     {{row::Type, 1, "Long Put"}, {row::Qty, 1, "1"}, {row::Price, 1, "1.2"}},
     {{row::Total, 1, "-$120.0000"}},
     Totals("", "-$120.00", "", "", "")},
    {"BullPutSpread",
     2,
     "1000",
     {},
     {{row::Type, 1, "Short Put"},
      {row::Qty, 1, "1"},
      {row::Price, 1, "1.00"},
      {row::Type, 2, "Long Put"},
      {row::Qty, 2, "1"},
      {row::Price, 2, "0.40"}},
     {{row::Total, 1, "$1,000.00"}, {row::Total, 2, "-$400.00"}},
     Totals("$1,000.00", "-$400.00", "$0.60", "$0.00", "$600.00")},
    // The spread is the net a share: 0.70 + 0.80 - 0.30 - 0.35 = 0.85, whatever the contracts.
    // Five a leg at 100 shares: credits 350 + 400, debits 150 + 175, (750 - 325) / (100 x 5) = 0.85.
    {"CondorOfFive",
     4,
     "100",
     {},
     Condor("5"),
     {{row::Total, 1, "$350.0000"},
      {row::Total, 2, "$400.0000"},
      {row::Total, 3, "-$150.0000"},
      {row::Total, 4, "-$175.0000"}},
     Totals("$750.00", "-$325.00", "$0.85", "$0.00", "$425.00")},
    // One a leg: (150 - 65) / 100 = 0.85.
    {"CondorOfOne", 2, "100", {}, Condor("1"), {}, Totals("$150.00", "-$65.00", "$0.85", "$0.00", "$85.00")},
    // A one-by-two of twice that size: the unit is one long put and two short puts, (2 x 0.70 - 0.30) a share.
    {"RatioSpreadPerUnit",
     2,
     "100",
     {},
     {{row::Type, 1, "Short Put"},
      {row::Qty, 1, "4"},
      {row::Price, 1, "0.70"},
      {row::Type, 2, "Long Put"},
      {row::Qty, 2, "2"},
      {row::Price, 2, "0.30"}},
     {},
     Totals("$280.00", "-$60.00", "$1.10", "$0.00", "$220.00")},
    {"QuantityRoundingToNothingEmptiesTheColumn",
     2,
     "100",
     {},
     {{row::Type, 1, "Short Call"},
      {row::Qty, 1, "0.4"},
      {row::Price, 1, "1"},
      {row::Margin, 1, "500"},
      {row::Brokerage, 1, "$9.00"},
      {row::Total, 1, "$1.00"},
      {row::Value, 1, "1"},
      {row::OchInc, 1, "$1.00"}},
     {{row::Margin, 1, ""}, {row::Brokerage, 1, ""}, {row::Total, 1, ""}, {row::Value, 1, ""}, {row::OchInc, 1, ""}},
     Totals("$0.00", "$0.00", "$0.00", "$0.00", "$0.00")},
    {"PriceOfNothingEmptiesTheColumn",
     2,
     "100",
     {},
     {{row::Type, 1, "Short Call"}, {row::Qty, 1, "5"}, {row::Price, 1, "0"}, {row::Margin, 1, "500"}},
     {{row::Margin, 1, ""}, {row::Total, 1, ""}},
     {}},
    {"HalfQuantitiesRoundToEven",
     2,
     "1",
     {},
     {{row::Type, 1, "Short Call"},
      {row::Qty, 1, "2.5"},
      {row::Price, 1, "1"},
      {row::Type, 2, "Short Call"},
      {row::Qty, 2, "3.5"},
      {row::Price, 2, "1"}},
     {{row::Value, 1, "2.00"}, {row::Value, 2, "4.00"}},
     Totals("$6.00", "", "", "", "")},
    {"EmptyTypeKeepsOnlyTheMargin",
     2,
     "100",
     {},
     {{row::Type, 1, " "},
      {row::Qty, 1, "1"},
      {row::Price, 1, "2"},
      {row::Margin, 1, "300"},
      {row::Type, 2, ""},
      {row::Qty, 2, "1"},
      {row::Price, 2, "2"}},
     {{row::Total, 1, ""},
      {row::Value, 1, ""},
      {row::Brokerage, 1, ""},
      {row::BrokerageEx, 1, ""},
      {row::OchInc, 1, ""},
      {row::Margin, 1, "300"},
      {row::Total, 2, ""}},
     Totals("$0.00", "$0.00", "$0.00", "$0.00", "$0.00")},
    {"OtherTypeKeepsTheUnsignedTotal",
     2,
     "100",
     {},
     {{row::Type, 1, "Covered"}, {row::Qty, 1, "1"}, {row::Price, 1, "2"}},
     {{row::Total, 1, "$200.00"}},
     Totals("$200.00", "", "", "", "")},
    {"ExpiryOneDayLater",
     2,
     "100",
     {},
     {{row::Expiry, 1, "16/12/2026"}, {row::Days, 2, "7"}, {row::Expiry, 2, ""}, {row::Expiry, 3, "15-01-2027"}},
     {{row::Days, 1, "1"}, {row::Days, 2, "7"}, {row::Days, 3, "31"}},
     {}},
    // An option leg is worth nothing without a multiplier; the fees of an earlier run go with it.
    {"MultiplierOfNothingDropsEarlierFees",
     2,
     "0",
     [](BrokerSchedule &s) { s.minBrokerage = "30"; },
     {{row::Type, 1, "Short Call"},
      {row::Qty, 1, "1"},
      {row::Price, 1, "2"},
      {row::Brokerage, 1, "$30.00"},
      {row::BrokerageTax, 1, "$3.00"},
      {row::OchInc, 1, "$2.00"}},
     {{row::Brokerage, 1, ""}, {row::BrokerageTax, 1, ""}, {row::OchInc, 1, ""}},
     Totals("$0.00", "$0.00", "$0.00", "$0.00", "$0.00", "0")},
    // Stock legs have values without a multiplier; their spread per share has no meaning.
    {"StockLegsWithoutMultiplier",
     2,
     "0",
     {},
     {{row::Type, 1, "Short Stock"},
      {row::Qty, 1, "10"},
      {row::Price, 1, "5"},
      {row::Type, 2, "Long Stock"},
      {row::Qty, 2, "5"},
      {row::Price, 2, "4"}},
     {{row::Total, 1, "$50.00"}, {row::Total, 2, "-$20.00"}},
     Totals("$50.00", "-$20.00", "$0.00", "$0.00", "$30.00")},
    {"CostsComeOffTheIncome",
     2,
     "1000",
     [](BrokerSchedule &s) {
         // Ten contracts at 1 on 1000 are worth 10,000, and 0.12 % of that is 12, under the
         // minimum of 30. The minimum with 10 % tax makes the brokerage 33, of which 3 is tax, and
         // 10,000 - 33 leaves an income of 9,967.
         s.percent = "0.12";
         s.minBrokerage = "30";
         s.tax = "10";
     },
     {{row::Type, 1, "Short Put"}, {row::Qty, 1, "10"}, {row::Price, 1, "1"}},
     {{row::Brokerage, 1, "$33.00"}, {row::BrokerageTax, 1, "$3.00"}},
     Totals("$10,000.00", "$0.00", "$0.00", "$33.00", "$9,967.00", "3")},
};

// Makes one test of each entry, named after the entry, so that a single case can be run with a
// filter.
INSTANTIATE_TEST_SUITE_P(Worksheet, WorksheetCases, ::testing::ValuesIn(kSheetCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A template's expiry that is no date: the date check reports it, and the days count to today.
TEST_F(Regional, NonDateExpiryIsReported)
{
    Sheet sheet;
    sheet[row::Expiry][1] = "soon";
    options::SheetContext ctx;
    ctx.multiplier = "100";
    ctx.opened = zv::Date::FromYMD(2026, 12, 15);
    ctx.schedule = NoFees();
    // The boxes come up inside CalculateSheet, so their answers must be queued before it is
    // called. Two are provided for, and only the first message is checked.
    ui.Reply(1).Reply(1);
    SheetTotals totals;
    options::CalculateSheet(sheet, totals, ctx);
    // An ASSERT, not an EXPECT, because the next line reads the first message and must not run
    // when there is none.
    ASSERT_FALSE(ui.Messages().empty());
    // Only the start is compared: what follows is the date put in place of the text, which depends
    // on the day of the run.
    EXPECT_TRUE(ui.Messages()[0].text.startsWith("Invaild date: The date entered soon has been set to "));
    // The typed text stays in the cell, although the message speaks of the date being set.
    EXPECT_EQ(sheet[row::Expiry][1], "soon");
    // The count runs from the fixed opening date to the day of the run, so there is no constant to
    // compare with.
    EXPECT_FALSE(sheet[row::Days][1].isEmpty());
}

// A leg's quantity or price beyond what the sheet's arithmetic holds, typed or read from a template:
// named by its series in a message, the sheet left as it was, and nothing reported as a fault.
TEST_F(Regional, LegFiguresBeyondTheArithmeticAreNamed)
{
    // The column of the bad cell is also the series number the message has to name. A text such as
    // NaN gets a wording of its own, as not a number, while the other two are told the range they
    // have to keep.
    const struct {
        int row, col;
        QString text, message;
    } cases[] = {
        {row::Qty, 2, "-999999999999999999",
         "The quantity of series 2 is out of range. Please enter a number from 0 to 2,147,483,647."},
        {row::Price, 1, "9.2e18",
         "The opening price of series 1 is out of range. Please enter a number from 0 to 922,337,203,685,477."},
        {row::Price, 3, "NaN", "The opening price of series 3 is not a number. Please enter it as 1,234.56."},
    };
    for (const auto &c : cases) {
        Sheet sheet;
        // Three sound legs, of which one cell is spoilt afterwards, so the message has to pick the
        // right series out of several filled ones.
        for (int col = 1; col <= 3; ++col) {
            sheet[row::Type][col] = "Short Call";
            sheet[row::Qty][col] = "10";
            sheet[row::Price][col] = "1.5";
            // A marker the calculation would never write. In the cases that spoil column 2 or 3
            // the first leg is sound, so finding the marker there afterwards proves that the legs
            // are checked before any total is written.
            sheet[row::Total][col] = "before";
        }
        sheet[c.row][c.col] = c.text;
        options::SheetContext ctx;
        ctx.multiplier = "100";
        ctx.opened = zv::Date::FromYMD(2026, 12, 15);
        ctx.schedule = NoFees();
        QStringList faults;
        ctx.sink = [&](const QString &routine, const zv::Error &e) { faults << routine + ": " + e.Description(); };
        // One backend serves all rounds of the loop, so the messages of the round before have to
        // go for the count of one to hold.
        ui.Clear();
        ui.Reply(1);
        SheetTotals totals;
        // False tells the caller that nothing was calculated. Bad input reaches the user as a
        // message, so the sink stays empty even though the call fails.
        EXPECT_FALSE(options::CalculateSheet(sheet, totals, ctx)) << c.text.toStdString();
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].text, c.message);
        EXPECT_EQ(sheet[row::Total][1], "before");
    }
}

// ---- the fee engine

struct FeeCase {
    const char *name;
    int decimals;
    std::function<void(BrokerSchedule &)> broker; // on a 10 % tax, all flags off
    std::vector<Cell> given; // column 1
    std::vector<std::pair<int, QString>> expect; // rows of column 1
    QString costs, gst; // plain number texts; empty: not checked
};

class FeeCases : public Regional, public ::testing::WithParamInterface<FeeCase> {};

// Calls the fee engine without CalculateSheet, so a case gives the Value row itself and no price
// or multiplier comes into it.
TEST_P(FeeCases, FeeRows)
{
    const FeeCase &c = GetParam();
    BrokerSchedule s;
    s.tax = "10";
    // Runs after the tax is set, so a case can override it or, as NoBrokerLoaded does, replace the
    // whole schedule. There is no test for an empty function here, so each case has to supply one.
    c.broker(s);
    Sheet sheet;
    for (const Cell &g : c.given)
        sheet[g.row][g.col] = g.text;
    SheetTotals totals;
    totals.costs = "0";
    totals.gst = "0";
    QStringList faults;
    options::CalcBrokerage(sheet, totals, s, c.decimals, [&](const QString &routine, const zv::Error &e) {
        faults << routine + ": " + e.Description();
    });
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    for (const auto &[r, text] : c.expect)
        EXPECT_EQ(sheet[r][1], text) << "row " << r;
    if (!c.costs.isEmpty()) {
        EXPECT_EQ(totals.costs, c.costs);
    }
    if (!c.gst.isEmpty()) {
        EXPECT_EQ(totals.gst, c.gst);
    }
}

// One leg in column 1 with the two figures the fees are worked out from: the value for a
// percentage, the quantity for a fee a contract.
std::vector<Cell> Leg(const char *value, const char *qty)
{
    return {{row::Value, 1, value}, {row::Qty, 1, qty}};
}

// A percentage of the value with a minimum, the tax added on top. On 50,000 it is 60, or 66 with
// 10 % tax; on 10,000 it is only 12, so the minimum of 30 stands and gives 33.
auto Percent = [](BrokerSchedule &s) {
    s.brokerageSystem = 0;
    s.percent = "0.12";
    s.minBrokerage = "30";
};
// A fee for each contract with the same minimum. Twenty contracts make 50, or 55 with tax; ten
// make 25, so the minimum applies and gives 33.
auto PerContract = [](BrokerSchedule &s) {
    s.brokerageSystem = 1;
    s.contractFee = 2.5;
    s.minBrokerage = "30";
};

// Brokerage is the amount with tax, BrokerageEx the one without and BrokerageTax the part between
// them; OchInc, OchEx and OchTax relate in the same way. The costs add up the two amounts with tax
// and gst the two taxes, so ClearingPerContract has 33 + 2.8 = 35.8 and 3 + 0.2 = 3.2.
const FeeCase kFeeCases[] = {
    {"PercentBelowMinimum",
     2,
     Percent,
     Leg("10000", "1"),
     {{row::Brokerage, "$33.00"}, {row::BrokerageEx, "$30.00"}, {row::BrokerageTax, "$3.00"}},
     "33",
     "3"},
    {"PercentAboveMinimum",
     2,
     Percent,
     Leg("50000", "1"),
     {{row::Brokerage, "$66.00"}, {row::BrokerageEx, "$60.00"}, {row::BrokerageTax, "$6.00"}},
     "66",
     "6"},
    {"PercentMinimumIncludingTax",
     2,
     [](BrokerSchedule &s) {
         // Has to come first, because it sets the minimum that the next line replaces.
         Percent(s);
         s.minBrokerage = "33";
         // The minimum now holds the tax already, so the tax is taken out and not added: 33 / 1.1
         // = 30, which leaves 3.
         s.minFeeIncGST = true;
     },
     Leg("10000", "1"),
     {{row::Brokerage, "$33.00"}, {row::BrokerageEx, "$30.00"}, {row::BrokerageTax, "$3.00"}},
     {},
     {}},
    {"PercentFeeIncludingTax",
     2,
     [](BrokerSchedule &s) {
         Percent(s);
         // The percentage now gives an amount with tax: 0.12 % of 55,000 is 66, and 66 / 1.1 = 60
         // without it. The minimum is still one without tax, 33 once it is added, and so stays
         // below.
         s.percentFeeIncGST = true;
     },
     Leg("55000", "1"),
     {{row::Brokerage, "$66.00"}, {row::BrokerageEx, "$60.00"}, {row::BrokerageTax, "$6.00"}},
     {},
     {}},
    // 0.1 % of 30000 with tax is the minimum itself: the minimum's pair.
    {"FeeEqualToTheMinimum",
     2,
     [](BrokerSchedule &s) {
         Percent(s);
         s.percent = "0.1";
     },
     Leg("30000", "1"),
     {{row::Brokerage, "$33.00"}, {row::BrokerageEx, "$30.00"}, {row::BrokerageTax, "$3.00"}},
     {},
     {}},
    {"PerContractAboveMinimum",
     2,
     PerContract,
     Leg("1000", "20"),
     {{row::Brokerage, "$55.00"}, {row::BrokerageEx, "$50.00"}, {row::BrokerageTax, "$5.00"}},
     {},
     {}},
    {"PerContractBelowMinimum",
     2,
     PerContract,
     Leg("1000", "10"),
     {{row::Brokerage, "$33.00"}, {row::BrokerageEx, "$30.00"}, {row::BrokerageTax, "$3.00"}},
     {},
     {}},
    {"PerContractIncludingTax",
     2,
     [](BrokerSchedule &s) {
         PerContract(s);
         // In this system the flag covers the fee a contract too: 20 x 2.5 = 50 is the amount with
         // tax, 50 / 1.1 = 45.45 the one without, and 4.55 the tax.
         s.minFeeIncGST = true;
     },
     Leg("1000", "20"),
     {{row::Brokerage, "$50.00"}, {row::BrokerageEx, "$45.45"}, {row::BrokerageTax, "$4.55"}},
     {},
     {}},
    // Halves away from zero here: 2.5 contracts are 3.
    {"HalfContractsRoundUp",
     2,
     [](BrokerSchedule &s) {
         PerContract(s);
         // Without a minimum the fee itself shows: 3 x 2.5 = 7.50, and 8.25 with tax. The
         // worksheet's Value row differs here, as it rounds a quantity of 2.5 to the even 2.
         s.minBrokerage = "0";
     },
     Leg("1000", "2.5"),
     {{row::Brokerage, "$8.25"}, {row::BrokerageEx, "$7.50"}},
     {},
     {}},
    {"BrokerageTaxFromRoundedAmounts",
     2,
     [](BrokerSchedule &s) {
         PerContract(s);
         s.minFeeIncGST = true;
         // The tax is now the difference of two amounts already in cents, 50.00 - 45.45, and its
         // cell reads 4.55 without the currency sign that PerContractIncludingTax expects.
         s.gstBrokerageRound = true;
     },
     Leg("1000", "20"),
     {{row::Brokerage, "$50.00"}, {row::BrokerageEx, "$45.45"}, {row::BrokerageTax, "4.55"}},
     {},
     {}},
    {"ClearingPerContract",
     2,
     [](BrokerSchedule &s) {
         Percent(s);
         // The rounding to cents comes before the quantity: 0.13 with 10 % tax is 0.143, which
         // counts as 0.14 a contract, so 20 contracts make 2.80. The tax is therefore 2.80 - 2.60
         // = 0.20 and not the 0.26 that 10 % of 2.60 would give.
         s.clearingFees = "0.13";
     },
     Leg("10000", "20"),
     {{row::OchEx, "$2.60"}, {row::OchInc, "$2.80"}, {row::OchTax, "$0.20"}},
     "35.8",
     "3.2"},
    {"ClearingPerContractRoundedTax",
     2,
     [](BrokerSchedule &s) {
         Percent(s);
         s.clearingFees = "0.13";
         // For these figures the flag leaves all three texts as they are in ClearingPerContract.
         s.gstOCHRound = true;
     },
     Leg("10000", "20"),
     {{row::OchEx, "$2.60"}, {row::OchInc, "$2.80"}, {row::OchTax, "$0.20"}},
     {},
     {}},
    {"ClearingPerContractIncludingTax",
     2,
     [](BrokerSchedule &s) {
         Percent(s);
         s.clearingFees = "0.22";
         // The clearing fee now includes the tax: 10 x 0.22 = 2.20, and 2.20 / 1.1 = 2.00 without
         // it.
         s.ochGST = true;
     },
     Leg("10000", "10"),
     {{row::OchEx, "$2.00"}, {row::OchInc, "$2.20"}, {row::OchTax, "$0.20"}},
     {},
     {}},
    {"ClearingOnTheValue",
     2,
     [](BrokerSchedule &s) {
         PerContract(s);
         // Brokerage is brought to nothing here, so the costs of 5.5 are clearing alone. The
         // clearing fee acts as a share of the value, 0.0005 x 10,000 = 5.00, plus 0.50 tax.
         s.contractFee = 0;
         s.minBrokerage = "0";
         s.clearingFees = "0.0005";
     },
     Leg("10000", "1"),
     {{row::OchEx, "$5.00"}, {row::OchInc, "$5.50"}, {row::OchTax, "$0.50"}},
     "5.5",
     "0.5"},
    // A broker without a clearing fee (Null in its row), or none loaded yet, charges none.
    {"EmptyClearingFeeIsNothing",
     2,
     [](BrokerSchedule &s) {
         PerContract(s);
         s.clearingFees.clear();
     },
     Leg("10000", "20"),
     {{row::OchEx, "$0.00"}, {row::OchInc, "$0.00"}, {row::OchTax, "$0.00"}, {row::Brokerage, "$55.00"}},
     "55",
     "5"},
    {"NoBrokerLoaded",
     2,
     [](BrokerSchedule &s) { s = BrokerSchedule(); },
     Leg("10000", "20"),
     {{row::Brokerage, "$0.00"}, {row::OchInc, "$0.00"}},
     "0",
     "0"},
    {"ValueOfNothingHasNoFees",
     2,
     Percent,
     {{row::Value, 1, ""},
      {row::Qty, 1, "20"},
      {row::Brokerage, 1, "$33.00"},
      {row::BrokerageTax, 1, "$3.00"},
      {row::OchInc, 1, "$2.80"},
      {row::OchTax, 1, "$0.20"}},
     {{row::Brokerage, ""}, {row::BrokerageTax, ""}, {row::OchInc, ""}, {row::OchTax, ""}},
     "0",
     "0"},
    {"OtherScheduleComputesNoFee",
     2,
     [](BrokerSchedule &s) {
         Percent(s);
         // With a system other than 0 and 1 the brokerage reads $0.00 and the clearing row stays
         // empty, even though a clearing fee is set.
         s.brokerageSystem = 2;
         s.clearingFees = "0.13";
     },
     Leg("10000", "20"),
     {{row::Brokerage, "$0.00"}, {row::OchInc, ""}},
     "0",
     "0"},
};

INSTANTIATE_TEST_SUITE_P(StrategyFees, FeeCases, ::testing::ValuesIn(kFeeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Regional, TaxSumCoversEveryLeg)
{
    BrokerSchedule s;
    Percent(s);
    s.tax = "10";
    s.clearingFees = "0.13";
    Sheet sheet;
    // The empty columns between the legs check that the sum does not stop at a gap. Each leg costs
    // 33 + 2.8 = 35.8, of which 3 + 0.2 = 3.2 is tax, so three make 107.4 and 9.6.
    for (int col : {1, 3, 5}) {
        sheet[row::Value][col] = "10000";
        sheet[row::Qty][col] = "20";
    }
    SheetTotals totals;
    totals.gst = "0";
    options::CalcBrokerage(sheet, totals, s, 2);
    EXPECT_EQ(totals.gst, "9.6");
    EXPECT_EQ(totals.costs, "107.4");
}

// A tax rate of -100 leaves nothing to divide by: reported, and the legs after it keep their rows.
TEST_F(Regional, TaxOfMinusHundredIsReported)
{
    BrokerSchedule s;
    Percent(s);
    s.tax = "-100";
    // A fee that includes the tax is divided by 1 + rate / 100 to take it out, and at -100 that is
    // 0.
    s.percentFeeIncGST = true;
    Sheet sheet;
    sheet[row::Value][1] = "10000";
    sheet[row::Qty][1] = "1";
    SheetTotals totals;
    QStringList routines;
    options::CalcBrokerage(sheet, totals, s, 2, [&](const QString &routine, const zv::Error &e) {
        // Keeps each routine's name, so that the comparison after the call also proves there was
        // exactly one report.
        routines << routine;
        EXPECT_EQ(e.Number(), zv::err::DivisionByZero);
    });
    EXPECT_EQ(routines, QStringList{"calcBrokerage"});
    // The leg that failed shows no brokerage at all, which sets it apart from a fee of $0.00.
    EXPECT_EQ(sheet[row::Brokerage][1], "");
}

// ---- typed cells and boxes

struct EditCase {
    int row;
    QString typed;
    int decimals;
    QString shown;
};

class EditCases : public Regional, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditCases, TypedCellIsNormalised)
{
    const EditCase &c = GetParam();
    EXPECT_EQ(options::AfterEditText(c.row, c.typed, c.decimals), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    AfterEdit, EditCases,
    ::testing::Values(EditCase{row::OptionCode, "bhpxz9", 2, "BHPXZ9"}, EditCase{row::Strike, "abc", 2, "$0.00"},
                      EditCase{row::Strike, "abc", 4, "$0.0000"}, EditCase{row::Strike, "12.5", 2, "$12.50"},
                      EditCase{row::Strike, "$1,234.50", 2, "$1,234.50"},
                      EditCase{row::Strike, "-$120.00", 2, "-$120.00"}, EditCase{row::Price, "12.5%", 2, "12.5"},
                      EditCase{row::Price, "0.34567", 4, "0.3457"}, EditCase{row::Price, "x", 2, "0"},
                      EditCase{row::Margin, "$1,234.50", 2, "1234.5"}, EditCase{row::Qty, "1000.4", 2, "1,000"},
                      EditCase{row::Qty, "2.5", 2, "3"}, EditCase{row::Type, "Short Call", 2, "Short Call"}));

TEST_F(Regional, CurrencyTextsReadBackWithADecimalComma)
{
    // Starts from the defaults and swaps only the two separators, so the dollar sign keeps its
    // place in the texts below.
    zv::RegionalSettings r = zv::RegionalSettings::Defaults();
    r.grouping = ".";
    r.decimal = ",";
    zv::RegionalSettings::SetCurrent(r);
    // A text already in its final form has to come back unchanged, which it can only do if the
    // point is read as grouping and the comma as the decimal.
    EXPECT_EQ(options::AfterEditText(row::Strike, "$1.234,50", 2), "$1.234,50");
    EXPECT_EQ(options::AfterEditText(row::Strike, "-$120,00", 2), "-$120,00");
    // A margin is a plain number as CStr writes it, so the expectation is taken from CStr and
    // assumes no decimal sign of its own.
    EXPECT_EQ(options::AfterEditText(row::Margin, "$1.234,50", 2), zv::CStr(zv::Variant(1234.5)));
}

TEST_F(Regional, CentreMovesByTheIncrement)
{
    QString centre = "10";
    // The result goes back in as the next centre, so MovedCentre has to read the currency text it
    // writes: 10 + 0.5 + 0.5 gives $11.00, and one step down from there $10.50.
    centre = options::MovedCentre(centre, "0.5", true, 2);
    centre = options::MovedCentre(centre, "0.5", true, 2);
    EXPECT_EQ(centre, "$11.00");
    EXPECT_EQ(options::MovedCentre(centre, "0.5", false, 2), "$10.50");
    // CentreText gives a plain number instead, rounded to two places and without currency sign or
    // grouping.
    EXPECT_EQ(options::CentreText("12.345"), "12.35");
    EXPECT_EQ(options::CentreText("$1,234.5"), "1234.5");
}

TEST_F(Regional, VolatilityLimit)
{
    // The limit itself still passes; only a figure above 100 is too high.
    EXPECT_FALSE(options::VolatilityTooHigh("100"));
    EXPECT_TRUE(options::VolatilityTooHigh("100.01"));
    EXPECT_FALSE(options::VolatilityTooHigh("25%"));
}

TEST_F(Regional, BrokerEntryShowsTheMinimumFee)
{
    // The fee has two places, no grouping, and no zero before the decimal when it is below one, so
    // nothing reads $.00. Null reads the same as 0, and an empty name still leaves the space that
    // parts it from the fee.
    EXPECT_EQ(options::BrokerEntryText("Cheap Trades", 29.95, "$"), "Cheap Trades $29.95");
    EXPECT_EQ(options::BrokerEntryText("Cheap Trades", 0.0, "$"), "Cheap Trades $.00");
    EXPECT_EQ(options::BrokerEntryText("Big", 12345.5, "$"), "Big $12345.50");
    EXPECT_EQ(options::BrokerEntryText("", zv::Variant::Null(), "$"), " $.00");
}

// The symbol stands where the locale writes it, the decimal is the locale's.
TEST_F(Regional, BrokerEntryWritesTheFeeInTheLocalesMoneyForm)
{
    const struct {
        const char *locale, *symbol;
        double fee;
        const char *entry;
    } cases[] = {
        {"de_DE", "€", 9.90, "Broker 9,90 €"},        {"de_DE", "€", 0.0, "Broker ,00 €"},
        {"fr_FR", "€", 12345.5, "Broker 12345,50 €"}, {"de_CH", "CHF", 9.90, "Broker 9.90 CHF"},
        {"en_GB", "£", 9.90, "Broker £9.90"},
    };
    for (const auto &c : cases) {
        // All rounds fail at the same line, so the locale is added to the failure's text to tell
        // them apart.
        SCOPED_TRACE(c.locale);
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        // The symbols and entries hold characters outside ASCII and are read as UTF-8; the locale
        // names are plain ASCII, for which Latin-1 will do.
        EXPECT_EQ(options::BrokerEntryText("Broker", c.fee, QString::fromUtf8(c.symbol)), QString::fromUtf8(c.entry));
    }
}

} // namespace
