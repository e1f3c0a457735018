// A security's current price: set on one lot, it prices every open lot of the same code and series.
#include "Portfolio.h"
#include "common/CurrentPrice.h"

#include <gtest/gtest.h>

using zv::Variant;

namespace {

class CurrentPrice : public zvtest::PortfolioTest {
protected:
    struct NewLot {
        long code = 1;
        int instrument = 2; // a share
        double qty = 1000;
        Variant shares = Variant::Null();
        Variant optionCode = Variant::Null();
        Variant strike = Variant::Null();
        bool open = true, isLong = true;
        Variant price = Variant::Null();
    };
    long Lot(const NewLot &l)
    {
        exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, Opening_Qty, SharesinOption, OptionCode, Strike, TradeOpen, "
             "Long, Short, tempPrice) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {Variant(int(l.code)), Variant(l.instrument), Variant(l.qty), l.shares, l.optionCode, l.strike,
              Variant(l.open), Variant(l.isLong), Variant(!l.isLong), l.price});
        return long(zv::CLng(scalar("SELECT Last(Buy_ID) FROM tblBuy")));
    }
    double Column(const char *column, long id)
    {
        const Variant v =
            scalar(QStringLiteral("SELECT %1 FROM tblBuy WHERE Buy_ID = ?").arg(column), {Variant(int(id))});
        return v.IsNull() ? -1 : zv::CDbl(v);
    }
};

} // namespace

TEST_F(CurrentPrice, OneLotsPricePricesEveryOpenLotOfItsSecurityAndANewLotTakesIt)
{
    const long big = Lot({.qty = 3000}), small = Lot({.qty = 1000});
    const long closed = Lot({.open = false, .price = Variant(4.0)});
    const long option = Lot(
        {.instrument = 1, .qty = 5, .shares = Variant(100), .optionCode = Variant("EEEXYZ"), .strike = Variant(5.5)});
    const long series = Lot(
        {.instrument = 1, .qty = 5, .shares = Variant(100), .optionCode = Variant("EEEXYZ"), .strike = Variant(6.0)});
    const long other = Lot({.code = 2});

    const current_price::Priced p = current_price::Set(db(), big, 5.0);
    EXPECT_TRUE(p.refusal.isEmpty());
    EXPECT_EQ(p.lots, (std::vector<long>{big, small}));
    EXPECT_DOUBLE_EQ(Column("tempPrice", small), 5);
    EXPECT_DOUBLE_EQ(Column("tempValue", big), 15000); // 3,000 at 5.00
    EXPECT_DOUBLE_EQ(Column("tempValue", small), 5000); // 1,000 at 5.00: the two hold 20,000
    EXPECT_DOUBLE_EQ(Column("tempPrice", closed), 4); // a closed lot keeps its own
    for (const long id : {option, series, other})
        EXPECT_EQ(Column("tempPrice", id), -1) << id;

    // An option's price is its series' alone: 5 contracts of 100 at 0.25 = 125.
    current_price::Set(db(), option, 0.25);
    EXPECT_DOUBLE_EQ(Column("tempValue", option), 125);
    EXPECT_EQ(Column("tempPrice", series), -1);
    EXPECT_DOUBLE_EQ(Column("tempPrice", big), 5);

    // A lot entered later takes its security's price: 500 at 5.00 = 2,500.
    const long later = Lot({.qty = 500, .price = Variant(0.0)});
    EXPECT_DOUBLE_EQ(current_price::OfOthers(db(), later), 5);
    current_price::Take(db(), later);
    EXPECT_DOUBLE_EQ(Column("tempPrice", later), 5);
    EXPECT_DOUBLE_EQ(Column("tempValue", later), 2500);
    // One with no priced lot beside it stays without.
    const long alone = Lot({.code = 3, .price = Variant(0.0)});
    current_price::Take(db(), alone);
    EXPECT_DOUBLE_EQ(Column("tempPrice", alone), 0);

    // A closed or missing lot sets nothing.
    EXPECT_TRUE(current_price::Set(db(), closed, 9).lots.empty());
    EXPECT_TRUE(current_price::Set(db(), 9999, 9).lots.empty());
    EXPECT_DOUBLE_EQ(Column("tempPrice", big), 5);
}

TEST_F(CurrentPrice, ASidesPriceStaysOnItsSideAndAValueBeyondTheColumnStoresNothing)
{
    const long longLot = Lot({}), shortLot = Lot({.isLong = false});
    current_price::Set(db(), longLot, 9.5, true);
    current_price::Set(db(), shortLot, 9.75, true);
    EXPECT_DOUBLE_EQ(Column("tempPrice", longLot), 9.5);
    EXPECT_DOUBLE_EQ(Column("tempPrice", shortLot), 9.75);

    // 1e12 units at 10,000 is 1e16, beyond a currency column: neither lot is written.
    const long huge = Lot({.qty = 1e12});
    const current_price::Priced p = current_price::Set(db(), longLot, 10000);
    EXPECT_TRUE(p.lots.empty());
    EXPECT_TRUE(p.refusal.startsWith("Current Market Value is out of range.")) << p.refusal.toStdString();
    EXPECT_DOUBLE_EQ(Column("tempPrice", longLot), 9.5);
    EXPECT_EQ(Column("tempPrice", huge), -1);
}
