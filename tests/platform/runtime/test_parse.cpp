/*
 * Checks how typed text becomes dates and numbers under chosen regional settings. Each test
 * installs its settings through a RegionalGuard before it parses or formats, because the readers
 * and formatters take no settings argument and depend on the ones in force. Date tests walk tables
 * of text and expected parts through one shared helper. The last number test has no table of
 * expected values: the full reader's verdict on each text is the yardstick for the short cut and
 * for the public entry point.
 */
#include "RegionalGuard.h"
#include "runtime/Format.h"
#include "runtime/Internal.h"

#include <bit>
#include <gtest/gtest.h>
#include <random>

using namespace zv;

namespace {

// One row of a date table. A text that must be refused has zero in y, which no accepted row uses,
// so the other parts of such a row are never looked at.
struct DateCase {
    const char *text;
    int y, m, d, hh, mm, ss; // y == 0: not a date
};

// Runs each row under the settings the caller has already put in force, so the caller's guard must
// outlive the call. The function returns void because ASSERT_TRUE leaves it with a plain return.
void CheckDates(const DateCase *cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const DateCase &c = cases[i];
        SCOPED_TRACE(c.text);
        Date got;
        // The tables hold characters outside ASCII, such as the full-width digits in "５/３/2024",
        // so the bytes must be decoded as UTF-8 to reach the parser intact.
        bool ok = TryParseDate(QString::fromUtf8(c.text), got);
        if (!c.y) {
            EXPECT_FALSE(ok);
            continue;
        }
        // A refused text ends the table here, leaving later rows unchecked, since got would hold
        // no date worth comparing.
        ASSERT_TRUE(ok);
        EXPECT_EQ(got, Date::FromYMDHMS(c.y, c.m, c.d, c.hh, c.mm, c.ss));
    }
}

} // namespace

TEST(ParseDate, ReadsDayFirstTextIsoAndMonthNames)
{
    RegionalGuard guard; // day-first, today 15 June 2024
    // Two-digit years turn over between 29 and 30: "1/2/29" gives 2029, "1/2/30" gives 1930. A
    // missing day becomes the first of the month, a missing year comes from the guard's today, and
    // a time alone lands on 30 December 1899. Among the refusals, "13/13/2024" fails in both
    // orders, "29/2/2023" names a day that year lacks, and "5/3/10000" is just past four-digit
    // years.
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
    // The setting decides only ambiguous text: "5/3/2024" becomes 3 May, while "13/3/2024" still
    // reads as 13 March because 13 cannot be a month. A leading year or a named month settles the
    // order by itself.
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
    // Exact comparison is sound here because 1234.5 and 0.25 are both exact in binary.
    EXPECT_EQ(d, 1234.5);
    EXPECT_TRUE(TryParseNumber(QStringLiteral("-kr 0,25"), d));
    EXPECT_EQ(d, -0.25);
    // With "kr" as the symbol, a dollar sign is just a stray character.
    EXPECT_FALSE(TryParseNumber(QStringLiteral("$1"), d));
    // The comma is now the decimal sign, and a number can have only one.
    EXPECT_FALSE(TryParseNumber(QStringLiteral("1,2,3"), d));
}

// The program's own amount forms are read by a short cut: every text reads as the full reader reads it, to
// the last bit, in the default and in European regional settings, and the short cut takes every amount the
// formatter writes, whether its symbol stands before or after the digits. A symbol that the full reader would
// take for an exponent straight after the digits ("1,00EUR") is left to it, which refuses the text.
TEST(Parse, PlainAmountsReadAsTheFullReaderReadsThem)
{
    zv::RegionalSettings european = zv::RegionalSettings::Defaults();
    european.decimal = QStringLiteral(",");
    european.grouping = QStringLiteral(".");
    european.currencySymbol = QStringLiteral("€");
    zv::RegionalSettings accountants = zv::RegionalSettings::Defaults();
    accountants.negativeCurrency = QStringLiteral("($1.00)");
    // The pattern is spelled with $ and a point although this locale writes € and a comma. It
    // describes the layout only.
    zv::RegionalSettings minusAfter = zv::RegionalSettings::FromLocale(QStringLiteral("de_DE"));
    minusAfter.negativeCurrency = QStringLiteral("1.00 $-");
    zv::RegionalSettings letters = zv::RegionalSettings::FromLocale(QStringLiteral("de_DE"));
    letters.currencySymbol = QStringLiteral("EUR");
    letters.negativeCurrency = QStringLiteral("-1.00$");
    const struct {
        const char *name;
        zv::RegionalSettings rs;
        bool formsShort; // every amount the formatter writes takes the short cut
    } settings[] = {
        {"defaults", zv::RegionalSettings::Defaults(), true},
        {"symbol before, decimal comma", european, true},
        {"de_DE", zv::RegionalSettings::FromLocale(QStringLiteral("de_DE")), true},
        {"fr_FR", zv::RegionalSettings::FromLocale(QStringLiteral("fr_FR")), true},
        {"de_CH", zv::RegionalSettings::FromLocale(QStringLiteral("de_CH")), true},
        {"brackets", accountants, true},
        {"minus after", minusAfter, true},
        {"letters after", letters, false},
    };
    for (const auto &[name, rs, formsShort] : settings) {
        SCOPED_TRACE(name);
        const RegionalGuard guard(rs);
        // Every text runs under every setting, so many are foreign to the one in force and may be
        // refused, provided the readers agree. The long ones straddle 15 digits and 15 decimals,
        // the length up to which a double keeps any decimal number distinct.
        QStringList texts = {"0",
                             "-0.00",
                             "12",
                             "12.",
                             ".5",
                             "-$1,234.56",
                             "$1,234.56",
                             "1,2,3",
                             "1,,2",
                             ",5",
                             "5,",
                             "-",
                             "$",
                             "$-5",
                             "(1.00)",
                             "12%",
                             " 12",
                             "1e5",
                             "&H1F",
                             "123456789012345",
                             "1234567890123456",
                             "0.000000000000001",
                             "0.0000000000000001",
                             "--1",
                             "€1.234,56",
                             "-€1.234,56",
                             "1.234.567,8912",
                             "1.2.3",
                             "7,69 €",
                             "-7,69 €",
                             "7,69€",
                             "7,69 € ",
                             "- 7,69 €",
                             "7,69 €-",
                             "-7,69 €-",
                             " €",
                             "- €",
                             "1\u202F234,56 €",
                             "1 234,56 €",
                             "(7,69 €)",
                             "(-7,69 €)",
                             "7,69 € €",
                             "1,00EUR",
                             "-1,00EUR",
                             "CHF 1’234.56",
                             "CHF-1’234.56",
                             "CHF 1’234’567.5",
                             "12345678901234,5 €",
                             "1234567890123456 €"};
        // Seeded afresh for each setting, so all of them format the same values and a failure
        // recurs on the next run.
        std::mt19937 random(7);
        QStringList written;
        // Raising this count costs quadratic time, as the checking loop searches the written list
        // once per text.
        for (int i = 0; i < 5000; ++i) {
            const double v = std::uniform_real_distribution<double>(-1e7, 1e7)(random);
            // The cycles of 5, 7 and 2 share no factor, so every combination of arguments turns up
            // within 70 rounds.
            written << zv::FormatCurrency(zv::Variant(v), i % 5) << zv::FormatNumber(zv::Variant(v), i % 7, i % 2 == 0);
        }
        // A whole amount and its edges in every form.
        for (const double v : {0.0, 1.0, -1.0, 0.5, -0.5, 1234567.89, -1234567.89})
            written << zv::FormatCurrency(zv::Variant(v)) << zv::FormatCurrency(zv::Variant(v), 0);
        for (const QString &text : texts + written) {
            zv::detail::ParsedNumber parsed;
            double full = 0, read = 0;
            // Conversion runs only after a successful parse, so parsed is never read half filled.
            // A text counts as accepted only if both stages succeed.
            const bool fullOk = zv::detail::ParseNumber(text, parsed) == zv::detail::ParseResult::Ok &&
                                zv::detail::DecimalToDouble(parsed.digits, parsed.exponent, parsed.negative, full);
            const bool plain = zv::TryParsePlainNumber(text, read);
            // The demand runs one way: the short cut may decline a text the full reader accepts,
            // but must not accept one it refuses.
            if (plain) {
                ASSERT_TRUE(fullOk) << text.toStdString();
                // Comparing bits also catches a lost sign on zero, as in "-0.00", which == would
                // let through.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(full)) << text.toStdString();
            }
            // Amounts are written with a symbol, numbers without: a number always takes the short cut.
            if (written.contains(text) && (formsShort || !text.contains(rs.currencySymbol))) {
                ASSERT_TRUE(plain) << text.toStdString();
            }
            // Whichever path the entry point takes, it must accept and refuse exactly as the full
            // reader does. The call overwrites read, so the value is compared again below.
            ASSERT_EQ(zv::TryParseNumber(text, read), fullOk) << text.toStdString();
            if (fullOk) {
                ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(full)) << text.toStdString();
            }
        }
        if (!formsShort) {
            // Refused by both readers: the letters after the digits read as an exponent without digits.
            double v = 0;
            // The loop above asks only for agreement and would pass if both readers accepted this
            // text, so the refusal itself is pinned here, while the guard is still in force.
            EXPECT_FALSE(zv::TryParseNumber(zv::FormatCurrency(zv::Variant(1.0)), v));
        }
    }
}
