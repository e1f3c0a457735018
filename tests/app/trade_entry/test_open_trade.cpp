/*
 * Checks, without storing a trade, how an entered trade is validated, described and turned into
 * money amounts. Two tables of cases do the bulk of the work: each row starts from a fresh valid
 * option, changes it through its lambda, and compares the message and box, or the plain-language
 * text, with its own. The warning about a far open date has a separate test because its outcome
 * depends on the caller's reply. The last two tests pin the sign rule, by which an unleveraged
 * short brings money in and other trades pay it out. Regional settings are shared state, so tests
 * comparing $ amounts set them first.
 */
#include "trade_entry/OpenTrade.h"

#include "runtime/Regional.h"

#include <gtest/gtest.h>

#include <functional>

using trade_entry::OpenTradeEntry;
using trade_entry::SaveCheck;

namespace {

// A fixed day handed to CheckOpenTrade as its today, so the date cases give the same result on
// whatever day the tests run.
const zv::Date kToday = zv::Date::FromYMD(2026, 12, 15);
const char *const kPriceNoNumber = "Opening Price is not a number. Please enter it as 1,234.56.";

// A share trade that passes every check.
OpenTradeEntry ValidShare()
{
    // The fields are set by hand as the window would hold them, mostly as text, so nothing here is
    // recalculated when a case changes one of them.
    OpenTradeEntry e;
    e.instrumentIndex = 1;
    e.instrumentText = "Share";
    e.longShort = 0;
    e.longShortText = "Long";
    e.securityCode = "ABC";
    e.price = "5.0000";
    e.qty = "1000";
    e.buyDate = kToday;
    e.brokerIndex = 0;
    e.brokerageEx = "$27.23";
    // 1,000 x 5.0000 is 5,000.00 and the other 29.95 is costs, of which 27.23 is brokerageEx. The
    // minus sign marks money paid out.
    e.total = "-$5,029.95";
    return e;
}

// Builds on the share and switches on the boxes only a derivative uses. Quantity, price and total
// stay those of the share; the total is not reworked for the multiplier of 100, and the unchanged
// entry still has to pass.
OpenTradeEntry ValidOption()
{
    OpenTradeEntry e = ValidShare();
    e.instrumentText = "Option";
    e.callPutEnabled = e.multiplierEnabled = e.strikeEnabled = e.optionCodeEnabled = true;
    e.callPut = 0;
    e.multiplier = "100";
    e.strike = "5.50";
    e.optionCode = "ABCXYZ";
    e.expiryEnabled = true;
    e.expireDate = kToday.AddDays(30);
    return e;
}

// One row of the check table. The change runs on a complete option, so a row states only what
// differs from a passing trade. The message decides the expected outcome too, and the name ends up
// in the test's name.
struct CheckCase {
    const char *name;
    std::function<void(OpenTradeEntry &)> change;
    const char *message; // "" for a pass
    const char *focus;
};

// Holds no state of its own: each row builds its entry afresh, so no case can disturb the next.
class SaveChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(SaveChecks, FirstFailingCheckNamesTheBoxToCorrect)
{
    const CheckCase &c = GetParam();
    OpenTradeEntry e = ValidOption();
    c.change(e);
    // Counts calls to the question. The lambda answers Yes, so an unexpected question would not
    // stop the checks; the count of 0 at the end is what exposes it.
    int asked = 0;
    const SaveCheck r = trade_entry::CheckOpenTrade(e, kToday, 4, [&](const QString &) {
        ++asked;
        return true;
    });
    EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.name;
    EXPECT_EQ(r.focus, QString::fromLatin1(c.focus)) << c.name;
    // The outcome follows from the row's message: an empty one means Pass, any text means Refused.
    // Declined needs a No to the question, so it cannot be expected here.
    EXPECT_EQ(r.outcome, *c.message ? SaveCheck::Refused : SaveCheck::Pass) << c.name;
    EXPECT_EQ(asked, 0) << c.name;
}

// Where a row breaks one thing, its message must come from that check alone. Rows come in pairs
// around a limit: an expiry on the open date passes and one day earlier is refused, leverage of
// 100 passes and 150 is refused. An empty box and a 0 also differ: a price, strike or brokerage of
// 0 passes, while an empty one is refused.
const CheckCase kChecks[] = {
    {"a complete option passes", [](OpenTradeEntry &) {}, "", ""},
    {"an untouched window asks for the side first",
     [](OpenTradeEntry &e) {
         // Resets the whole entry, then fills only the instrument and the open date. The side is
         // named ahead of the other boxes left at their defaults, which fixes its place in the
         // order of checks.
         e = OpenTradeEntry();
         e.instrumentIndex = 1;
         e.buyDate = kToday;
     },
     "Please select if this trade is long or short.", "cmbLongShort"},
    {"no instrument",
     [](OpenTradeEntry &e) {
         // Two faults at once: with both instrument and side missing, the instrument is the one
         // named, so its check comes first.
         e.instrumentIndex = -1;
         e.longShort = -1;
     },
     "Please select what type of instrument you're trading.", "cmbInstrument"},
    {"a symbol of blanks", [](OpenTradeEntry &e) { e.securityCode = "   "; },
     "Please enter the code/symbol for this transaction.", "txtSecurityCode"},
    {"no price", [](OpenTradeEntry &e) { e.price = ""; }, "You have not specified the opening price for this trade.",
     "txtPrice"},
    {"a price of 0 passes", [](OpenTradeEntry &e) { e.price = "0"; }, "", ""},
    {"quantity 0", [](OpenTradeEntry &e) { e.qty = "0"; }, "How many units are you opening?", "txtQty"},
    {"quantity of letters", [](OpenTradeEntry &e) { e.qty = "abc"; },
     "Quantity is not a number. Please enter it as 1,234.56.", "txtQty"},
    {"a negative quantity", [](OpenTradeEntry &e) { e.qty = "-5"; }, "How many units are you opening?", "txtQty"},
    {"no call or put", [](OpenTradeEntry &e) { e.callPut = -1; }, "Is this a Call or a Put?", "cmbCallPut"},
    {"a future without a multiplier",
     [](OpenTradeEntry &e) {
         // Only the instrument's text and the multiplier change; the other option boxes stay
         // filled, so the refusal can come only from the missing multiplier.
         e.instrumentText = "Future";
         e.multiplier = "";
     },
     "You have not specified the number of shares in this contract.", "txtNumberofShares"},
    {"a CFD without a multiplier passes",
     [](OpenTradeEntry &e) {
         // The same gap as in the future's row, with only the instrument's text different. That
         // the CFD passes shows the multiplier is demanded by kind of instrument, not by its box
         // being enabled.
         e.instrumentText = "CFD";
         e.multiplier = "";
     },
     "", ""},
    {"an empty strike", [](OpenTradeEntry &e) { e.strike = ""; },
     "What is the strike price for this trade? Enter 0 for no strike price", "txtStrike"},
    {"a strike of 0 passes", [](OpenTradeEntry &e) { e.strike = "0"; }, "", ""},
    {"no derivative code", [](OpenTradeEntry &e) { e.optionCode = ""; }, "What is the derivative code?",
     "txtOptionCode"},
    {"an expiry before the open date", [](OpenTradeEntry &e) { e.expireDate = kToday.AddDays(-1); },
     "The expiry date is before the open date. Please check the expiry date.", "dtExpire"},
    {"an expiry on the open date passes", [](OpenTradeEntry &e) { e.expireDate = kToday; }, "", ""},
    {"a share ignores the expiry it does not use",
     [](OpenTradeEntry &e) {
         // Replaces the option altogether, because ValidShare does not set expiryEnabled. An
         // expiry 40 days before the open date then goes unchecked, whereas one day before is
         // enough to refuse the option.
         e = ValidShare();
         e.expireDate = kToday.AddDays(-40);
     },
     "", ""},
    {"an open date 7 days ahead passes without a question", [](OpenTradeEntry &e) { e.buyDate = kToday.AddDays(7); },
     "", ""},
    {"no broker", [](OpenTradeEntry &e) { e.brokerIndex = -1; },
     "Which broker are you using for this trade?\r\nYou can enter new brokers by going to Edit > Brokers.",
     "cmbBroker"},
    {"no brokerage", [](OpenTradeEntry &e) { e.brokerageEx = ""; }, "How much is brokerage for this transaction?",
     "txtBrokerageEx"},
    {"brokerage of 0 passes", [](OpenTradeEntry &e) { e.brokerageEx = "0"; }, "", ""},
    // Numbers the trade's row cannot hold, named before the quantity is read.
    {"a quantity beyond a Double", [](OpenTradeEntry &e) { e.qty = "1e400"; },
     "Quantity is out of range. Please enter a number from 0 to 922,337,203,685,477.", "txtQty"},
    {"a price a Double holds but no amount can", [](OpenTradeEntry &e) { e.price = "1e308"; },
     "Opening Price is out of range. Please enter a number from -922,337,203,685,477.5807 to "
     "922,337,203,685,477.5807.",
     "txtPrice"},
    {"a quantity of 5,000 digits", [](OpenTradeEntry &e) { e.qty = QString(5000, QLatin1Char('9')); },
     "Quantity is out of range. Please enter a number from 0 to 922,337,203,685,477.", "txtQty"},
    {"a target of 1e308", [](OpenTradeEntry &e) { e.target = "1e308"; },
     "Target is out of range. Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.",
     "txtTarget"},
    {"a stop loss of 1e308", [](OpenTradeEntry &e) { e.stopLoss = "1e308"; },
     "Stop Loss is out of range. Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.",
     "txtStopLoss"},
    // A price holding no number is no price at all: named by its box.
    {"a price of NaN", [](OpenTradeEntry &e) { e.price = "NaN"; }, kPriceNoNumber, "txtPrice"},
    {"a price of inf", [](OpenTradeEntry &e) { e.price = "inf"; }, kPriceNoNumber, "txtPrice"},
    {"a price in Arabic-Indic digits", [](OpenTradeEntry &e) { e.price = QString::fromUtf8("\u0661\u0662"); },
     kPriceNoNumber, "txtPrice"},
    {"a price of SQL text", [](OpenTradeEntry &e) { e.price = "1); DROP TABLE tblBuy; --"; }, kPriceNoNumber,
     "txtPrice"},
    {"a quantity holding no number", [](OpenTradeEntry &e) { e.qty = "inf"; },
     "Quantity is not a number. Please enter it as 1,234.56.", "txtQty"},
    {"a stop loss grouped as no number is shown", [](OpenTradeEntry &e) { e.stopLoss = "1,00"; },
     "Stop Loss is not a number. Please enter it as 1,234.56.", "txtStopLoss"},
    {"a grouped quantity passes", [](OpenTradeEntry &e) { e.qty = "1,000,000.00"; }, "", ""},
    {"a price of -0 passes as 0", [](OpenTradeEntry &e) { e.price = "-0"; }, "", ""},
    // A unit is never bought or sold short for less than nothing, as a close is refused below 0.
    {"a price below 0", [](OpenTradeEntry &e) { e.price = "-0.01"; },
     "Opening Price is out of range. Please enter a number of 0 or more.", "txtPrice"},
    {"a position beyond the currency range",
     [](OpenTradeEntry &e) {
         // The quantity is within its own range, and 1e12 x 5 x 100 = 500,000,000,000,000 would
         // still fit the currency range. It is therefore premiumTag that takes the position over
         // the limit, and the quantity box that is named for it.
         e.qty = "1e12";
         e.premiumTag = "-1.25E+20";
     },
     "The position's value (Quantity x Price) is out of range. Please enter a number from -922,337,203,685,477.5807 "
     "to 922,337,203,685,477.5807.",
     "txtQty"},
    {"a strike beyond the currency range", [](OpenTradeEntry &e) { e.strike = "1e16"; },
     "Strike Price is out of range. Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.",
     "txtStrike"},
    {"a brokerage beyond the currency range", [](OpenTradeEntry &e) { e.brokerageInc = "$1e20"; },
     "Brokerage is out of range. Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.",
     "txtBrokerageInc"},
    {"a total beyond the currency range", [](OpenTradeEntry &e) { e.total = "-$100,000,000,000,000,000.00"; },
     "The trade's total (Quantity x Price and fees) is out of range. Please enter a number from "
     "-922,337,203,685,477.5807 to 922,337,203,685,477.5807.",
     "txtQty"},
    {"the largest position passes", [](OpenTradeEntry &e) { e.premiumTag = "-922337203685477"; }, "", ""},
    // Loan terms no lender gives.
    {"leverage above 100", [](OpenTradeEntry &e) { e.leverage = "150"; },
     "Leverage is out of range. Please enter a number from 0 to 100.", "txtLeverage"},
    {"a negative leverage", [](OpenTradeEntry &e) { e.leverage = "-1"; },
     "Leverage is out of range. Please enter a number from 0 to 100.", "txtLeverage"},
    {"leverage of 100 passes", [](OpenTradeEntry &e) { e.leverage = "100"; }, "", ""},
    {"a negative margin", [](OpenTradeEntry &e) { e.margin = "-500"; },
     "Required Margin is out of range. Please enter a number of 0 or more.", "txtMargin"},
    {"a margin of 0 passes", [](OpenTradeEntry &e) { e.margin = "0"; }, "", ""},
    {"a negative multiplier", [](OpenTradeEntry &e) { e.multiplier = "-50"; },
     "Contract Multipler is out of range. Please enter a number of 0 or more.", "txtNumberofShares"},
};

// Turns a row's name into a test name. GoogleTest accepts only letters, digits and underscores
// there, and the names must be unique, so two rows must not differ merely in punctuation or
// blanks.
INSTANTIATE_TEST_SUITE_P(Trade, SaveChecks, ::testing::ValuesIn(kChecks), [](const auto &info) {
    std::string n;
    // The cast to unsigned char is needed because isalnum is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (const char *p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

TEST(SaveChecksFutureDate, EightDaysAheadAsksAndNoStopsTheSave)
{
    OpenTradeEntry e = ValidOption();
    // The first day past the limit: the table above shows 7 days ahead passing with no question.
    e.buyDate = kToday.AddDays(8);
    e.brokerIndex = -1; // only reached after a Yes
    QString question;
    // Answering No ends the checks at once: the result is Declined with no box to go to, and the
    // missing broker is not reported. That places the question before the broker check.
    SaveCheck r = trade_entry::CheckOpenTrade(e, kToday, 4, [&](const QString &q) {
        question = q;
        return false;
    });
    EXPECT_EQ(r.outcome, SaveCheck::Declined);
    EXPECT_TRUE(r.focus.isEmpty());
    EXPECT_EQ(question,
              "The date you have selected is more than seven days in the future. If you're sure this is "
              "correct then let me know as I would also like some inside info.\r\n\r\nDo you wish to contine?");
    // The same entry with a Yes carries on to the next check, so the missing broker is now the one
    // named.
    r = trade_entry::CheckOpenTrade(e, kToday, 4, [](const QString &) { return true; });
    EXPECT_EQ(r.focus, "cmbBroker");
}

// One row of the description table; its name also becomes the test's name, and its text must match
// in full, blanks included.
struct DescribeCase {
    const char *name;
    std::function<void(OpenTradeEntry &)> change;
    const char *text;
};

class Descriptions : public ::testing::TestWithParam<DescribeCase> {
protected:
    // Puts the shared regional settings back to their defaults before each row, so the expected $
    // amounts do not depend on what an earlier test left there.
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
};

TEST_P(Descriptions, ReadAsPlainLanguage)
{
    OpenTradeEntry e = ValidOption();
    e.expireDate = zv::Date::FromYMD(2027, 3, 18);
    // The total is printed as entered, not worked out: 10 x 0.125 x 100 would be 125. The price is
    // formatted, 0.125 becoming $0.1250, and the expiry of 18 March 2027 shows only as Mar.
    e.total = "-$512.50";
    e.price = "0.125";
    e.qty = "10";
    // Runs after the values above are set, so a row that assigns ValidShare() discards them all
    // and must set its own quantity and price.
    GetParam().change(e);
    EXPECT_EQ(trade_entry::DescribeOpenTrade(e, 4), QString::fromUtf8(GetParam().text));
}

// The first three rows cover the option wording, Buy or Sell to open with strike and month; the
// share rows use Open Long and leave both out.
const DescribeCase kDescriptions[] = {
    {"a long call", [](OpenTradeEntry &) {},
     "Buy to open 10 Option ABCXYZ $5.50 Mar call(s) @ $0.1250 for a total of -$512.50"},
    {"a long put has no space before its price", [](OpenTradeEntry &e) { e.callPut = 1; },
     "Buy to open 10 Option ABCXYZ $5.50 Mar puts(s) @$0.1250 for a total of -$512.50"},
    {"a short put",
     [](OpenTradeEntry &e) {
         e.callPut = 1;
         e.longShort = 1;
     },
     "Sell to open 10 Option ABCXYZ $5.50 Mar put(s) @ $0.1250 for a total of -$512.50"},
    {"a leveraged long share",
     [](OpenTradeEntry &e) {
         // Half of 5,000 plus 29.95 in costs gives 2,529.95. The total is given here, while the
         // closing words about leverage come from the leverage field.
         e = ValidShare();
         e.qty = "1000";
         e.price = "5";
         e.leverage = "50";
         e.total = "-$2,529.95";
     },
     "Open Long 1000 ABC Share @ $5.0000 for a total of -$2,529.95 with 50 % leverage"},
    {"a share quantity in its shortest form",
     [](OpenTradeEntry &e) {
         // The trailing zero of the quantity is dropped, yet a price of 5 in the row above is
         // filled out to 5.0000. The total stays the one from ValidShare, since it is not
         // recalculated.
         e = ValidShare();
         e.qty = "1000.50";
         e.price = "1.23456";
     },
     "Open Long 1000.5 ABC Share @ $1.23456 for a total of -$5,029.95"}, // the price as stored
};

// The prefix Trade can be used again because the fixture's name is part of the full test name; the
// rule for names is the same as for SaveChecks.
INSTANTIATE_TEST_SUITE_P(Trade, Descriptions, ::testing::ValuesIn(kDescriptions), [](const auto &info) {
    std::string n;
    for (const char *p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

TEST(LedgerAmount, UnleveragedShortIsACreditEveryOtherTradeADebit)
{
    struct Row {
        bool isShort;
        double lvg;
        double credit, debit;
    };
    // The fees are 20 + 0.5 + 0 = 20.5. An unleveraged short receives 1,000 - 20.5 = 979.5 and an
    // unleveraged long pays 1,000 + 20.5 = 1,020.5. At 50 both sides pay 500 + 20.5 = 520.5. A
    // leverage of 0 means the full value counts, and the side not used must be 0.
    const Row rows[] = {{true, 0, 979.5, 0}, {false, 0, 0, 1020.5}, {true, 50, 0, 520.5}, {false, 50, 0, 520.5}};
    for (const Row &r : rows) {
        const auto a = trade_entry::OpeningLedgerAmount(1000, r.lvg, r.isShort, 20, 0.5, 0);
        EXPECT_DOUBLE_EQ(a.credit, r.credit) << r.isShort << " " << r.lvg;
        EXPECT_DOUBLE_EQ(a.debit, r.debit) << r.isShort << " " << r.lvg;
    }
}

TEST(StoredPosition, StoredTradeShowsItsPositionAndTotal)
{
    // This test has no fixture to do it, so it sets the shared settings itself before comparing
    // formatted amounts.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    // The value goes in unsigned and the sign comes from the side. A long pays 1,000 and then 20 +
    // 10 in fees, so the total is -1,030.
    auto p = trade_entry::StoredTradePosition("1000", false, 0, 20, 10, 0);
    EXPECT_EQ(p.premium, "-$1,000.00");
    EXPECT_EQ(p.total, "-$1,030.00");
    // The short receives 1,000 but still pays the 30 in fees, which leaves 970.
    p = trade_entry::StoredTradePosition("1000", true, 0, 20, 10, 0);
    EXPECT_EQ(p.premium, "$1,000.00");
    EXPECT_EQ(p.total, "$970.00");
    // A leveraged short pays its margin as a leveraged long does: the side its ledger line has.
    p = trade_entry::StoredTradePosition("1000", true, 50, 20, 10, 0);
    // Half of 1,000 is paid, and the 30 in fees comes on top in full: -500 - 30 = -530.
    EXPECT_EQ(p.premium, "-$500.00");
    EXPECT_EQ(p.total, "-$530.00");
}

} // namespace
