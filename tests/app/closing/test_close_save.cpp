// Writing a close on a real portfolio: the split of a partly closed lot, the closing columns, the
// fills, the cash lines and their balances, all or nothing; and each check that refuses a close.
#include "ClosingTest.h"

#include "cash/FinanceUpdate.h"
#include "closing/CorporateActions.h"

#include "common/capplog.h"
#include "db/Recordset.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using closing::CloseEntry;

// The save tests share one pattern: AddLot stores lots with their opening ledger lines, Close
// lists the position and works out the figures without saving, and SaveClose writes the result,
// which is then read back from the tables. The class adds nothing to ClosingTest; it names the
// suite and is the base for the two-account and refusal fixtures below, so a change to its setup
// reaches those as well.
class CloseSave : public zvtest::ClosingTest {};

// 400 of 1,000 units bought at 5.00 are sold at 6.00. The percentage fee on 2,400.00 would be
// 2.64, so the minimum of 19.95 applies; without its 10 % tax that is 19.95 / 1.1 = 18.14, leaving
// 1.81 of tax.
TEST_F(CloseSave, PartialCloseSplitsTheLotAndPostsItsCashLine)
{
    const std::int32_t lot = AddLot({.qty = 1000, .price = 5});
    // Lot has no fields for these two columns, so they are set afterwards. Distinct non-zero
    // values are needed here: with the columns left unset, the check on the remaining units could
    // not tell a copied value from a missing one.
    exec("UPDATE tblBuy SET intStopLoss = 4.5, Target = 7.25 WHERE Buy_ID = ?", {lot});
    // Counted after AddLot, so the lot's own opening line is already included and the difference
    // at the end is due to the close alone.
    const long linesBefore = count("tblLog");
    const CloseEntry e = Close(lot, "400", "6");
    ASSERT_EQ(closing::CheckClose(e, closing::CloseEngine(Decimals), DateFormat).message, "");
    const closing::CloseOutcome out = closing::SaveClose(e, Decimals);
    ASSERT_TRUE(out.saved) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_EQ(out.firstClosed, lot);

    // The closed part keeps the original Buy_ID and shrinks to the closed quantity, so opening and
    // closing quantity agree on it. The units still open move to a new row.
    EXPECT_DOUBLE_EQ(Num(Buy(lot, "Opening_Qty")), 400);
    EXPECT_DOUBLE_EQ(Num(Buy(lot, "Closing_Qty")), 400);
    EXPECT_FALSE(zv::CBool(Buy(lot, "TradeOpen")));
    EXPECT_DOUBLE_EQ(Num(Buy(lot, "TotalSellPrice")), 2400);
    EXPECT_DOUBLE_EQ(Num(Buy(lot, "ProfitLoss")), 400); // gross of fees
    EXPECT_DOUBLE_EQ(Num(Buy(lot, "BrokerageOut")), 19.95);
    EXPECT_DOUBLE_EQ(Num(Buy(lot, "Brokerage_Ex_Out")), 18.14);
    EXPECT_DOUBLE_EQ(Num(Buy(lot, "Brokerage_GST_Out")), 1.81);
    EXPECT_EQ(zv::CLng(Buy(lot, "Broker_ID_out")), broker);

    // The new row's id isn't returned by SaveClose; it is found through Split_ID, which holds the
    // Buy_ID of the lot it was split from.
    const std::int32_t rest = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy WHERE Split_ID = ?", {lot}));
    EXPECT_DOUBLE_EQ(Num(Buy(rest, "Opening_Qty")), 600);
    EXPECT_TRUE(zv::CBool(Buy(rest, "TradeOpen")));
    // The units still open keep the lot's protection.
    EXPECT_DOUBLE_EQ(Num(Buy(rest, "intStopLoss")), 4.5);
    EXPECT_DOUBLE_EQ(Num(Buy(rest, "Target")), 7.25);

    EXPECT_EQ(count("tblLog"), linesBefore + 2); // the rest's opening line and the close's line
    EXPECT_DOUBLE_EQ(Num(scalar("SELECT Credit FROM tblLog WHERE Trade_IDCLose = ?", {lot})), 2380.05);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog WHERE Trade_IDCLose = ?", {lot})),
              "Close Long 400 BHP Share @ $6.0000");
    // The split must not alter what was paid: the opening lines of both parts, 400 x 5.00 and 600
    // x 5.00, still come to 5,000.00. The sale's 2,400.00 less 19.95 is the one amount that moves
    // the balance.
    EXPECT_NEAR(LastBalance(main), -5000 + 2380.05, 0.00005);
    ExpectBalancesRebuilt();
}

// A leveraged lot of 2,000 financed for ten days, 800 of it closed: the closed part and the open rest
// share the entry brokerage, its tax and the finance by quantity, and the next bulk update goes on
// financing the rest from the day after the last one charged, no day twice.
TEST_F(CloseSave, PartCloseSharesEntryCostsAndFinanceAndTheRestGoesOnFromTheLastDay)
{
    exec("INSERT INTO tblExchanges (Exchange_ID, ExchangeName, ExchangePrefix, ExchangeDelay) "
         "VALUES (900, 'Test', '.AX', 0)");
    exec("UPDATE tblCodes SET exchange_ID = 900 WHERE Code_ID = ?", {code});
    // 7.3 % a year over 365 days: 0.02 % of the value a day, debited.
    exec("INSERT INTO tblFinance (FinancerName, Long_percent, Long_credit, Short_Percent, Short_credit, DaysInYear, "
         "Default_Finance, Active) VALUES ('Lender', 7.3, False, 7.3, False, 365, False, True)");
    const std::int32_t lender = zv::CLng(scalar("SELECT Finance_ID FROM tblFinance WHERE FinancerName = 'Lender'"));
    const std::int32_t lot = AddLot({.qty = 2000, .price = 5.3, .lvg = 50});
    // The entry costs are chosen to divide exactly at 800 : 1,200, and 65 + 6.5 = 71.5 keeps the
    // total consistent with its parts, so the shares below can be compared to the cent.
    exec("UPDATE tblBuy SET Finance_ID = ?, BrokerageIn = 71.5, Brokerage_Ex_In = 65, Brokerage_GST_In = 6.5, "
         "GST = 6.5 WHERE Buy_ID = ?",
         {lender, lot});
    // 1 to 10 June at 5.30: 2,000 x 5.30 = 10,600, x 0.02 % = 2.12 a day, 21.20 in all.
    const std::optional<cash::UpdateTrade> whole = cash::ReadUpdateTrade(db(), lot);
    ASSERT_TRUE(whole);
    std::vector<cash::PriceLine> financed;
    for (int day = 1; day <= 10; ++day)
        financed.push_back({zv::Date::FromYMD(2024, 6, day), 5.3});
    // Written through the cash module rather than by plain SQL, so the lot has both its daily
    // entries and the total made from them. The split has to divide the two alike, and both are
    // checked below.
    cash::WriteFinanceDays(db(), *whole, financed);
    // Every finance figure that follows is derived from this -21.20, so the test stops here if the
    // starting point is off.
    ASSERT_DOUBLE_EQ(Num(Buy(lot, "Finance_Total")), -21.2);

    const CloseEntry e = Close(lot, "800", "6");
    // 800 of 2,000 is 0.4: finance -8.48 less brokerage 26.00 and its tax 2.60.
    EXPECT_EQ(e.rows.at(0).cell[closing::col::Costs], "-$37.08");
    ASSERT_TRUE(closing::SaveClose(e, Decimals).saved) << zvtest::LoggedErrors().join("\n").toStdString();
    const std::int32_t rest = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy WHERE Split_ID = ?", {lot}));
    const struct {
        const char *column;
        double closed, open, whole;
    } shares[] = {
        {"BrokerageIn", 28.6, 42.9, 71.5},       {"Brokerage_Ex_In", 26, 39, 65},
        {"Brokerage_GST_In", 2.6, 3.9, 6.5},     {"GST", 2.6, 3.9, 6.5},
        {"Finance_Total", -8.48, -12.72, -21.2},
    };
    // The first two checks fix each part's amount, the third that the parts still make the whole,
    // so no cent is lost or counted twice. The sum is compared with a tolerance because adding two
    // doubles may miss the decimal value by a tiny amount.
    for (const auto &share : shares) {
        SCOPED_TRACE(share.column);
        EXPECT_DOUBLE_EQ(Num(Buy(lot, share.column)), share.closed);
        EXPECT_DOUBLE_EQ(Num(Buy(rest, share.column)), share.open);
        EXPECT_NEAR(Num(Buy(lot, share.column)) + Num(Buy(rest, share.column)), share.whole, 1e-9);
    }
    // Each part's entries add up to its total, and the rest's run to 10 June as the lot's did.
    const char *sum = "SELECT Sum(Finance_Amount) FROM tblFinance_Log WHERE Trade_ID = ?";
    EXPECT_NEAR(Num(scalar(sum, {lot})), -8.48, 1e-9);
    EXPECT_NEAR(Num(scalar(sum, {rest})), -12.72, 1e-9);
    EXPECT_EQ(Rows("SELECT * FROM tblFinance_Log WHERE Trade_ID = ?", {rest}), 10);
    // Ten entries of 1,200 units each. The rest's history has to carry its own quantity; entries
    // copied with the lot's 2,000 units would give 20,000.
    EXPECT_DOUBLE_EQ(Num(scalar("SELECT Sum(Trade_Qty) FROM tblFinance_Log WHERE Trade_ID = ?", {rest})), 12000);
    // The close's cash line counts the closed part's finance only: margin 2,120 (4,240 x 50 %) and the
    // gain 560 (4,800 - 4,240), less brokerage 19.95 and finance 8.48.
    EXPECT_DOUBLE_EQ(Num(scalar("SELECT Credit FROM tblLog WHERE Trade_IDCLose = ?", {lot})), 2651.57);

    // Today, 14 June: the rest starts after 10 June and gets 11, 12 and 13 June at 6.00 on 1,200 units,
    // 7,200 x 0.02 % = 1.44 a day; the 14th, the newest line, waits.
    const std::optional<cash::UpdateTrade> open = cash::ReadUpdateTrade(db(), rest);
    ASSERT_TRUE(open);
    // The start holds the last day already charged, not the first day to charge. It is read from
    // the rest's own history, which is why the split has to hand over the daily entries as well as
    // the total.
    const cash::UpdateStart start = cash::ReadUpdateStart(db(), *open);
    EXPECT_TRUE(start.hasHistory);
    EXPECT_EQ(start.day.DayNumber(), zv::Date::FromYMD(2024, 6, 10).DayNumber());
    std::vector<cash::PriceLine> lines;
    // The price lines begin on the 10th and end on the 14th on purpose. FinanceDayList has to drop
    // one at each end: the day already charged and the newest line. That leaves three of the five
    // days.
    for (int day = 10; day <= 14; ++day)
        lines.push_back({zv::Date::FromYMD(2024, 6, day), 6});
    cash::WriteFinanceDays(db(), *open,
                           cash::FinanceDayList(lines, start.day, start.hasHistory, zv::Date::FromYMD(2024, 6, 14)));
    // One entry a day, 1 to 13 June.
    zv::db::Recordset days;
    days.Open("SELECT Finance_Valid_Date FROM tblFinance_Log WHERE Trade_ID = ? ORDER BY Finance_Valid_Date", db(),
              zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {rest});
    // This day number advances by one with each row read, so a missing or doubled day fails at the
    // row where it occurs.
    long expected = zv::Date::FromYMD(2024, 6, 1).DayNumber();
    for (; !days.Eof(); days.MoveNext(), ++expected)
        EXPECT_EQ(zv::CDate(days.Value("Finance_Valid_Date")).DayNumber(), expected);
    // After 13 rows starting at 1 June the counter stands on 14 June. This also catches a history
    // that ends too early or is empty, which the loop alone would let pass.
    EXPECT_EQ(expected, zv::Date::FromYMD(2024, 6, 14).DayNumber());
    EXPECT_NEAR(Num(Buy(rest, "Finance_Total")), -12.72 - 3 * 1.44, 1e-9);
    ExpectBalancesRebuilt();
}

// Three lots of 100 are sold at 6.00 with 10.00 of duty. Neither 10.00 nor the duty's third
// divides evenly, so the last lot carries the odd cent, while the fee does divide: 19.95 / 3 =
// 6.65. The credits are 590.02, 590.02 and 590.01, together 1,800.00 less 19.95 and 10.00.
TEST_F(CloseSave, StampDutyIsSharedOverTheClosedLots)
{
    // The dates differ so that the oldest-first order is settled and the third lot is the one that
    // takes the remainder.
    const std::int32_t first = AddLot({.date = "2024-03-01"});
    const std::int32_t second = AddLot({.date = "2024-03-02"});
    const std::int32_t third = AddLot({.date = "2024-03-03"});
    ASSERT_TRUE(closing::SaveClose(Close(first, "300", "6", "10.00"), Decimals).saved);
    const std::int32_t lots[] = {first, second, third};
    const double shares[] = {3.33, 3.33, 3.34};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(Num(Buy(lots[i], "StampDutyOut")), shares[i]) << i;
        // 600 less a third of the one minimum brokerage of the order (19.95) less the share
        EXPECT_DOUBLE_EQ(Num(scalar("SELECT Credit FROM tblLog WHERE Trade_IDCLose = ?", {lots[i]})),
                         600 - 6.65 - shares[i])
            << i;
    }
}

TEST_F(CloseSave, ASaleOverSeveralLotsPaysOneOrdersBrokerage)
{
    const std::int32_t first = AddLot({.qty = 1000, .price = 20, .date = "2024-03-01"});
    const std::int32_t second = AddLot({.qty = 500, .price = 22, .date = "2024-04-01"});
    // Taken once both purchases are posted, so the comparison at the end measures the sale alone:
    // 23,970.96 + 11,985.48 = 35,956.44, which is 36,000.00 less 43.56.
    const double before = LastBalance(main);
    // 1,500 at 24.00 is one order of 36,000: 0.11 % plus 10 % tax is 43.56, shared 1000 : 500, where
    // lot by lot the 500 would have paid the 19.95 minimum.
    ASSERT_TRUE(closing::SaveClose(Close(first, "1500", "24"), Decimals).saved);
    const struct {
        std::int32_t lot;
        double sale, inc, ex, tax;
    } expected[] = {{first, 24000, 29.04, 26.40, 2.64}, {second, 12000, 14.52, 13.20, 1.32}};
    // Each lot is checked in its trade columns and in its own cash line. The two are stored
    // separately, so a correct brokerage on the trade doesn't prove that the ledger took off the
    // same share.
    for (const auto &x : expected) {
        EXPECT_DOUBLE_EQ(Num(Buy(x.lot, "TotalSellPrice")), x.sale) << x.lot;
        EXPECT_DOUBLE_EQ(Num(Buy(x.lot, "BrokerageOut")), x.inc) << x.lot;
        EXPECT_DOUBLE_EQ(Num(Buy(x.lot, "Brokerage_Ex_Out")), x.ex) << x.lot;
        EXPECT_DOUBLE_EQ(Num(Buy(x.lot, "Brokerage_GST_Out")), x.tax) << x.lot;
        EXPECT_DOUBLE_EQ(Num(Buy(x.lot, "GST_Out")), x.tax) << x.lot;
        EXPECT_DOUBLE_EQ(Num(scalar("SELECT Credit FROM tblLog WHERE Trade_IDCLose = ?", {x.lot})), x.sale - x.inc)
            << x.lot;
    }
    EXPECT_NEAR(LastBalance(main), before + 36000 - 43.56, 0.00005);
}

// The close is all or nothing. The third lot is made to fail so that there can be earlier writes
// to take back and a split of the fourth that must not survive.
TEST_F(CloseSave, FailureInTheThirdOfFourLotsLeavesNothingChanged)
{
    std::int32_t lots[4];
    const char *dates[] = {"2024-03-01", "2024-03-02", "2024-03-03", "2024-03-04"};
    for (int i = 0; i < 4; ++i)
        lots[i] = AddLot({.date = dates[i]});
    // All three figures are taken before the save and compared after it: an extra trade row would
    // show a leftover split, an extra ledger line a leftover posting.
    const long buys = count("tblBuy"), lines = count("tblLog");
    const double balance = LastBalance(main);
    // The trigger fires when this lot's TradeOpen is set to 0, so other updates pass. In SQLite,
    // ABORT undoes the failing statement but leaves the transaction and its earlier changes
    // standing, so SaveClose has to roll those back itself.
    Sqlite(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF TradeOpen ON tblBuy WHEN NEW.Buy_ID = %1 "
                          "AND NEW.TradeOpen = 0 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
               .arg(lots[2])
               .toLatin1()
               .constData());

    // 350: three lots whole and half of the fourth, which would be split.
    EXPECT_FALSE(closing::SaveClose(Close(lots[0], "350", "6"), Decimals).saved);
    EXPECT_EQ(count("tblBuy"), buys);
    EXPECT_EQ(count("tblLog"), lines);
    // The row counts alone would miss lots that were closed in place, since closing a whole lot
    // adds no row; this counts the lots still open.
    EXPECT_EQ(Rows("SELECT Buy_ID FROM tblBuy WHERE TradeOpen = True"), 4);
    EXPECT_DOUBLE_EQ(LastBalance(main), balance);
    // One entry is expected, naming the window and its save handler, so a failed save is reported
    // once and not again at each level it passes through.
    const QStringList logged = zvtest::LoggedErrors();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("cmdSave_Click", Qt::CaseInsensitive)) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains("frmCloseTrade", Qt::CaseInsensitive)) << logged[0].toStdString();
}

// The close is opened from the second lot but sorted oldest first, so the first lot leads the
// rows. The fills belong to the whole order and are stored once, under that leading lot, not under
// the one the close was opened from.
TEST_F(CloseSave, FillsAreStoredUnderTheFirstLotClosed)
{
    const std::int32_t first = AddLot({.date = "2024-03-01"});
    const std::int32_t second = AddLot({.date = "2024-03-02"});
    // 1.50 is the average of the two fills: (100 x 1.00 + 100 x 2.00) / 200.
    CloseEntry e = Close(second, "200", "1.50");
    const std::vector<trade_entry::FillText> fills{{"1.00", "100"}, {"2.00", "100"}};
    // The entry holds a pointer to the fills, so the vector must stay alive and unchanged until
    // SaveClose has returned.
    e.fills = &fills;
    const closing::CloseOutcome out = closing::SaveClose(e, Decimals);
    ASSERT_TRUE(out.saved);
    EXPECT_TRUE(out.fillsStored);
    EXPECT_EQ(Rows("SELECT Qty FROM tblMultipleEntry WHERE Trade_IDClose = ?", {first}), 2);
    // The count without a filter shows that no fill was also stored under the second lot.
    EXPECT_EQ(count("tblMultipleEntry"), 2);
    EXPECT_EQ(Num(Buy(first, "MultiplePriceClose")), 1);
    EXPECT_EQ(Num(Buy(second, "MultiplePriceClose")), 0);
    EXPECT_EQ(closing::StoredCloseFills(db(), first).size(), 2u);
}

// A listed lot closed, deleted, consolidated or moved to another code in another window between the
// listing and the save: the close is refused naming what changed, and no table holds anything of it.
TEST_F(CloseSave, ALotChangedMeanwhileRefusesTheWholeCloseAndStoresNothing)
{
    exec("INSERT INTO tblCodes (Code, Company) VALUES ('RIO', 'Rio')");
    const std::int32_t rio = zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = 'RIO'"));
    const struct {
        const char *name;
        std::function<void(std::int32_t first, std::int32_t second)> change;
        QString message;
    } cases[] = {
        {"closed",
         [this](std::int32_t, std::int32_t second) {
             // The second lot is the one changed here, although the close is opened from the
             // first: the check has to cover the listed rows, not just the lot the window was
             // opened from.
             exec("UPDATE tblBuy SET TradeOpen = False WHERE Buy_ID = ?", {second});
         },
         "This trade has been closed in another window, so nothing has been saved."},
        {"deleted",
         [this](std::int32_t, std::int32_t second) { exec("DELETE FROM tblBuy WHERE Buy_ID = ?", {second}); },
         "This trade has been deleted in another window, so nothing has been saved."},
        // 1 for 2: each lot of 1,000 at 5.00 (cost 5,000.00) becomes 500 at 5,000.00 / 500 = 10.00.
        {"consolidated",
         [this](std::int32_t, std::int32_t) {
             // The split is entered by code and instrument, so it changes both lots and the ids
             // passed in aren't needed. The message still describes one of them, the first listed,
             // opened on 01/03/2024.
             closing::SplitEntry split;
             split.codeId = code;
             split.instrumentId = 2;
             split.company = "Big Holdings";
             split.code = "BHP";
             split.held = "1";
             split.now = "2";
             split.date = zv::Date::FromYMD(2024, 6, 13);
             // Inside a lambda, a failed ASSERT leaves the lambda and not the test. The test would
             // carry on and fail again at the message comparison below.
             ASSERT_TRUE(closing::SaveSplit(split, Decimals));
         },
         "The trade opened on 01/03/2024 has been changed in another window (quantity 1,000 is now 500, opening "
         "price $5.00 is now $10.00), so nothing has been saved."},
        {"quantity edited",
         [this](std::int32_t, std::int32_t second) {
             // The price is untouched, so the message names the quantity alone; compare the
             // consolidation above, where both figures changed and both are listed.
             exec("UPDATE tblBuy SET Opening_Qty = 500 WHERE Buy_ID = ?", {second});
         },
         "The trade opened on 02/03/2024 has been changed in another window (quantity 1,000 is now 500), so nothing "
         "has been saved."},
        {"moved to another code",
         [this, rio](std::int32_t first, std::int32_t) {
             exec("UPDATE tblBuy SET Code_ID = ? WHERE Buy_ID = ?", {rio, first});
         },
         "The trade opened on 01/03/2024 has been changed in another window (code BHP is now RIO), so nothing has "
         "been saved."},
    };
    // The tables a close or a split could write to here. tblSplit is included because the
    // consolidation case fills it before the digest is taken.
    const QStringList tables = {"tblBuy", "tblLog", "tblMultipleEntry", "tblSplit"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t first = AddLot({.qty = 1000, .date = "2024-03-01"});
        const std::int32_t second = AddLot({.qty = 1000, .date = "2024-03-02"});
        // Listed and worked out at 6.00 for the whole 2,000.
        CloseEntry e = Close(first, "2000", "6");
        const std::vector<trade_entry::FillText> fills{{"6.00", "2000"}};
        e.fills = &fills;
        // Before the change the same rows are accepted, so the refusal that follows can only come
        // from what the case did.
        EXPECT_EQ(closing::ListedLotsRefusal(db(), e.rows), "");
        c.change(first, second);
        EXPECT_EQ(closing::ListedLotsRefusal(db(), e.rows), c.message);
        // The digest is taken after the change from the other window and before the save, so any
        // difference afterwards would have been written by SaveClose.
        const QString before = digest(tables);
        // Earlier messages are dropped so that the count below covers this save alone, and the
        // answer is queued in advance for the message box the refusal opens.
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        EXPECT_FALSE(closing::SaveClose(e, Decimals).saved);
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_EQ(digest(tables), before);
        // A refused close is an expected outcome told to the user, not a failure, so nothing may
        // reach the error log.
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
        // The cases share one portfolio. Without emptying these tables, lots left by one case
        // would be listed in the next one's position. The codes stay, since the later cases still
        // need their ids.
        for (const QString &table : tables)
            exec("DELETE FROM " + table);
    }
}

// Five lots, each of the three strangers differing from the first in one respect: account, side or
// instrument. That leaves 100 + 100 units. The savings lot is the oldest of all, so it would head
// the list if the account were ignored.
TEST_F(CloseSave, PositionListsOpenLotsOfTheSameAccountSideAndInstrument)
{
    const std::int32_t first = AddLot({.date = "2024-03-05"});
    AddLot({.date = "2024-03-01", .account = savings});
    AddLot({.date = "2024-03-02"});
    AddLot({.date = "2024-03-02", .isShort = true});
    AddLot({.date = "2024-03-03", .instrument = 5});
    const closing::Position pos = closing::ListPosition(db(), first, Decimals, DateFormat);
    ASSERT_TRUE(pos.found);
    ASSERT_EQ(pos.rows.size(), 2u);
    EXPECT_EQ(pos.rows[0].cell[closing::col::OpenDate], "02/03/2024"); // oldest first
    EXPECT_DOUBLE_EQ(pos.openTotal, 200);
    EXPECT_EQ(pos.description, "Long Share");
    EXPECT_EQ(pos.account, "Default Account");
    EXPECT_EQ(pos.brokerId, broker);
    // An id without a trade gives a position that is marked as not found; callers have to test
    // this flag before using the rows.
    EXPECT_FALSE(closing::ListPosition(db(), 9999, Decimals, DateFormat).found);
}

// The same code in two accounts at two brokers: 1,000 and 500 units in the default account through
// the cheap broker, 3,000 in the savings account through a broker charging 0.015 a unit plus 10 % tax.
class TwoAccounts : public CloseSave {
protected:
    // The base setup must run first: AddLot relies on the code, the system and the accounts it
    // creates. The savings lot is dated between the other two, so a sort that let it in would
    // place it in the middle and change the allocation.
    void SetUp() override
    {
        CloseSave::SetUp();
        exec("INSERT INTO tblBroker (CompanyName, Active, Fee, Taxrate, Brokerage_System, Contract_Fee, "
             "Min_fee_inc_GST) VALUES ('Fund Broker', True, 0, 10, 1, 0.015, False)");
        fund = zv::CLng(scalar("SELECT Broker_ID FROM tblBroker WHERE CompanyName = 'Fund Broker'"));
        older = AddLot({.qty = 1000, .date = "2024-03-01"});
        newer = AddLot({.qty = 500, .date = "2024-04-02"});
        other = AddLot({.qty = 3000, .date = "2024-03-15", .account = savings, .broker = fund});
    }
    std::int32_t fund = 0, older = 0, newer = 0, other = 0;
};

// A lot of either account lists that account's lots, its holding and the broker they were bought through.
TEST_F(TwoAccounts, EachAccountsLotListsThatAccountsPosition)
{
    // The table is built inside the test because the ids in it exist only after SetUp has run.
    const struct {
        std::int32_t lot;
        std::size_t rows;
        double holding;
        const char *account;
        std::int32_t broker;
    } cases[] = {{older, 2, 1500, "Default Account", broker},
                 {newer, 2, 1500, "Default Account", broker},
                 {other, 1, 3000, "Savings", fund}};
    // The older and the newer lot must give the same position: the lot serves to find the account,
    // code, side and instrument, and which lot of the group was picked makes no difference to the
    // holding.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lot);
        const closing::Position pos = closing::ListPosition(db(), c.lot, Decimals, DateFormat);
        EXPECT_EQ(pos.rows.size(), c.rows);
        EXPECT_DOUBLE_EQ(pos.openTotal, c.holding);
        EXPECT_EQ(pos.account, c.account);
        EXPECT_EQ(pos.brokerId, c.broker);
    }
}

TEST_F(TwoAccounts, ACloseTakesOnlyTheLotsOfTheAccountItWasOpenedFrom)
{
    const CloseEntry e = Close(older, "1300", "6", QString(), closing::LotOrder::NewestFirst);
    // Newest first, the 500 bought in April go whole and the other 800 come from the older 1,000.
    // If the savings lot of 15 March were listed too, it would come second and supply those 800,
    // and the older lot would close nothing.
    EXPECT_EQ(e.rows[0].cell[closing::col::CloseQty], "500");
    EXPECT_EQ(e.rows[1].cell[closing::col::CloseQty], "800");
    ASSERT_EQ(closing::CheckClose(e, closing::CloseEngine(Decimals), DateFormat).message, "");
    const long savingsLines = Rows("SELECT log_ID FROM tblLog WHERE Account_ID = ?", {savings});
    ASSERT_TRUE(closing::SaveClose(e, Decimals).saved) << zvtest::LoggedErrors().join("\n").toStdString();

    // 1,300 x 6 = 7,800 less the one minimum of 19.95 for the order, against 1,500 x 5 paid.
    EXPECT_NEAR(LastBalance(main), -7500 + 7800 - 19.95, 0.00005);
    EXPECT_FALSE(zv::CBool(Buy(newer, "TradeOpen")));
    // Of the older lot, 800 are closed under its own id and 200 stay open in the row split from
    // it, so 1,300 + 200 accounts for the 1,500 held.
    EXPECT_DOUBLE_EQ(Num(Buy(older, "Closing_Qty")), 800);
    EXPECT_DOUBLE_EQ(Num(scalar("SELECT Opening_Qty FROM tblBuy WHERE Split_ID = ?", {older})), 200);
    // The other account's lot and ledger are as they were.
    EXPECT_TRUE(zv::CBool(Buy(other, "TradeOpen")));
    EXPECT_DOUBLE_EQ(Num(Buy(other, "Opening_Qty")), 3000);
    EXPECT_EQ(Rows("SELECT log_ID FROM tblLog WHERE Account_ID = ?", {savings}), savingsLines);
    EXPECT_NEAR(LastBalance(savings), -15000, 0.00005);
    ExpectBalancesRebuilt();
}

TEST_F(TwoAccounts, TheOtherAccountsLotClosesAtItsOwnBrokersSchedule)
{
    const CloseEntry e = Close(other, "1300", "6");
    ASSERT_TRUE(closing::SaveClose(e, Decimals).saved) << zvtest::LoggedErrors().join("\n").toStdString();
    // 1,300 x 0.015 = 19.50, plus 10 % tax 1.95: 21.45, where the cheap broker's minimum is 19.95.
    EXPECT_DOUBLE_EQ(Num(Buy(other, "BrokerageOut")), 21.45);
    EXPECT_DOUBLE_EQ(Num(Buy(other, "Brokerage_Ex_Out")), 19.5);
    EXPECT_DOUBLE_EQ(Num(Buy(other, "Brokerage_GST_Out")), 1.95);
    EXPECT_EQ(zv::CLng(Buy(other, "Broker_ID_out")), fund);
    // 3,000 x 5.00 paid, then 7,800.00 less 21.45 received, gives -7,221.45. The default account
    // below stays at the 7,500.00 paid for its two lots.
    EXPECT_NEAR(LastBalance(savings), -15000 + 7800 - 21.45, 0.00005);
    EXPECT_NEAR(LastBalance(main), -7500, 0.00005);
    EXPECT_TRUE(zv::CBool(Buy(older, "TradeOpen")));
    EXPECT_TRUE(zv::CBool(Buy(newer, "TradeOpen")));
}

// One way to spoil a valid entry and the exact message expected for it. The change works on the
// finished entry, after the figures have been worked out.
struct Refusal {
    const char *name;
    std::function<void(CloseEntry &)> change;
    const char *message;
};

// CloseSave already derives from a gtest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base with it.
class CloseCheck : public CloseSave, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CloseCheck, RefusesWithItsMessage)
{
    // Together the two lots hold 200.5 units. The fraction is needed for the whole-number check:
    // 150.5 is refused as a part of the holding, while a fraction is accepted when the whole
    // position closes.
    const std::int32_t lot = AddLot({.qty = 100.5, .date = "2024-03-01"});
    AddLot({.date = "2024-03-02"});
    CloseEntry e = Close(lot, "150", "6");
    // The unchanged entry has to pass, otherwise a refusal below could come from something other
    // than the case's change.
    ASSERT_EQ(closing::CheckClose(e, closing::CloseEngine(Decimals), DateFormat).message, "");
    // The rows aren't worked out again after the change, so they still hold the allocation and
    // values for 150 units at 6.00. The stale-allocation case depends on this.
    GetParam().change(e);
    EXPECT_EQ(closing::CheckClose(e, closing::CloseEngine(Decimals), DateFormat).message.toStdString(),
              GetParam().message);
}

// Some entries break more than one rule, so the messages also fix the order of the checks. A
// quantity of 300 exceeds the 200.5 held and also disagrees with the 150 allocated, yet the
// holding is what gets named; 150.5 is likewise reported as a fraction before the mismatch. Moving
// a check can therefore fail a case that has nothing to do with it.
INSTANTIATE_TEST_SUITE_P(
    Checks, CloseCheck,
    ::testing::Values(
        Refusal{"NoQty", [](CloseEntry &e) { e.qty.clear(); }, "Please enter the qty you're closing."},
        Refusal{"ZeroQty", [](CloseEntry &e) { e.qty = "0"; }, "Please enter the qty you're closing."},
        // It would close no lot and still count as a close made.
        Refusal{"NegativeQty", [](CloseEntry &e) { e.qty = "-5"; }, "Please enter the qty you're closing."},
        Refusal{"LettersQty", [](CloseEntry &e) { e.qty = "abc"; },
                "Qty to Close is not a number. Please enter it as 1,234.56."},
        // Read as one million, not as the 1 before its first comma.
        Refusal{"GroupedQty", [](CloseEntry &e) { e.qty = "1,000,000.00"; },
                "You can not close more than you opened. Please check your opening Qty."},
        Refusal{"NoPrice", [](CloseEntry &e) { e.price.clear(); }, "Please enter the closing price."},
        Refusal{"NoBrokerage", [](CloseEntry &e) { e.brokerageEx.clear(); },
                "Please enter the brokerage amount. Enter $0.00 if no brokerage was charged."},
        Refusal{"NoBroker", [](CloseEntry &e) { e.brokerChosen = false; }, "Please select a broker for this trade."},
        Refusal{"BeforeOpen", [](CloseEntry &e) { e.closeDate = zv::Date::FromYMD(2024, 2, 29); },
                "This trade can not be closed before the open date of 01/03/2024. Please adjust the close date."},
        Refusal{"Fraction", [](CloseEntry &e) { e.qty = "150.5"; }, "Please enter a whole number of units to close."},
        // Fill totals are not capped by the window.
        Refusal{"MoreThanOpen", [](CloseEntry &e) { e.qty = "300"; },
                "You can not close more than you opened. Please check your opening Qty."},
        Refusal{"StaleAllocation", [](CloseEntry &e) { e.qty = "120"; },
                "The quantities closed from the trades do not add up to the qty to close. Please enter the qty "
                "you're closing again."},
        // Numbers their columns cannot hold are named before anything is read from them.
        Refusal{"QtyBeyondADouble", [](CloseEntry &e) { e.qty = "1e400"; },
                "Qty to Close is out of range. Please enter a number from 0 to 922,337,203,685,477."},
        // A price takes no negative figure: its range is told from 0.
        Refusal{"PriceBeyondADouble", [](CloseEntry &e) { e.price = "1e400"; },
                "Closing Price is out of range. Please enter a number from 0 to 922,337,203,685,477."},
        Refusal{"PriceADoubleHoldsButNoAmount", [](CloseEntry &e) { e.price = "1e308"; },
                "Closing Price is out of range. Please enter a number from 0 to 922,337,203,685,477."},
        // Nothing is sold or bought back for less than nothing, however little less.
        Refusal{"PriceBelowZero", [](CloseEntry &e) { e.price = "-0.01"; },
                "Closing Price is out of range. Please enter a number of 0 or more."},
        Refusal{"PriceHoldingNoNumber", [](CloseEntry &e) { e.price = "inf"; },
                "Closing Price is not a number. Please enter it as 1,234.56."},
        // The rows still hold the figures of the price typed before.
        Refusal{"FiguresNotWorkedOut", [](CloseEntry &e) { e.figuresWorkedOut = false; },
                "The figures could not be worked out from the amounts entered, so nothing has been saved. Please "
                "check the amounts and try again."},
        Refusal{"BrokerageBeyondCurrency", [](CloseEntry &e) { e.brokerageEx = "1e20"; },
                "Brokerage is out of range. Please enter a number from -922,337,203,685,477.5807 to "
                "922,337,203,685,477.5807."},
        Refusal{"ClosingValueBeyondCurrency",
                [](CloseEntry &e) {
                    // The price itself is within range, but 100.5 units at 1e14 come to 1.005e16,
                    // which is not. The row's value is set by hand because nothing recalculates it
                    // after the change.
                    e.price = "1e14";
                    e.rows[0].cell[closing::col::TotalSellPrice] = "$10,050,000,000,000,000.00";
                },
                "The closing value (Qty to Close x Closing Price) is out of range. Please enter a number from "
                "-922,337,203,685,477.5807 to 922,337,203,685,477.5807."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CloseSave, SameDayAndFutureClosesAndTheWholeFractionalPositionPass)
{
    const std::int32_t lot = AddLot({.qty = 100.5, .date = "2024-03-01"});
    CloseEntry e = Close(lot, "100.5", "6");
    const closing::CloseEngine engine(Decimals);
    // The open date itself is allowed, as the limit is a close before it. The loop leaves the
    // entry on the later date, and that is the date saved below.
    for (const zv::Date d : {zv::Date::FromYMD(2024, 3, 1), zv::Date::FromYMD(2030, 1, 1)}) {
        e.closeDate = d;
        EXPECT_EQ(closing::CheckClose(e, engine, DateFormat).message, "");
    }
    ASSERT_TRUE(closing::SaveClose(e, Decimals).saved);
    EXPECT_DOUBLE_EQ(Num(Buy(lot, "Closing_Qty")), 100.5);
    EXPECT_EQ(count("tblBuy"), 1); // closed whole, not split
}

// Inputs in the order CloseCashLine takes them, then the expected line. Finance is signed: a
// charge is negative and a credit positive, while fees and stamp duty are given as positive
// amounts.
struct CashCase {
    const char *name;
    bool isShort;
    double lvg, cost, sale, fees, stamp, finance;
    double credit, debit;
};

// The cash line is worked out from plain numbers, so no portfolio is set up for these cases.
class CloseCash : public ::testing::TestWithParam<CashCase> {};

TEST_P(CloseCash, CreditOrDebitOfTheClosedLot)
{
    const CashCase &c = GetParam();
    const closing::CashLine line =
        closing::CloseCashLine(c.isShort, !c.isShort, c.lvg, c.cost, c.sale, c.fees, c.stamp, c.finance);
    EXPECT_NEAR(line.credit, c.credit, 1e-9);
    EXPECT_NEAR(line.debit, c.debit, 1e-9);
}

// With leverage, the margin comes back with the result: 20 % of 10,000 is 2,000, less the loss of
// 1,000 and fees of 40, a credit of 960; a loss of 3,000 turns it into a debit of 1,040. Without
// leverage the cost plays no part: the long receives 5,000 - 40 - 10 - 25 = 4,925 and the short
// pays 5,000 + 40 + 10 + 25 = 5,075.
INSTANTIATE_TEST_SUITE_P(
    Table, CloseCash,
    ::testing::Values(CashCase{"LeveragedLong", false, 20, 10000, 9000, 40, 0, 0, 960, 0},
                      CashCase{"LeveragedLongLoss", false, 20, 10000, 7000, 40, 0, 0, 0, 1040},
                      CashCase{"LeveragedShortLoss", true, 20, 10000, 12500, 40, 0, 0, 0, 540},
                      CashCase{"LeveragedShortSmallGain", true, 20, 10000, 11990, 40, 0, 0, -30, 0},
                      // A finance credit larger than the loss leaves a credit.
                      CashCase{"LeveragedShortFinanceCredit", true, 20, 10000, 12500, 40, 0, 1000, 460, 0},
                      CashCase{"Short", true, 0, 4000, 5000, 40, 10, -25, 0, 5075},
                      CashCase{"Long", false, 0, 4000, 5000, 40, 10, -25, 4925, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
