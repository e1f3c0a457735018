/*
 * Saves entries through SaveOpenTrade and reads the stored lot, ledger line, fills and code back
 * with SQL. A new trade needs only an entry and a confirm choice. An edit also carries tradeId
 * and, in the tests of concurrent changes, a snapshot read from the lot beforehand, which the save
 * compares with the row as it now stands. Those tests therefore take the snapshot first, change
 * the row by SQL as another window would, and save last. Messages go to a test interface that
 * records them and gives queued replies, so it is cleared before a save whose messages are
 * counted.
 */
#include "Portfolio.h"
#include "common/LotState.h"
#include "common/modFunctions.h"
#include "trade_entry/OpenTradeSave.h"

#include <gtest/gtest.h>

using trade_entry::ConfirmChoice;
using trade_entry::OpenTradeEntry;

namespace {

// Gives each test a portfolio with one account, a confirm choice that is complete, and an entry
// for a plain share trade to vary.
class OpenTradeSave : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the insert after it uses the database that set-up
        // prepares.
        zvtest::PortfolioTest::SetUp();
        exec("INSERT INTO tblAccount (Account_ID, Accountname, Active, Account_Type_ID) VALUES (1, 'Default Account', "
             "True, 1)");
        // Row 1 throughout; the account is the one inserted just above. EditMeanwhile relies on
        // these values being the same as those its opened entry carries.
        choice.accountId = 1;
        choice.systemId = 1;
        choice.financeId = 1;
    }

    // A long trade of 1,000 at 5.00. The brokerage boxes agree with each other, 27.23 + 2.72 =
    // 29.95, and that sum is what the ledger tests add to or take from the 5,000.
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
        // Quantity x price, set by hand. Nothing in the fixture updates it, so a test that changes
        // the price and then checks the cost has to change this as well.
        e.premiumTag = "5000";
        return e;
    }

    ConfirmChoice choice;
};

TEST_F(OpenTradeSave, NewShareTradeWritesItsRowLedgerLineAndCode)
{
    // The null pointer means there is no list of separate fills. The description is passed in
    // ready made and must reach the ledger line word for word.
    const auto r = trade_entry::SaveOpenTrade(Share(), choice, nullptr, "Open Long 1000 BHP Share", 4);
    // Stops the test here if nothing was saved, since the queries below depend on the ids in the
    // result; the logged errors are printed to show why.
    ASSERT_TRUE(r.saved) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_EQ(count("tblBuy"), 1);
    EXPECT_EQ(zv::CStr(scalar("SELECT Code FROM tblCodes WHERE Code_ID = ?", {r.codeId})), "BHP");
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT TotalCost FROM tblBuy WHERE Buy_ID = ?", {r.buyId})), 5000);
    // A long pays its value and the brokerage: 5,000 + 29.95.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog WHERE Trade_IDOpen = ?", {r.buyId})), 5029.95);
    // This is the only ledger line, so the running balance is simply the debit with its sign
    // turned.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Balance FROM tblLog WHERE Trade_IDOpen = ?", {r.buyId})), -5029.95);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), "Open Long 1000 BHP Share");
    EXPECT_EQ(zv::CLng(scalar("SELECT Transaction_Type_ID FROM tblLog")), 8);
}

TEST_F(OpenTradeSave, ANewLotTakesTheCurrentPriceOfItsSecurity)
{
    const auto first = trade_entry::SaveOpenTrade(Share(), choice, nullptr, "first", 4);
    ASSERT_TRUE(first.saved);
    // Sets a current price unlike the opening price of 5, so the second lot's 6.5 can only have
    // come from the first lot and not from its own entry.
    exec("UPDATE tblBuy SET tempPrice = 6.5, tempValue = 6500 WHERE Buy_ID = ?", {first.buyId});
    auto e = Share();
    // No tradeId is set, so this is stored as a second lot of the same code, not as an edit of the
    // first.
    e.qty = "200";
    const auto second = trade_entry::SaveOpenTrade(e, choice, nullptr, "second", 4);
    ASSERT_TRUE(second.saved);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT tempPrice FROM tblBuy WHERE Buy_ID = ?", {second.buyId})), 6.5);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT tempValue FROM tblBuy WHERE Buy_ID = ?", {second.buyId})),
                     1300); // 200 x 6.5
}

// A lot alone in its security keeps its current price through an edit that keeps its security (a stop
// raised, a quantity mended: its value follows the quantity); an edit to another code takes that one's.
TEST_F(OpenTradeSave, AnEditedLotAloneInItsSecurityKeepsItsPrice)
{
    // Each row gives what the trader changes and the current price and value expected afterwards.
    // RIO has no lot to take a price from, so both fall to 0; BHP's 6.5 must not follow the lot to
    // its new code.
    const struct {
        const char *what;
        const char *code, *qty, *stop;
        double price, value;
    } cases[] = {
        {"a stop raised", "BHP", "1000", "6.0000", 6.5, 6500}, // 1,000 x 6.50
        {"the quantity mended", "BHP", "1200", "", 6.5, 7800}, // 1,200 x 6.50
        {"another code, unpriced", "RIO", "1000", "", 0, 0},
    };
    for (const auto &c : cases) {
        // Empties both tables on each turn, otherwise a lot from the turn before would share the
        // security and could supply the price under test.
        exec("DELETE FROM tblBuy");
        exec("DELETE FROM tblLog");
        auto e = Share();
        const auto first = trade_entry::SaveOpenTrade(e, choice, nullptr, "first", 4);
        ASSERT_TRUE(first.saved) << c.what;
        exec("UPDATE tblBuy SET tempPrice = 6.5, tempValue = 6500 WHERE Buy_ID = ?", {first.buyId});
        // The tradeId is what makes the next save an edit of this lot. The snapshot is read after
        // the price update, so the row is unchanged between reading and saving.
        e.tradeId = QString::number(first.buyId);
        e.opened = lot_state::Opened::Read(db(), lot_state::Row::Trade, first.buyId);
        e.securityCode = c.code;
        e.qty = c.qty;
        // Keeps the position in step with the quantity at the opening price of 5, so 1,200 units
        // give 6,000. The expected value uses the current price instead.
        e.premiumTag = QString::number(5 * QString(c.qty).toInt());
        e.stopLoss = c.stop;
        const auto second = trade_entry::SaveOpenTrade(e, choice, nullptr, "second", 4);
        ASSERT_TRUE(second.saved) << c.what;
        // Looks the lot up by its first id, because an edit keeps its row.
        EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT tempPrice FROM tblBuy WHERE Buy_ID = ?", {first.buyId})), c.price)
            << c.what;
        EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT tempValue FROM tblBuy WHERE Buy_ID = ?", {first.buyId})), c.value)
            << c.what;
    }
}

TEST_F(OpenTradeSave, EditOverwritesItsOwnLedgerLine)
{
    auto e = Share();
    const auto first = trade_entry::SaveOpenTrade(e, choice, nullptr, "first", 4);
    ASSERT_TRUE(first.saved);
    e.tradeId = QString::number(first.buyId);
    // Read before the price update below, so the snapshot and the row differ in tempPrice and
    // tempValue when the edit is saved, and the save must still go through.
    e.opened = lot_state::Opened::Read(db(), lot_state::Row::Trade, first.buyId);
    // A price update meanwhile is no change to what the edit was opened on.
    exec("UPDATE tblBuy SET tempPrice = 5.2, tempValue = 5200 WHERE Buy_ID = ?", {first.buyId});
    e.longShort = 1; // now an unleveraged short: a credit of value less fees
    const auto second = trade_entry::SaveOpenTrade(e, choice, nullptr, "second", 4);
    ASSERT_TRUE(second.saved);
    EXPECT_EQ(second.buyId, first.buyId);
    EXPECT_EQ(count("tblBuy"), 1);
    // Still one line: the old debit is replaced by the credit, not joined by a second line.
    EXPECT_EQ(count("tblLog"), 1);
    // 5,000 - 29.95, since an unleveraged short is credited with its value less the fees.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblLog")), 4970.05);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), "second");
}

// Editing a share lot of a code whose options are 100 a contract: the shut box holds the lot's 1, which is
// no contract size typed for the code, so nothing asks to change it and the options keep 100.
TEST_F(OpenTradeSave, AShutMultiplierBoxNeverAsksToChangeTheCodesContractSize)
{
    // The code exists with its contract size before the first save, so the share's multiplier of 1
    // differs from a stored 100, which would be reason to ask if the box were open.
    exec("INSERT INTO tblCodes (Code, Company, contract_size, Active) VALUES ('BHP', 'BHP', 100, True)");
    auto e = Share();
    e.multiplier = "1";
    e.multiplierEnabled = false;
    ui->Clear();
    // The interface was cleared just before, so an empty message list speaks for this save alone.
    ASSERT_TRUE(trade_entry::SaveOpenTrade(e, choice, nullptr, "first", 4).saved);
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_EQ(zv::CLng(scalar("SELECT contract_size FROM tblCodes WHERE Code = 'BHP'")), 100);

    // An option's open box typed 50 still asks.
    e.instrumentId = 1;
    e.instrumentText = "Option";
    e.multiplier = "50";
    e.multiplierEnabled = true;
    // The reply is queued before the save because the question comes up during it. After a No the
    // code's contract size must still be 100.
    ui->Reply(zv::ui::result::No);
    trade_entry::SaveOpenTrade(e, choice, nullptr, "second", 4);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_TRUE(ui->Messages()[0].text.startsWith("The contract multiplier has changed"));
    EXPECT_EQ(zv::CLng(scalar("SELECT contract_size FROM tblCodes WHERE Code = 'BHP'")), 100);
}

// A lot split off another keeps the share of the clearing fee its boxes show when it is edited.
TEST_F(OpenTradeSave, AnEditedSplitLotKeepsItsClearingFee)
{
    auto e = Share();
    const auto first = trade_entry::SaveOpenTrade(e, choice, nullptr, "first", 4);
    ASSERT_TRUE(first.saved);
    // Marks the lot as one split off another directly in the table. It was first stored with a
    // clearing fee of 0, so the 3.30 found later must come from the edit.
    exec("UPDATE tblBuy SET Split_ID = 7 WHERE Buy_ID = ?", {first.buyId});
    e.tradeId = QString::number(first.buyId);
    // 3.00 + 0.30 tax = 3.30. The two checks on tblBuy show where each goes: OCHFees takes the
    // amount with tax and OCH_Ex_In the one without.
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
    // Two part fills at different prices. Passing their address instead of a null pointer is what
    // makes the save store them and set MultiplePriceOpen.
    const std::vector<trade_entry::FillText> fills = {{"0.25", "4"}, {"0.30", "6"}};
    const auto r = trade_entry::SaveOpenTrade(e, choice, &fills, "fills", 4);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(count("tblMultipleEntry"), 2);
    // 4 + 6 = 10. The fills are stored in the units typed and are not multiplied by the 100 in the
    // multiplier box.
    EXPECT_EQ(zv::CLng(scalar("SELECT SUM(Qty) FROM tblMultipleEntry WHERE Trade_IDOpen = ?", {r.buyId})), 10);
    EXPECT_EQ(zv::CLng(scalar("SELECT MultiplePriceOpen FROM tblBuy")), 1);
    EXPECT_TRUE(zv::CBool(scalar("SELECT Put FROM tblBuy")));
    EXPECT_EQ(zv::CStr(scalar("SELECT OptionCode FROM tblBuy")), "BHPXYZ");
}

TEST_F(OpenTradeSave, FailedLedgerWriteLeavesNoTradeBehind)
{
    // With its table gone the ledger line cannot be written, so the save has to fail as a whole; a
    // lot without its ledger line must not remain.
    exec("DROP TABLE tblLog");
    const auto r = trade_entry::SaveOpenTrade(Share(), choice, nullptr, "lost", 4);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.buyId, 0);
    EXPECT_EQ(count("tblBuy"), 0);
    // A failed save is logged as an error. That sets it apart from a refused one, which tells the
    // trader and logs nothing.
    EXPECT_FALSE(zvtest::LoggedErrors().isEmpty());
}

// The lot closed, deleted or split in another window while this edit was open: the save, checking inside
// its transaction, stores nothing (no reopened lot, no new lot, no ledger line, the split kept) and says so.
TEST_F(OpenTradeSave, AnEditOfALotClosedDeletedOrSplitMeanwhileStoresNothing)
{
    enum Change { Closed, Deleted, Split };
    // The closed and deleted cases have fixed messages. The split one lists the opening date and
    // each changed value as old and new, so it also depends on how dates and amounts are
    // formatted.
    const struct {
        const char *name;
        Change change;
        QString message;
    } cases[] = {
        {"closed", Closed, "This trade has been closed in another window, so nothing has been saved."},
        {"deleted", Deleted, "This trade has been deleted in another window, so nothing has been saved."},
        // Two for one: 1,000 at 8.00 opened on 14 June 2024 become 2,000 at 4.00.
        {"split", Split,
         "The trade opened on 14/06/2024 has been changed in another window (quantity 1,000 is now 2,000, opening "
         "price $8.00 is now $4.00), so nothing has been saved."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // KKK 1,000 @ 8.00 with brokerage 16.50: a debit of 8,016.50.
        auto e = Share();
        e.securityCode = "KKK";
        e.price = "8.0000";
        e.premiumTag = "8000";
        e.brokerageInc = "$16.50";
        const auto opened = trade_entry::SaveOpenTrade(e, choice, nullptr, "Open Long 1000 KKK", 4);
        ASSERT_TRUE(opened.saved);
        const std::int32_t id = opened.buyId;
        // The snapshot must be read before the change below. Read afterwards, it would already
        // hold the other window's values and the save would see no conflict.
        e.opened = lot_state::Opened::Read(db(), lot_state::Row::Trade, id);
        if (c.change == Deleted) {
            exec("DELETE FROM tblLog WHERE Trade_IDOpen = ?", {id});
            exec("DELETE FROM tblBuy WHERE Buy_ID = ?", {id});
        } else if (c.change == Split) {
            // Two for one: 2,000 at 4.00, the cost of 8,000 kept.
            exec("UPDATE tblBuy SET Opening_Qty = 2000, Opening_Price = 4 WHERE Buy_ID = ?", {id});
        } else {
            // Closed at 8.50: sold for 8,500, a credit of 8,500 - 16.50 = 8,483.50 and a profit of 500.
            exec("UPDATE tblBuy SET TradeOpen = False, SoldDate = ?, Closing_Price = 8.5, Closing_Qty = 1000, "
                 "TotalSellPrice = 8500, ProfitLoss = 500 WHERE Buy_ID = ?",
                 {zv::Variant(zv::Date::FromYMD(2024, 6, 20)), id});
            // Adds the closing line a real close would leave. The id passed here is the one later
            // looked up in Trade_IDCLose, where the credit of 8,483.50 is checked.
            ASSERT_TRUE(AddTransLog(8483.5, 0, "Close Long 1000 KKK", 0, 0, true, "2024/6/20", id, 8, 1, 0, 0, 0));
        }
        // Counted after the other window's change, so the comparison covers the edit alone: one
        // lot and two lines when closed, none of either when deleted, one of each when split. For
        // the deleted lot, a count that stays at 0 shows the edit did not store it again as new.
        const long lots = count("tblBuy"), lines = count("tblLog");

        e.tradeId = QString::number(id);
        // The trader's own change, 1,000 x 7.50 = 7,500, differs from what is stored in all three
        // cases, so anything written by the refused save would show in the checks below.
        e.price = "7.5000";
        e.premiumTag = "7500";
        e.priceChanged = true;
        ui->Clear();
        // The refusal is shown as a message that has to be answered, so the OK is queued in
        // advance.
        ui->Reply(zv::ui::result::OK);
        const auto edited = trade_entry::SaveOpenTrade(e, choice, nullptr, "Open Long 1000 KKK @ 7.50", 4);
        EXPECT_FALSE(edited.saved);
        // A refusal is reported apart from a failure: saved is false, refused is true and the
        // error log stays empty.
        EXPECT_TRUE(edited.refused);
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
        EXPECT_EQ(count("tblBuy"), lots);
        EXPECT_EQ(count("tblLog"), lines);
        // The split's own figures must survive, and the opening debit must still be 8,000 + 16.50,
        // not one based on 7,500.
        if (c.change == Split) {
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Qty FROM tblBuy WHERE Buy_ID = ?", {id})), 2000);
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Price FROM tblBuy WHERE Buy_ID = ?", {id})), 4);
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog WHERE Trade_IDOpen = ?", {id})), 8016.5);
        }
        // The lot must stay closed with its sale date and profit, and both ledger lines must keep
        // their amounts.
        if (c.change == Closed) {
            EXPECT_FALSE(zv::CBool(scalar("SELECT TradeOpen FROM tblBuy WHERE Buy_ID = ?", {id})));
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Opening_Price FROM tblBuy WHERE Buy_ID = ?", {id})), 8);
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT ProfitLoss FROM tblBuy WHERE Buy_ID = ?", {id})), 500);
            EXPECT_TRUE(scalar("SELECT SoldDate FROM tblBuy WHERE Buy_ID = ?", {id}).IsDate());
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog WHERE Trade_IDOpen = ?", {id})), 8016.5);
            EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblLog WHERE Trade_IDCLose = ?", {id})), 8483.5);
        }
        // Leaves no lots or lines for the next case, whose counts and unfiltered lookups start
        // from empty tables.
        exec("DELETE FROM tblLog");
        exec("DELETE FROM tblBuy");
    }
}

TEST(ConfirmRefusal, MissingChoicesAndAPortfolioWithoutSystems)
{
    // Starts with nothing chosen and fills one choice at a time, which fixes the order in which
    // they are asked for: account, system, finance provider.
    ConfirmChoice c;
    EXPECT_EQ(trade_entry::ConfirmRefusal(c, true), "What account do you wish to assign this trade to?");
    c.accountId = 1;
    EXPECT_EQ(trade_entry::ConfirmRefusal(c, true), "What system do you wish to assign this trade to?");
    // The second argument tells whether there is a system to choose from. With false, the same
    // missing system gives a different message, since asking for a choice would be pointless.
    EXPECT_TRUE(trade_entry::ConfirmRefusal(c, false).startsWith("There is no active trading system"));
    c.systemId = 1;
    EXPECT_EQ(trade_entry::ConfirmRefusal(c, true), "What finance provider do you wish to assign this trade to?");
    c.financeId = 1;
    EXPECT_EQ(trade_entry::ConfirmRefusal(c, true), "");
}

} // namespace

// Edit Trade open on a lot of 1,000 BHP at 5.00 (stop 4.50, target 7.00) while another window changes one
// of its columns; the trader changes the price to 4.90 and saves. The trader's price is stored (cost
// 4,900.00, a debit of 4,900.00 + 29.95 = 4,929.95) and the other window's value stays.
class EditMeanwhile : public OpenTradeSave {
protected:
    void SetUp() override
    {
        OpenTradeSave::SetUp();
        // Two more accounts, so that three values can be told apart: the lot opens in 1, the other
        // window moves it to 2 and the trader picks 3.
        exec("INSERT INTO tblAccount (Account_ID, Accountname, Active, Account_Type_ID) VALUES (2, 'Super Fund', "
             "True, 1)");
        exec("INSERT INTO tblAccount (Account_ID, Accountname, Active, Account_Type_ID) VALUES (3, 'Savings', "
             "True, 1)");
    }
    // The lot stored and the entry as Edit Trade opens it.
    OpenTradeEntry Opened()
    {
        OpenTradeEntry e = Share();
        e.stopLoss = "4.50";
        e.target = "7.00";
        const auto stored = trade_entry::SaveOpenTrade(e, choice, nullptr, "Open Long 1000 BHP", 4);
        // An EXPECT and not an ASSERT, because GoogleTest's ASSERT macros return without a value
        // and cannot be used in a function that returns an entry.
        EXPECT_TRUE(stored.saved);
        e.tradeId = QString::number(stored.buyId);
        // Fills in what the window would show for the stored lot, so that these fields count as
        // left alone until a test changes them.
        e.accountId = e.systemId = e.financeId = "1";
        e.insurance = "0";
        e.opened = lot_state::Opened::Read(db(), lot_state::Row::Trade, stored.buyId);
        // Has to come last. The read above replaces the whole snapshot, and the untouched columns
        // are worked out from the entry as it stands here, so they must be recorded before any
        // typing changes it.
        e.opened.SetUntouched(trade_entry::UntouchedColumns(e, 4));
        return e;
    }
    // Works on a copy, so the caller's opened entry is unchanged, while the snapshot inside it
    // travels along to the save. The position follows the price: 1,000 x 4.90 = 4,900.
    static OpenTradeEntry PriceTyped(OpenTradeEntry e)
    {
        e.price = "4.9000";
        e.premiumTag = "4900";
        e.priceChanged = true;
        return e;
    }
    zv::Variant Lot(const char *column, std::int32_t id)
    {
        // A column name cannot be bound as a query parameter, so it is put into the text; the
        // callers pass fixed names. The id is bound as usual.
        return scalar(QStringLiteral("SELECT %1 FROM tblBuy WHERE Buy_ID = ?").arg(QLatin1String(column)), {id});
    }
};

TEST_F(EditMeanwhile, TheSaveKeepsWhatAnotherWindowStoredInAColumnTheTraderLeft)
{
    // Each row changes one column to a value unlike the one the entry was opened with, for example
    // a stop of 4.50 to 4.80, so an overwrite by the stale entry would be noticed.
    const struct {
        const char *name;
        const char *change;
        const char *column;
        double kept;
    } cases[] = {
        {"stop tightened in the grid", "UPDATE tblBuy SET intStopLoss = 4.8 WHERE Buy_ID = ?", "intStopLoss", 4.8},
        {"target raised in the grid", "UPDATE tblBuy SET Target = 7.5 WHERE Buy_ID = ?", "Target", 7.5},
        {"margin set in the grid", "UPDATE tblBuy SET Margin = 1500 WHERE Buy_ID = ?", "Margin", 1500},
        {"broker", "UPDATE tblBuy SET Broker_ID = 2 WHERE Buy_ID = ?", "Broker_ID", 2},
        {"finance provider", "UPDATE tblBuy SET Finance_ID = 2 WHERE Buy_ID = ?", "Finance_ID", 2},
        {"system", "UPDATE tblBuy SET System_ID = 2 WHERE Buy_ID = ?", "System_ID", 2},
        {"account", "UPDATE tblBuy SET Account_ID = 2 WHERE Buy_ID = ?", "Account_ID", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const OpenTradeEntry opened = Opened();
        const std::int32_t id = zv::CLng(zv::Variant(opened.tradeId));
        // Runs after Opened() has taken its snapshot, so it stands for a change made while the
        // edit window was open.
        exec(c.change, {id});
        // The entry and choice still hold the old values, such as the stop of 4.50 and account 1.
        // Only the price was changed here, so only the price and what depends on it may be
        // written.
        const auto saved = trade_entry::SaveOpenTrade(PriceTyped(opened), choice, nullptr, "edit", 4);
        ASSERT_TRUE(saved.saved) << zvtest::LoggedErrors().join("\n").toStdString();
        EXPECT_DOUBLE_EQ(zv::CDbl(Lot(c.column, id)), c.kept);
        EXPECT_DOUBLE_EQ(zv::CDbl(Lot("Opening_Price", id)), 4.9);
        EXPECT_DOUBLE_EQ(zv::CDbl(Lot("TotalCost", id)), 4900);
        EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog WHERE Trade_IDOpen = ?", {id})), 4929.95);
        // The opening line stands in the account the lot is in.
        EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblLog WHERE Trade_IDOpen = ?", {id})),
                  zv::CLng(Lot("Account_ID", id)));
        exec("DELETE FROM tblLog");
        exec("DELETE FROM tblBuy");
    }
}

// The same column changed here and, to another value, in another window: refused by name, nothing stored.
// Changed to the same value in both, there is nothing to choose between and the save goes ahead.
TEST_F(EditMeanwhile, TheSameColumnChangedInBothIsRefusedByName)
{
    // A stop of 4.50 or account 1 equals what was opened, so it counts as not changed here. In the
    // first row only the stop collides, 4.50 becoming 4.80 there and 4.60 here; in the third both
    // collide and the message names both columns.
    const struct {
        const char *name;
        const char *change;
        const char *stopTyped;
        std::int32_t accountChosen;
        QString told; // "" when saved
    } cases[] = {
        {"stop", "UPDATE tblBuy SET intStopLoss = 4.8 WHERE Buy_ID = ?", "4.60", 1,
         "The Stop Loss of this trade has been changed in another window while you changed it here, so nothing has "
         "been saved."},
        {"account", "UPDATE tblBuy SET Account_ID = 2 WHERE Buy_ID = ?", "4.50", 3,
         "The Account of this trade has been changed in another window while you changed it here, so nothing has "
         "been saved."},
        {"stop and account", "UPDATE tblBuy SET intStopLoss = 4.8, Account_ID = 2 WHERE Buy_ID = ?", "4.60", 3,
         "The Account and Stop Loss of this trade have been changed in another window while you changed them here, "
         "so nothing has been saved."},
        {"the same stop in both", "UPDATE tblBuy SET intStopLoss = 4.8 WHERE Buy_ID = ?", "4.80", 1, ""},
    };
    const QStringList tables = {"tblBuy", "tblLog", "tblMultipleEntry", "tblCodes"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const OpenTradeEntry opened = Opened();
        const std::int32_t id = zv::CLng(zv::Variant(opened.tradeId));
        exec(c.change, {id});
        OpenTradeEntry edited = PriceTyped(opened);
        edited.stopLoss = c.stopTyped;
        ConfirmChoice chosen = choice;
        chosen.accountId = c.accountChosen;
        // Taken after the other window's change, so an equal digest later proves that the refused
        // save altered none of the four tables, whatever that change was.
        const QString before = digest(tables);
        ui->Clear();
        // A reply is queued only when a message is expected; the last row should save without
        // showing one.
        if (!c.told.isEmpty())
            ui->Reply(zv::ui::result::OK);
        const auto saved = trade_entry::SaveOpenTrade(edited, chosen, nullptr, "edit", 4);
        EXPECT_EQ(saved.saved, c.told.isEmpty());
        if (c.told.isEmpty()) {
            // The text 4.80 and the stored 4.8 count as the same value, so there is no conflict
            // and the new price is saved along with it.
            EXPECT_DOUBLE_EQ(zv::CDbl(Lot("intStopLoss", id)), 4.8);
            EXPECT_DOUBLE_EQ(zv::CDbl(Lot("Opening_Price", id)), 4.9);
        } else {
            // The refusal covers the whole edit: the price of 4.90 collided with nothing, yet it
            // is not stored either.
            EXPECT_TRUE(saved.refused);
            ASSERT_EQ(ui->Messages().size(), 1u);
            EXPECT_EQ(ui->Messages()[0].text, c.told);
            EXPECT_EQ(digest(tables), before);
        }
        // Holds for both outcomes, as a refusal is an expected answer and not an error to log.
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
        exec("DELETE FROM tblLog");
        exec("DELETE FROM tblBuy");
    }
}
