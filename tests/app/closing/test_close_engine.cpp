// The close window's arithmetic: lot allocation in each order, the schedule's fees per lot, typed
// totals spread by quantity, and the stamp duty shared over the closed lots.
#include "closing/CloseEngine.h"
#include "common/modFunctions.h"

#include <array>
#include <gtest/gtest.h>

using closing::CloseBoxes;
using closing::CloseEngine;
using closing::CloseRow;
using closing::LotOrder;
namespace col = closing::col;

namespace {

double Num(const QString &text)
{
    QString t = text;
    return PercentValue(t, 7);
}

CloseRow Lot(double qty, double price, double day, double shares = 0)
{
    CloseRow r;
    r.cell[col::OpenQty] = QString::number(qty);
    r.cell[col::OpenPrice] = QString::number(price);
    r.cell[col::SharesPerContract] = QString::number(shares);
    r.cell[col::Costs] = QStringLiteral("0");
    r.openDay = day;
    r.openPrice = price;
    return r;
}

// The broker of the worked example: 0.11 % with a minimum of 19.95 including tax, tax 10 %.
trade_entry::BrokerSchedule PercentBroker()
{
    trade_entry::BrokerSchedule s;
    s.brokerageSystem = 0;
    s.percent = QStringLiteral("0.11");
    s.minBrokerage = QStringLiteral("19.95");
    s.tax = QStringLiteral("10");
    s.minFeeIncGST = true;
    return s;
}

CloseBoxes Boxes(const QString &qty, const QString &price, double openTotal)
{
    CloseBoxes b;
    b.qty = qty;
    b.price = price;
    b.openTotal = QString::number(openTotal);
    return b;
}

struct OrderCase {
    const char *name;
    std::vector<CloseRow> lots;
    const char *qty;
    LotOrder order;
    std::vector<double> closedByPrice; // the closed quantity of each lot, in the lots' listed order
};

class Allocation : public ::testing::TestWithParam<OrderCase> {};

TEST_P(Allocation, EachLotTakesWhatIsLeftInTheChosenOrder)
{
    const OrderCase &c = GetParam();
    std::vector<CloseRow> rows = c.lots;
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].cell[col::BuyId] = QString::number(i + 1);
    CloseEngine::Sort(rows, c.order);
    double open = 0;
    for (const CloseRow &r : rows)
        open += Num(r.cell[col::OpenQty]);
    CloseBoxes b = Boxes(QString::fromLatin1(c.qty), QStringLiteral("1"), open);
    CloseEngine(4).CalcProfit(rows, b, trade_entry::BrokerSchedule());

    std::vector<double> byLot(rows.size());
    for (const CloseRow &r : rows)
        byLot[static_cast<std::size_t>(r.cell[col::BuyId].toInt() - 1)] = Num(r.cell[col::CloseQty]);
    EXPECT_EQ(byLot, c.closedByPrice);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, Allocation,
    ::testing::Values(
        OrderCase{"OldestFirst",
                  {Lot(100, 1, 3), Lot(50, 1, 10), Lot(200, 1, 20)},
                  "220",
                  LotOrder::OldestFirst,
                  {100, 50, 70}},
        OrderCase{"NewestFirst",
                  {Lot(100, 1, 3), Lot(50, 1, 10), Lot(200, 1, 20)},
                  "220",
                  LotOrder::NewestFirst,
                  {0, 20, 200}},
        OrderCase{"HighestPrice",
                  {Lot(100, 1, 1), Lot(100, 3, 2), Lot(100, 2, 3)},
                  "150",
                  LotOrder::HighestPrice,
                  {0, 100, 50}},
        OrderCase{"LowestPrice",
                  {Lot(100, 1, 1), Lot(100, 3, 2), Lot(100, 2, 3)},
                  "150",
                  LotOrder::LowestPrice,
                  {100, 0, 50}},
        // Prices sort as numbers: 10.00 is above 9.00 though its text sorts first.
        OrderCase{"PricesAsNumbers", {Lot(100, 9, 1), Lot(100, 10, 2)}, "100", LotOrder::HighestPrice, {0, 100}},
        OrderCase{"WholeUnits", {Lot(100, 1, 1)}, "1.6", LotOrder::OldestFirst, {2}},
        OrderCase{"BelowOneUnit", {Lot(100, 1, 1)}, "0.4", LotOrder::OldestFirst, {0}},
        // The whole position closes with its fractions.
        OrderCase{"FractionalWhole", {Lot(10.5, 1, 1), Lot(4, 1, 2)}, "14.5", LotOrder::OldestFirst, {10.5, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

// The lot a close was opened from closes first; the order spreads what is left over the others. Lots of
// 100, 50 and 200 units bought on days 3, 10 and 20.
TEST(CloseEngine, TheLotClosedFromGoesFirstAndTheOrderCoversTheRest)
{
    const struct {
        const char *name;
        const char *first; // the Buy_ID closed from
        const char *qty;
        LotOrder order;
        std::vector<double> closed; // by lot, in their listed order
    } cases[] = {
        // 200 of lot 3, then 20 of the oldest.
        {"rest by the oldest", "3", "220", LotOrder::OldestFirst, {20, 0, 200}},
        {"less than the lot", "2", "30", LotOrder::OldestFirst, {0, 30, 0}},
        // 50 of lot 2, then 70 of the newest, lot 3.
        {"rest by the newest", "2", "120", LotOrder::NewestFirst, {0, 50, 70}},
        {"no such lot", "9", "220", LotOrder::OldestFirst, {100, 50, 70}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CloseRow> rows{Lot(100, 1, 3), Lot(50, 1, 10), Lot(200, 1, 20)};
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i].cell[col::BuyId] = QString::number(i + 1);
        CloseEngine::Sort(rows, c.order);
        CloseBoxes b = Boxes(QString::fromLatin1(c.qty), QStringLiteral("1"), 350);
        b.allocation.firstLot = QString::fromLatin1(c.first);
        ASSERT_TRUE(CloseEngine(4).CalcProfit(rows, b, trade_entry::BrokerSchedule()));
        std::vector<double> byLot(rows.size());
        for (const CloseRow &r : rows)
            byLot[static_cast<std::size_t>(r.cell[col::BuyId].toInt() - 1)] = Num(r.cell[col::CloseQty]);
        EXPECT_EQ(byLot, c.closed);
    }
}

// Typed Close Qty: each lot closes what was typed, never more than it holds, in whole units unless the
// whole lot is typed; the quantity to close is their sum and the totals count only the lots closed.
TEST(CloseEngine, TypedLotsCloseWhatWasTypedAndMakeTheQuantity)
{
    // Lots of 100, 50, 200 and 10.5 units, each with entry costs of 10.
    std::vector<CloseRow> rows{Lot(100, 1, 1), Lot(50, 1, 2), Lot(200, 1, 3), Lot(10.5, 1, 4)};
    const char *typed[] = {"30", "", "250", "10.5"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].cell[col::CloseQty] = QString::fromLatin1(typed[i]);
        rows[i].cell[col::Costs] = QStringLiteral("-10");
    }
    CloseBoxes b = Boxes(QStringLiteral("360.5"), QStringLiteral("2"), 360.5);
    b.allocation.typed = true;
    const CloseEngine engine(4);
    ASSERT_TRUE(engine.CalcProfit(rows, b, trade_entry::BrokerSchedule()));
    // 30 + 0 + 200 (of 250 typed) + 10.5 = 240.5
    const double closed[] = {30, 0, 200, 10.5};
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::CloseQty]), closed[i]) << i;
    EXPECT_DOUBLE_EQ(Num(b.qty), 240.5);
    // Sold at 2 what cost 1, no fees: 240.5 less the three closed lots' costs of 10 = 210.50.
    const closing::CloseTotals t = engine.Totals(rows);
    EXPECT_DOUBLE_EQ(Num(t.profitLoss), 240.5 - 30);
    EXPECT_DOUBLE_EQ(Num(t.costs), -30);
    EXPECT_DOUBLE_EQ(Num(t.total), 481); // 240.5 x 2
}

// Closing 1,000 of two lots: the costs total is the closed lot's -9.98, not with the -29.95 of the lot
// that closes nothing (-39.93).
TEST(CloseEngine, TotalsCountOnlyTheLotsBeingClosed)
{
    std::vector<CloseRow> rows{Lot(1000, 1, 1), Lot(3000, 1, 2)};
    rows[0].cell[col::Costs] = QStringLiteral("-9.98");
    rows[1].cell[col::Costs] = QStringLiteral("-29.95");
    CloseBoxes b = Boxes(QStringLiteral("1000"), QStringLiteral("1"), 4000);
    const CloseEngine engine(4);
    ASSERT_TRUE(engine.CalcProfit(rows, b, trade_entry::BrokerSchedule()));
    EXPECT_DOUBLE_EQ(Num(engine.Totals(rows).costs), -9.98);
    EXPECT_DOUBLE_EQ(Num(engine.Totals(rows).closeQty), 1000);
}

// One close is one order: the schedule applies once to the whole value, and the fee and its tax are
// shared over the lots by quantity, the last lot taking what rounding leaves.
struct FeeCase {
    const char *name;
    std::vector<CloseRow> lots; // every lot closed whole
    const char *price;
    double inc, ex, gst; // the order's brokerage: including tax, excluding tax, tax
    std::vector<std::array<double, 3>> shares; // each lot's inc, ex, tax
};

class OneOrder : public ::testing::TestWithParam<FeeCase> {};

TEST_P(OneOrder, ScheduleAppliesOnceAndTheLotsShareIt)
{
    const FeeCase &c = GetParam();
    std::vector<CloseRow> rows = c.lots;
    double open = 0;
    for (const CloseRow &r : rows)
        open += Num(r.cell[col::OpenQty]);
    CloseBoxes b = Boxes(QString::number(open), QString::fromLatin1(c.price), open);
    CloseEngine(4).CalcProfit(rows, b, PercentBroker());

    EXPECT_DOUBLE_EQ(Num(b.brokerageInc), c.inc);
    EXPECT_DOUBLE_EQ(Num(b.brokerageEx), c.ex);
    EXPECT_DOUBLE_EQ(Num(b.gst), c.gst);
    ASSERT_EQ(rows.size(), c.shares.size());
    double inc = 0, ex = 0, gst = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::BrokerageInc]), c.shares[i][0]) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::BrokerageEx]), c.shares[i][1]) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::BrokerageGST]), c.shares[i][2]) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::Brokerage]), c.shares[i][0]) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::GSTTotal]), c.shares[i][2]) << i;
        inc += Num(rows[i].cell[col::BrokerageInc]);
        ex += Num(rows[i].cell[col::BrokerageEx]);
        gst += Num(rows[i].cell[col::BrokerageGST]);
    }
    EXPECT_NEAR(inc, c.inc, 1e-9);
    EXPECT_NEAR(ex, c.ex, 1e-9);
    EXPECT_NEAR(gst, c.gst, 1e-9);
    EXPECT_EQ(b.ochInc, "0"); // the clearing boxes are off
}

INSTANTIATE_TEST_SUITE_P(
    Closes, OneOrder,
    ::testing::Values(
        // 36,000 x 0.11 % x 1.1 = 43.56, where a lot of 500 alone would pay the 19.95 minimum.
        FeeCase{"TwoLotsAboveTheMinimum",
                {Lot(1000, 20, 1), Lot(500, 22, 2)},
                "24",
                43.56,
                39.60,
                3.96,
                {{{29.04, 26.40, 2.64}}, {{14.52, 13.20, 1.32}}}},
        // 60,000 x 0.121 % = 72.60 shared 1 : 5.
        FeeCase{"SmallAndLargeLot",
                {Lot(1000, 9, 1), Lot(5000, 9, 2)},
                "10",
                72.60,
                66.00,
                6.60,
                {{{12.10, 11.00, 1.10}}, {{60.50, 55.00, 5.50}}}},
        // 74,025 x 0.121 % = 89.57 (ex 81.43): the shares by 1200, 800, 1000 and 525 of 3525, the last
        // lot taking the remainder; lot by lot the minimum would have made it 96.18.
        FeeCase{"FourLotsTheLastTakesTheRemainder",
                {Lot(1200, 20, 1), Lot(800, 20, 2), Lot(1000, 20, 3), Lot(525, 20, 4)},
                "21",
                89.57,
                81.43,
                8.14,
                {{{30.49, 27.72, 2.77}}, {{20.33, 18.48, 1.85}}, {{25.41, 23.10, 2.31}}, {{13.34, 12.13, 1.21}}}},
        // 3,000 x 0.121 % = 3.63: the minimum 19.95 (18.14 ex tax) is paid once, not once per lot.
        FeeCase{"MinimumOnce",
                {Lot(100, 9, 1), Lot(200, 9, 2)},
                "10",
                19.95,
                18.14,
                1.81,
                {{{6.65, 6.05, 0.60}}, {{13.30, 12.09, 1.21}}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CloseEngine, LotNetAndResultTakeTheirShareOfTheOrdersFee)
{
    std::vector<CloseRow> rows{Lot(1000, 20, 1), Lot(500, 22, 2), Lot(300, 25, 3)};
    CloseBoxes b = Boxes(QStringLiteral("1500"), QStringLiteral("24"), 1800);
    CloseEngine(4).CalcProfit(rows, b, PercentBroker());
    // Long: proceeds less the lot's fees; the result also less the cost.
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::Total]), 24000 - 29.04);
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::ProfitLoss]), 24000 - 20000 - 29.04);
    EXPECT_DOUBLE_EQ(Num(rows[1].cell[col::Total]), 12000 - 14.52);
    EXPECT_DOUBLE_EQ(Num(rows[1].cell[col::ProfitLoss]), 12000 - 11000 - 14.52);
    // The lot that closes nothing takes no share.
    for (int c : {col::CloseQty, col::BrokerageInc, col::BrokerageEx, col::BrokerageGST, col::Brokerage, col::Total})
        EXPECT_EQ(Num(rows[2].cell[c]), 0) << c;
    EXPECT_DOUBLE_EQ(Num(CloseEngine(4).Totals(rows).brokerage), 43.56);
}

// A fund's units are totalled and shown with the places they have, 35.125 and 14.5 as 49.625.
TEST(CloseEngine, TheTotalQuantityShowsThePlacesItHas)
{
    std::vector<CloseRow> rows{Lot(100, 1, 1), Lot(100, 1, 2)};
    rows[0].cell[col::CloseQty] = QStringLiteral("35.125");
    rows[1].cell[col::CloseQty] = QStringLiteral("14.5");
    EXPECT_EQ(CloseEngine(4).Totals(rows).closeQty, "49.625");
    rows[1].cell[col::CloseQty] = QStringLiteral("1964.875");
    EXPECT_EQ(CloseEngine(4).Totals(rows).closeQty, "2000");
}

TEST(CloseEngine, ValueEqualToTheMinimumIsChargedTheMinimum)
{
    trade_entry::BrokerSchedule s = PercentBroker();
    s.percent = QStringLiteral("0.1");
    s.minBrokerage = QStringLiteral("10");
    s.tax = QString();
    std::vector<CloseRow> rows{Lot(1000, 9, 1)};
    CloseBoxes b = Boxes(QStringLiteral("1000"), QStringLiteral("10"), 1000);
    CloseEngine(4).CalcProfit(rows, b, s);
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::BrokerageInc]), 10);
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::BrokerageGST]), 0);
}

TEST(CloseEngine, StampDutySharesAddUpToTheBox)
{
    EXPECT_EQ(CloseEngine::StampDutyShares({100, 100, 100}, 10), (std::vector<double>{3.33, 3.33, 3.34}));
    // A lot closing nothing takes no share; the last closed lot takes the remainder.
    EXPECT_EQ(CloseEngine::StampDutyShares({100, 0, 200, 0}, 10), (std::vector<double>{3.33, 0, 6.67, 0}));
    EXPECT_EQ(CloseEngine::StampDutyShares({0, 0}, 10), (std::vector<double>{0, 0}));

    // Both passes put the share in its column and take it off the lot's net.
    std::vector<CloseRow> rows{Lot(100, 1, 1), Lot(100, 1, 2), Lot(100, 1, 3)};
    CloseBoxes b = Boxes(QStringLiteral("300"), QStringLiteral("2"), 300);
    b.stampDuty = QStringLiteral("10");
    const CloseEngine engine(4);
    engine.CalcProfit(rows, b, trade_entry::BrokerSchedule());
    const double shares[] = {3.33, 3.33, 3.34};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::StampDuty]), shares[i]) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::Total]), 200 - shares[i]) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::ProfitLoss]), 100) << i; // the result leaves the duty out
    }
    b.brokerageInc = b.brokerageEx = b.gst = QStringLiteral("0");
    engine.CalcManualBrokerage(rows, b);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::StampDuty]), shares[i]) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::Total]), 200 - shares[i]) << i;
    }
    EXPECT_DOUBLE_EQ(Num(engine.Totals(rows).total), 590);
}

TEST(CloseEngine, TypedTotalsAreSpreadByQuantity)
{
    const CloseEngine engine(4);
    std::vector<CloseRow> rows{Lot(300, 1, 1), Lot(700, 1, 2)};
    CloseBoxes b = Boxes(QStringLiteral("1000"), QStringLiteral("1"), 1000);
    engine.CalcProfit(rows, b, trade_entry::BrokerSchedule());
    b.brokerageInc = QStringLiteral("30.00");
    engine.CalcManualBrokerage(rows, b);
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::BrokerageInc]), 9);
    EXPECT_DOUBLE_EQ(Num(rows[1].cell[col::BrokerageInc]), 21);

    // Shares of a typed total add up to it: 10.00 over three equal lots.
    std::vector<CloseRow> thirds{Lot(100, 1, 1), Lot(100, 1, 2), Lot(100, 1, 3)};
    CloseBoxes t = Boxes(QStringLiteral("300"), QStringLiteral("1"), 300);
    engine.CalcProfit(thirds, t, trade_entry::BrokerSchedule());
    t.brokerageInc = QStringLiteral("11.00");
    t.brokerageEx = QStringLiteral("10.00");
    t.gst = QStringLiteral("1.00");
    engine.CalcManualBrokerage(thirds, t);
    const double ex[] = {3.33, 3.33, 3.34}, tax[] = {0.33, 0.33, 0.34};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(Num(thirds[i].cell[col::BrokerageEx]), ex[i]) << i;
        EXPECT_DOUBLE_EQ(Num(thirds[i].cell[col::BrokerageGST]), tax[i]) << i;
        EXPECT_DOUBLE_EQ(Num(thirds[i].cell[col::Total]), 100 - ex[i] - tax[i]) << i;
    }

    std::vector<CloseRow> small{Lot(4, 1, 1), Lot(6, 1, 2)};
    CloseBoxes d = Boxes(QStringLiteral("10"), QStringLiteral("1"), 10);
    engine.CalcProfit(small, d, trade_entry::BrokerSchedule());
    d.stampDuty = QStringLiteral("10");
    engine.CalcManualBrokerage(small, d);
    EXPECT_DOUBLE_EQ(Num(small[0].cell[col::StampDuty]), 4);
    EXPECT_DOUBLE_EQ(Num(small[1].cell[col::StampDuty]), 6);
}

TEST(CloseEngine, TypedFeesIncludingTaxAreSplit)
{
    const CloseEngine engine(4);
    trade_entry::BrokerSchedule s;
    s.tax = QStringLiteral("10");
    std::vector<CloseRow> rows{Lot(3, 1, 1)};
    CloseBoxes b = Boxes(QStringLiteral("3"), QStringLiteral("1"), 3);
    b.brokerageInc = QStringLiteral("33");
    engine.SplitTypedBrokerage(rows, b, s);
    EXPECT_DOUBLE_EQ(Num(b.brokerageEx), 30);
    EXPECT_DOUBLE_EQ(Num(b.gst), 3);

    b.ochInc = QStringLiteral("1.00");
    engine.SplitTypedClearingFee(rows, b, s);
    EXPECT_DOUBLE_EQ(Num(b.ochEx), 0.90);
    EXPECT_DOUBLE_EQ(Num(b.ochGST), 0.10);
}

TEST(CloseEngine, TypedFeesWithoutAQuantityChangeNothing)
{
    const CloseEngine engine(4);
    trade_entry::BrokerSchedule s;
    s.tax = QStringLiteral("10");
    for (const char *qty : {"", "0", "abc"}) {
        std::vector<CloseRow> rows{Lot(3, 1, 1)};
        rows[0].cell[col::CloseQty] = QStringLiteral("3");
        const std::vector<CloseRow> before = rows;
        CloseBoxes b = Boxes(QString::fromLatin1(qty), QStringLiteral("1"), 3);
        b.ochInc = QStringLiteral("1.00");
        engine.SplitTypedClearingFee(rows, b, s);
        engine.CalcManualBrokerage(rows, b);
        EXPECT_EQ(b.ochInc, "1.00") << qty;
        EXPECT_EQ(rows[0].cell, before[0].cell) << qty;
    }
}

TEST(CloseEngine, OptionLotSellsByContractSizeWithTheClearingFeeAtFullPrecision)
{
    trade_entry::BrokerSchedule s;
    s.brokerageSystem = 0;
    s.clearingFees = QStringLiteral("0.0045"); // per unit, below a cent
    std::vector<CloseRow> rows{Lot(1000, 0.5, 1, 100)};
    CloseBoxes b = Boxes(QStringLiteral("1000"), QStringLiteral("0.6"), 1000);
    b.clearingEnabled = true;
    CloseEngine(4).CalcProfit(rows, b, s);
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::TotalSellPrice]), 60000);
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::OCHEx]), 4.5);
    EXPECT_DOUBLE_EQ(Num(b.ochEx), 4.5);
}

TEST(CloseEngine, ShortNetIsTheBuyBackPlusFees)
{
    std::vector<CloseRow> rows{Lot(100, 5, 1)};
    CloseBoxes b = Boxes(QStringLiteral("100"), QStringLiteral("4"), 100);
    b.isLong = false;
    b.stampDuty = QStringLiteral("10");
    trade_entry::BrokerSchedule s;
    s.brokerageSystem = 1;
    s.contractFee = 0.2;
    s.minBrokerage = QStringLiteral("5");
    s.minFeeIncGST = true;
    CloseEngine(4).CalcProfit(rows, b, s);
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::BrokerageInc]), 20);
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::Total]), 400 + 20 + 10);
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::ProfitLoss]), 500 - 400 - 20);
}

} // namespace
