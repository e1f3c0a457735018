// The close window's arithmetic: lot allocation in each order, the schedule's fees per lot, typed
// totals spread by quantity, and the stamp duty shared over the closed lots.
#include "closing/CloseEngine.h"
#include "common/modFunctions.h"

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

TEST(CloseEngine, PercentScheduleChargesTheMinimumPerLot)
{
    std::vector<CloseRow> rows{Lot(1000, 9, 1), Lot(5000, 9, 2)};
    CloseBoxes b = Boxes(QStringLiteral("6000"), QStringLiteral("10"), 6000);
    CloseEngine(4).CalcProfit(rows, b, PercentBroker());

    const double expect[2][3] = {{19.95, 18.14, 1.81}, {60.50, 55.00, 5.50}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::BrokerageInc]), expect[i][0]) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::BrokerageEx]), expect[i][1]) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::BrokerageGST]), expect[i][2]) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i].cell[col::Brokerage]), expect[i][0]) << i;
    }
    EXPECT_DOUBLE_EQ(Num(b.brokerageInc), 80.45);
    EXPECT_DOUBLE_EQ(Num(b.brokerageEx), 73.14);
    EXPECT_DOUBLE_EQ(Num(b.gst), 7.31);
    // Long: proceeds less fees (tax and ex-tax parts); the result also less the cost.
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::Total]), 10000 - 19.95);
    EXPECT_DOUBLE_EQ(Num(rows[0].cell[col::ProfitLoss]), 1000 - 19.95);
    // Clearing boxes off: they read 0.
    EXPECT_EQ(b.ochInc, "0");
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
