// The trade view's month list, its help topics and the columns of its layouts.
#include "common/Globals.h"
#include "trade_view/TradeGridLayouts.h"
#include "trade_view/TradeViewQueries.h"

#include "runtime/Regional.h"
#include "runtime/Value.h"

#include <gtest/gtest.h>

using namespace trade_view;

// Each case picks one month item and feeds its dayNumber back through MonthRange, so the list and
// the range are checked as a pair: the text must name the same month that the two dates enclose.
TEST(TradeViewMonths, ThirtyTwoItemsNewestFirstWithTheirDays)
{
    // Item 0 is "All Trades", so item n lies n - 1 months before today's month. From 15 January
    // 2024, item 31 is 30 months back, July 2021. The rows for 31 and 30 March check that stepping
    // back to the shorter February neither skips it nor misses its last day, 29 in 2024 and 28 in
    // 2023.
    const struct {
        QDate today;
        int item;
        const char *text;
        QDate first, last;
    } cases[] = {
        {QDate(2024, 3, 31), 1, "March 2024", QDate(2024, 3, 1), QDate(2024, 3, 31)},
        {QDate(2024, 3, 31), 2, "February 2024", QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {QDate(2023, 3, 30), 2, "February 2023", QDate(2023, 2, 1), QDate(2023, 2, 28)},
        {QDate(2024, 1, 15), 2, "December 2023", QDate(2023, 12, 1), QDate(2023, 12, 31)},
        {QDate(2024, 1, 15), 31, "July 2021", QDate(2021, 7, 1), QDate(2021, 7, 31)},
    };
    for (const auto &c : cases) {
        const auto items = MonthItems(c.today);
        // An ASSERT, because the cases below index as far as item 31, which exists only with 32
        // items.
        ASSERT_EQ(items.size(), 32u);
        EXPECT_EQ(items[0].text, "All Trades");
        EXPECT_EQ(items[std::size_t(c.item)].text, c.text);
        QDate first, last;
        MonthRange(zv::Date(double(items[std::size_t(c.item)].dayNumber)).ToQDate(), first, last);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(last, c.last) << c.text;
    }
    // The current month's item carries today's own day, here the 14th, not the first of the month.
    EXPECT_EQ(MonthItems(QDate(2024, 6, 14))[1].dayNumber, zv::Date::FromYMD(2024, 6, 14).DayNumber());
}

// The months are named in the language of the user's dates.
TEST(TradeViewMonths, MonthsAreNamedInTheUsersLanguage)
{
    // "C" stands for the English names. The expected texts are read as UTF-8 because "décembre" is
    // not ASCII.
    const struct {
        const char *locale, *january, *december;
    } cases[] = {{"de_DE", "Januar 2024", "Dezember 2023"},
                 {"fr_FR", "janvier 2024", "décembre 2023"},
                 {"C", "January 2024", "December 2023"}};
    for (const auto &c : cases) {
        // MonthItems takes no locale argument, so the language has to be set as the current
        // regional setting before the call.
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        const auto items = MonthItems(QDate(2024, 1, 15));
        EXPECT_EQ(items[0].text, "All Trades") << c.locale;
        EXPECT_EQ(items[1].text, QString::fromUtf8(c.january)) << c.locale;
        EXPECT_EQ(items[2].text, QString::fromUtf8(c.december)) << c.locale;
    }
    // The setting outlives the test. The loop uses only EXPECT, so a failed comparison still
    // reaches this reset.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

TEST(TradeViewHelp, EachTabHasItsTopic)
{
    // The topics do not follow the order of the keys: "4I" gives 65, after "6I" with 63. "9I" has
    // no topic of its own and gives 0.
    const struct {
        const char *key;
        int topic;
    } cases[] = {{"1I", 58}, {"2I", 59}, {"3I", 60}, {"7I", 61}, {"5I", 62}, {"6I", 63}, {"4I", 65}, {"9I", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(HelpTopic(c.key), c.topic) << c.key;
}

TEST(TradeViewLayouts, CaptionsFollowTheSymbolAndTaxName)
{
    // Both globals must be set before ListLayoutOf is called, as the captions it returns already
    // contain them.
    CurrencySymbol = QStringLiteral("€");
    TaxName = QStringLiteral("VAT");
    const ListLayout trade = ListLayoutOf(TradeLayout);
    // Stops here on a wrong count, since the checks below index up to caption 41.
    ASSERT_EQ(trade.captions.size(), 42);
    EXPECT_EQ(trade.captions[22], "P & L €");
    EXPECT_EQ(trade.captions[32], "VAT Open");
    EXPECT_EQ(trade.captions[33], "VAT Close");
    EXPECT_EQ(trade.captions[41], "€ Risk");
    EXPECT_EQ(trade.captions[39], "Trade #");
    EXPECT_EQ(ListLayoutOf(ReconcileLayout).captions.size(), 23);
    EXPECT_EQ(ListLayoutOf(ReconcileLayout).captions[17], "P & L €");
    EXPECT_EQ(ListLayoutOf(IncomeLayout).captions.size(), 16);
    EXPECT_EQ(ListLayoutOf(IncomeLayout).captions[14], "Foregin Income");
    // These numbers have no list layout, which shows as an empty tag.
    for (int other : {0, 1, 3, 6})
        EXPECT_TRUE(ListLayoutOf(other).tag.isEmpty()) << other;
    EXPECT_EQ(ResultsLabels().size(), 22);
    EXPECT_EQ(ResultsLabels()[20], "Portfolio Heat €");
    // The globals are shared with the other tests of the program, so they are emptied again.
    CurrencySymbol.clear();
    TaxName.clear();
}

// One calendar month is named by its month, any other range by its two dates in the portfolio's date
// format; the trade lists' totals say "Month Totals" for one month only.
TEST(TradeViewLayouts, ResultsTitleAndTotalsNameTheMonthOrTheRange)
{
    const QString format = DateFormat;
    // The first row is a whole June and still gives "all months", so the flag wins over the dates.
    // A month's title leaves out the year: June 2023 and June 2024 read alike. 2 June to 1 July is
    // 30 days long, as June is, but counts as a range because it does not start on the first.
    const struct {
        bool all;
        QDate start, end;
        const char *picture, *title, *totals;
    } cases[] = {
        {true, QDate(2024, 6, 1), QDate(2024, 6, 30), "dd/MM/yyyy", "all months", "Totals"},
        {false, QDate(2024, 6, 1), QDate(2024, 6, 30), "dd/MM/yyyy", "June", "Month Totals"},
        {false, QDate(2023, 6, 1), QDate(2023, 6, 30), "dd/MM/yyyy", "June", "Month Totals"},
        {false, QDate(2024, 2, 1), QDate(2024, 2, 29), "dd/MM/yyyy", "February", "Month Totals"},
        {false, QDate(2025, 12, 1), QDate(2025, 12, 31), "dd/MM/yyyy", "December", "Month Totals"},
        // Twelve months from July: the range, not its first or last month.
        {false, QDate(2025, 7, 1), QDate(2026, 6, 30), "dd/MM/yyyy", "01/07/2025 to 30/06/2026", "Totals"},
        {false, QDate(2025, 7, 1), QDate(2026, 6, 30), "dd MMM yyyy", "01 Jul 2025 to 30 Jun 2026", "Totals"},
        {false, QDate(2024, 6, 1), QDate(2024, 6, 29), "dd/MM/yyyy", "01/06/2024 to 29/06/2024", "Totals"},
        {false, QDate(2024, 6, 2), QDate(2024, 7, 1), "dd/MM/yyyy", "02/06/2024 to 01/07/2024", "Totals"},
        {false, QDate(2024, 6, 1), QDate(2024, 7, 31), "dd/MM/yyyy", "01/06/2024 to 31/07/2024", "Totals"},
    };
    for (const auto &c : cases) {
        // The picture reaches ResultsTitle through the global DateFormat, which is why the test
        // keeps the old value and puts it back.
        DateFormat = QString::fromLatin1(c.picture);
        EXPECT_EQ(ResultsTitle(c.all, c.start, c.end), QStringLiteral("Account balance and fees for ") + c.title);
        EXPECT_EQ(TotalsCaption(c.all, c.start, c.end), c.totals) << c.title;
    }
    DateFormat = format;
}
