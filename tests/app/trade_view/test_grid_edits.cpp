// What the trade grid's edits and reconciliation boxes store in the lot's row.
#include "Portfolio.h"
#include "common/Globals.h"
#include "trade_view/TradeGridEdits.h"

using namespace trade_view;
using zv::Variant;

// Tests here call StoreGridEdit and StoreReconciled straight on db() with no view open, then read
// the lot's row back through SQL.
class GridEditTest : public zvtest::PortfolioTest {
protected:
    // Columns not listed in the INSERT are left unset, which the tests that later expect Null rely
    // on. The id is read back as the last Buy_ID, so nothing may insert another lot between the
    // two statements.
    long Lot(bool open, Variant shares, Variant qty)
    {
        exec("INSERT INTO tblBuy (TradeOpen, SharesinOption, Opening_Qty) VALUES (?, ?, ?)",
             {Variant(open), shares, qty});
        return long(zv::CLng(scalar("SELECT Last(Buy_ID) FROM tblBuy")));
    }
    // A column name cannot be bound as a parameter, so it is put into the SQL text; pass literal
    // names only. The result is a plain double, so tests expecting Null query the column
    // themselves.
    double Stored(const char *column, long id)
    {
        return zv::CDbl(
            scalar(QStringLiteral("SELECT %1 FROM tblBuy WHERE Buy_ID = ?").arg(column), {Variant(int(id))}));
    }
};

TEST_F(GridEditTest, TypedValuesReachTheirColumns)
{
    // The percent sign and the thousands comma are dropped, so 12% is stored as 12 and not 0.12. A
    // stop loss loses its minus sign, and 1.23456 at two decimals becomes 1.23.
    const struct {
        int key;
        const char *typed;
        int decimals;
        const char *column;
        double stored;
    } cases[] = {
        {10, "12%", 4, "Target", 12},
        {11, "-5", 4, "intStopLoss", 5},
        {16, "1.23456", 2, "tempPrice", 1.23},
        {36, "1,250", 2, "Margin", 1250},
    };
    for (const auto &c : cases) {
        const long id = Lot(true, Variant::Null(), Variant(10.0));
        EXPECT_EQ(StoreGridEdit(db(), id, c.key, c.typed, c.decimals), EditOutcome::Stored) << c.typed;
        EXPECT_DOUBLE_EQ(Stored(c.column, id), c.stored) << c.typed;
    }
}

TEST_F(GridEditTest, MarketValueByContractsAndClosedOrMissingLots)
{
    // Market value is price times quantity times shares per contract, with 0 shares counting as 1:
    // 2.5 x 200 = 500, and 0.45 x 10 x 100 = 450.
    const long share = Lot(true, Variant(0.0), Variant(200.0));
    const long option = Lot(true, Variant(100.0), Variant(10.0));
    StoreGridEdit(db(), share, 16, "2.5", 4);
    StoreGridEdit(db(), option, 16, "0.45", 4);
    EXPECT_DOUBLE_EQ(Stored("tempValue", share), 500);
    EXPECT_DOUBLE_EQ(Stored("tempValue", option), 450);

    const long closed = Lot(false, Variant::Null(), Variant(1.0));
    EXPECT_EQ(StoreGridEdit(db(), closed, 10, "9", 4), EditOutcome::Closed);
    EXPECT_TRUE(scalar("SELECT Target FROM tblBuy WHERE Buy_ID = ?", {Variant(int(closed))}).IsNull());
    EXPECT_EQ(StoreGridEdit(db(), 9999, 10, "9", 4), EditOutcome::Missing);

    // These calls differ only in the third argument, which picks the box. Both columns are read
    // after both calls, so ticking the second must leave the first ticked.
    EXPECT_TRUE(StoreReconciled(db(), option, false, true));
    EXPECT_TRUE(StoreReconciled(db(), option, true, true));
    EXPECT_TRUE(zv::CBool(scalar("SELECT reconciled FROM tblBuy WHERE Buy_ID = ?", {Variant(int(option))})));
    EXPECT_TRUE(zv::CBool(scalar("SELECT reconciled_sell FROM tblBuy WHERE Buy_ID = ?", {Variant(int(option))})));
    EXPECT_FALSE(StoreReconciled(db(), 9999, false, true));
}

TEST_F(GridEditTest, APriceTypedIntoOneLotPricesEveryOpenLotOfItsSecurity)
{
    exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, TradeOpen, Long, Opening_Qty) VALUES (7, 2, True, True, 3000)");
    const long big = long(zv::CLng(scalar("SELECT Last(Buy_ID) FROM tblBuy")));
    exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, TradeOpen, Long, Opening_Qty) VALUES (7, 2, True, True, 1000)");
    const long small = long(zv::CLng(scalar("SELECT Last(Buy_ID) FROM tblBuy")));
    EXPECT_EQ(StoreGridEdit(db(), big, 16, "5.00", 4), EditOutcome::Stored);
    EXPECT_DOUBLE_EQ(Stored("tempPrice", small), 5);
    // The smaller lot was never edited itself, so its part of the sum can only come from the edit
    // to the bigger one.
    EXPECT_DOUBLE_EQ(Stored("tempValue", big) + Stored("tempValue", small), 20000); // 15,000 + 5,000
}

// A number its column cannot hold is refused with the column's name and leaves the lot as it was.
TEST_F(GridEditTest, NumbersBeyondTheirColumnsAreRefusedByName)
{
    const QString currency = "Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.";
    // The price 1e13 fits the currency range, but times 1000 units it is 1e16, so the message
    // names the value and not the typed price. 1e400 is too large even for a double while 1e308 is
    // not, yet both must give the same message.
    const struct {
        int key;
        const char *typed;
        QString message;
    } cases[] = {
        {16, "1e20", "Current Market Price is out of range. " + currency},
        {16, "1e13", "Current Market Value is out of range. " + currency}, // times 1000 units
        {36, "-1e16", "Total Margin is out of range. Please enter a number from 0 to 922,337,203,685,477."},
        {36, "-500", "Total Margin is out of range. Please enter a number of 0 or more."}, // not stored as 500
        {10, "1e400", "Profit Target is out of range. " + currency},
        {10, "1e308", "Profit Target is out of range. " + currency},
        {10, "NaN", "Profit Target is not a number. Please enter it as 1,234.56."},
        {11, "word", "Stop Loss is not a number. Please enter it as 1,234.56."}, // not stored as 0
    };
    for (const auto &c : cases) {
        const long id = Lot(true, Variant(0.0), Variant(1000.0));
        QString refusal;
        // Text that is not a number gives the same outcome as one too large; only the message
        // tells them apart.
        EXPECT_EQ(StoreGridEdit(db(), id, c.key, c.typed, 4, &refusal), EditOutcome::OutOfRange) << c.typed;
        EXPECT_EQ(refusal, c.message);
        // Price and value are checked together because a price that fits must not be kept when its
        // value is refused.
        for (const char *column : {"tempPrice", "tempValue", "Margin", "Target"})
            EXPECT_TRUE(scalar(QStringLiteral("SELECT %1 FROM tblBuy WHERE Buy_ID = ?").arg(column), {Variant(int(id))})
                            .IsNull())
                << c.typed << " " << column;
    }
}
