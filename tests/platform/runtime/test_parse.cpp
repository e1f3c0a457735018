#include "RegionalGuard.h"
#include "runtime/Format.h"
#include <gtest/gtest.h>

using namespace zv;

namespace {

struct DateCase {
    const char *text;
    int y, m, d, hh, mm, ss; // y == 0: not a date
};

void CheckDates(const DateCase *cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const DateCase &c = cases[i];
        SCOPED_TRACE(c.text);
        Date got;
        bool ok = TryParseDate(QString::fromUtf8(c.text), got);
        if (!c.y) {
            EXPECT_FALSE(ok);
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(got, Date::FromYMDHMS(c.y, c.m, c.d, c.hh, c.mm, c.ss));
    }
}

} // namespace

TEST(ParseDate, ReadsDayFirstTextIsoAndMonthNames)
{
    RegionalGuard guard; // day-first, today 15 June 2024
    const DateCase cases[] = {
        {"5/3/2024", 2024, 3, 5, 0, 0, 0},
        {"05/03/2024", 2024, 3, 5, 0, 0, 0},
        {"5-3-2024", 2024, 3, 5, 0, 0, 0},
        {"5.3.2024", 2024, 3, 5, 0, 0, 0},
        {"1/2/03", 2003, 2, 1, 0, 0, 0},
        {"1/2/29", 2029, 2, 1, 0, 0, 0},
        {"1/2/30", 1930, 2, 1, 0, 0, 0},
        {"13/1/2024", 2024, 1, 13, 0, 0, 0},
        {"1/13/2024", 2024, 1, 13, 0, 0, 0}, // only the other order makes a date
        {"2024/3/5", 2024, 3, 5, 0, 0, 0},
        {"2024-03-05", 2024, 3, 5, 0, 0, 0},
        {"2024-03-05T10:30:00", 2024, 3, 5, 10, 30, 0},
        {"5/3", 2024, 3, 5, 0, 0, 0},
        {"3/2024", 2024, 3, 1, 0, 0, 0},
        {"5 March 2024", 2024, 3, 5, 0, 0, 0},
        {"March 5, 2024", 2024, 3, 5, 0, 0, 0},
        {"5-Mar-24", 2024, 3, 5, 0, 0, 0},
        {"march 2024", 2024, 3, 1, 0, 0, 0},
        {"Tuesday, 5 March 2024", 2024, 3, 5, 0, 0, 0},
        {"Sept 1 2024", 2024, 9, 1, 0, 0, 0},
        {"5/3/2024 14:07", 2024, 3, 5, 14, 7, 0},
        {"5/3/2024 2:07:09 PM", 2024, 3, 5, 14, 7, 9},
        {"5/3/2024 12:00 AM", 2024, 3, 5, 0, 0, 0},
        {"10:30", 1899, 12, 30, 10, 30, 0},
        {"10 pm", 1899, 12, 30, 22, 0, 0},
        {"29/2/2024", 2024, 2, 29, 0, 0, 0},
        {"29/2/2023", 0, 0, 0, 0, 0, 0},
        {"31/4/2024", 0, 0, 0, 0, 0, 0},
        {"13/13/2024", 0, 0, 0, 0, 0, 0},
        {"0/1/2024", 0, 0, 0, 0, 0, 0},
        {"5", 0, 0, 0, 0, 0, 0},
        {"abc", 0, 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0},
        {"5/3/2024/1", 0, 0, 0, 0, 0, 0},
        {"25:00", 0, 0, 0, 0, 0, 0},
        {"13:00 PM", 0, 0, 0, 0, 0, 0},
        {"5/3/99999", 0, 0, 0, 0, 0, 0},
        {"5/3/10000", 0, 0, 0, 0, 0, 0},
        {"５/３/2024", 0, 0, 0, 0, 0, 0},
        {"March", 0, 0, 0, 0, 0, 0},
        {"5 Foo 2024", 0, 0, 0, 0, 0, 0},
    };
    CheckDates(cases, std::size(cases));
}

TEST(ParseDate, FollowsMonthFirstSettings)
{
    RegionalGuard guard(MonthFirst());
    const DateCase cases[] = {
        {"5/3/2024", 2024, 5, 3, 0, 0, 0}, {"3/13/2024", 2024, 3, 13, 0, 0, 0}, {"13/3/2024", 2024, 3, 13, 0, 0, 0},
        {"2024/3/5", 2024, 3, 5, 0, 0, 0}, {"5/3", 2024, 5, 3, 0, 0, 0},        {"5 March 2024", 2024, 3, 5, 0, 0, 0},
    };
    CheckDates(cases, std::size(cases));
}

TEST(ParseNumber, FollowsTheRegionalSeparatorsAndSymbol)
{
    RegionalSettings rs;
    rs.decimal = QStringLiteral(",");
    rs.grouping = QStringLiteral(".");
    rs.currencySymbol = QStringLiteral("kr");
    RegionalGuard guard(rs);
    double d = 0;
    EXPECT_TRUE(TryParseNumber(QStringLiteral("1.234,5 kr"), d));
    EXPECT_EQ(d, 1234.5);
    EXPECT_TRUE(TryParseNumber(QStringLiteral("-kr 0,25"), d));
    EXPECT_EQ(d, -0.25);
    EXPECT_FALSE(TryParseNumber(QStringLiteral("$1"), d));
    EXPECT_FALSE(TryParseNumber(QStringLiteral("1,2,3"), d));
}
