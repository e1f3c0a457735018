#include "Portfolio.h"
#include "trade_entry/OpenTradeSave.h"

#include <gtest/gtest.h>

using trade_entry::ConfirmChoice;
using trade_entry::OpenTradeEntry;

namespace {

class OpenTradeSave : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        zvtest::PortfolioTest::SetUp();
        exec("INSERT INTO tblAccount (Account_ID, Accountname, Active, Account_Type_ID) VALUES (1, 'Default Account', "
             "True, 1)");
        choice.accountId = 1;
        choice.systemId = 1;
        choice.financeId = 1;
    }

    OpenTradeEntry Share()
    {
        OpenTradeEntry e;
        e.instrumentIndex = 1;
        e.instrumentId = 2;
        e.instrumentText = "Share";
        e.longShort = 0;
        e.securityCode = "BHP";
        e.price = "5.0000";
        e.qty = "1000";
        e.buyDate = zv::Date::FromYMD(2024, 6, 14);
        e.brokerId = 1;
        e.brokerageInc = "$29.95";
        e.brokerageEx = "$27.23";
        e.brokerageGST = "$2.72";
        e.ochInc = e.ochEx = e.ochGST = "0";
        e.gstTotal = "$2.72";
        e.premiumTag = "5000";
        return e;
    }

    ConfirmChoice choice;
};

TEST_F(OpenTradeSave, NewShareTradeWritesItsRowLedgerLineAndCode)
{
    const auto r = trade_entry::SaveOpenTrade(Share(), choice, nullptr, "Open Long 1000 BHP Share", 4);
    ASSERT_TRUE(r.saved) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_EQ(count("tblBuy"), 1);
    EXPECT_EQ(zv::CStr(scalar("SELECT Code FROM tblCodes WHERE Code_ID = ?", {r.codeId})), "BHP");
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalCost FROM tblBuy WHERE Buy_ID = ?", {r.buyId})), 5000);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog WHERE Trade_IDOpen = ?", {r.buyId})), 5029.95);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Balance FROM tblLog WHERE Trade_IDOpen = ?", {r.buyId})), -5029.95);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), "Open Long 1000 BHP Share");
    EXPECT_EQ(zv::CLng(scalar("SELECT Transaction_Type_ID FROM tblLog")), 8);
}

TEST_F(OpenTradeSave, ANewLotTakesTheCurrentPriceOfItsSecurity)
{
    const auto first = trade_entry::SaveOpenTrade(Share(), choice, nullptr, "first", 4);
    ASSERT_TRUE(first.saved);
    exec("UPDATE tblBuy SET tempPrice = 6.5, tempValue = 6500 WHERE Buy_ID = ?", {first.buyId});
    auto e = Share();
    e.qty = "200";
    const auto second = trade_entry::SaveOpenTrade(e, choice, nullptr, "second", 4);
    ASSERT_TRUE(second.saved);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT tempPrice FROM tblBuy WHERE Buy_ID = ?", {second.buyId})), 6.5);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT tempValue FROM tblBuy WHERE Buy_ID = ?", {second.buyId})),
                     1300); // 200 x 6.5
}

TEST_F(OpenTradeSave, EditOverwritesItsOwnLedgerLine)
{
    auto e = Share();
    const auto first = trade_entry::SaveOpenTrade(e, choice, nullptr, "first", 4);
    ASSERT_TRUE(first.saved);
    e.tradeId = QString::number(first.buyId);
    e.longShort = 1; // now an unleveraged short: a credit of value less fees
    const auto second = trade_entry::SaveOpenTrade(e, choice, nullptr, "second", 4);
    ASSERT_TRUE(second.saved);
    EXPECT_EQ(second.buyId, first.buyId);
    EXPECT_EQ(count("tblBuy"), 1);
    EXPECT_EQ(count("tblLog"), 1);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblLog")), 4970.05);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), "second");
}

// A lot split off another keeps the share of the clearing fee its boxes show when it is edited.
TEST_F(OpenTradeSave, AnEditedSplitLotKeepsItsClearingFee)
{
    auto e = Share();
    const auto first = trade_entry::SaveOpenTrade(e, choice, nullptr, "first", 4);
    ASSERT_TRUE(first.saved);
    exec("UPDATE tblBuy SET Split_ID = 7 WHERE Buy_ID = ?", {first.buyId});
    e.tradeId = QString::number(first.buyId);
    e.ochInc = "$3.30";
    e.ochEx = "$3.00";
    e.ochGST = "$0.30";
    ASSERT_TRUE(trade_entry::SaveOpenTrade(e, choice, nullptr, "edited", 4).saved);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT OCHFees FROM tblBuy")), 3.3);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT OCH_Ex_In FROM tblBuy")), 3);
    // 5,000 and brokerage 29.95 and the clearing fee 3.30.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog")), 5033.25);
}

TEST_F(OpenTradeSave, OptionFillsAreStoredAsWholeUnits)
{
    auto e = Share();
    e.instrumentId = 1;
    e.callPutEnabled = true;
    e.callPut = 1;
    e.multiplier = "100";
    e.optionCode = "BHPXYZ";
    e.expireDate = zv::Date::FromYMD(2024, 9, 26);
    const std::vector<trade_entry::FillText> fills = {{"0.25", "4"}, {"0.30", "6"}};
    const auto r = trade_entry::SaveOpenTrade(e, choice, &fills, "fills", 4);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(count("tblMultipleEntry"), 2);
    EXPECT_EQ(zv::CLng(scalar("SELECT SUM(Qty) FROM tblMultipleEntry WHERE Trade_IDOpen = ?", {r.buyId})), 10);
    EXPECT_EQ(zv::CLng(scalar("SELECT MultiplePriceOpen FROM tblBuy")), 1);
    EXPECT_TRUE(zv::CBool(scalar("SELECT Put FROM tblBuy")));
    EXPECT_EQ(zv::CStr(scalar("SELECT OptionCode FROM tblBuy")), "BHPXYZ");
}

TEST_F(OpenTradeSave, FailedLedgerWriteLeavesNoTradeBehind)
{
    exec("DROP TABLE tblLog");
    const auto r = trade_entry::SaveOpenTrade(Share(), choice, nullptr, "lost", 4);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.buyId, 0);
    EXPECT_EQ(count("tblBuy"), 0);
    EXPECT_FALSE(zvtest::LoggedErrors().isEmpty());
}

TEST(ConfirmRefusal, MissingChoicesAndAPortfolioWithoutSystems)
{
    ConfirmChoice c;
    EXPECT_EQ(trade_entry::ConfirmRefusal(c, true), "What account do you wish to assign this trade to?");
    c.accountId = 1;
    EXPECT_EQ(trade_entry::ConfirmRefusal(c, true), "What system do you wish to assign this trade to?");
    EXPECT_TRUE(trade_entry::ConfirmRefusal(c, false).startsWith("There is no active trading system"));
    c.systemId = 1;
    EXPECT_EQ(trade_entry::ConfirmRefusal(c, true), "What finance provider do you wish to assign this trade to?");
    c.financeId = 1;
    EXPECT_EQ(trade_entry::ConfirmRefusal(c, true), "");
}

} // namespace
