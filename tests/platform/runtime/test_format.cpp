/*
 * Pins the texts that numbers, dates and strings take under patterns, named formats and the
 * regional helpers, and checks that the parsers read such texts back. Separators, currency symbol
 * and date order come from settings shared by the whole process, so a test that formats first puts
 * a RegionalGuard in place, whose end restores the defaults. Pattern tables run through
 * CheckFormats. Other tests compare figures meant for files with the regional texts, and the
 * conversion to 15 digits in whole numbers with the one through text.
 */
#include "RegionalGuard.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Internal.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <random>

using namespace zv;

namespace {

// One row of a pattern table. Both strings are UTF-8: the pattern is decoded as such and the
// result encoded back for the comparison.
struct FormatCase {
    Variant value;
    const char *fmt;
    const char *expected;
};

// Goes on after a mismatch, so one run shows every row a change has broken. The trace names
// pattern and value, since the reported line is the same for all rows.
void CheckFormats(const FormatCase *cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const FormatCase &c = cases[i];
        SCOPED_TRACE(testing::Message() << "format \"" << c.fmt << "\" of "
                                        << CStr(c.value.IsNull() ? Variant("Null") : c.value).toStdString());
        EXPECT_EQ(Format(c.value, QString::fromUtf8(c.fmt)).toStdString(), std::string(c.expected));
    }
}

// Day and month are both below 13 and differ, so swapping them gives a wrong text rather than an
// invalid date. The minute, 7, differs from the month, 3, which shows whether "mm" was taken as
// the one or the other. Single digits bring out leading zeros, and an hour past noon separates the
// 12-hour from the 24-hour forms.
const Date March5 = Date::FromYMDHMS(2024, 3, 5, 14, 7, 9);

} // namespace

// A 0 holds its place and a # drops out when there is no digit for it, but the decimal point
// stays: 1234 under "#,##0.####" gives "1,234." and 0.5 under "$########.00" gives "$.50". Digits
// beyond the placeholders before the point are still shown, as 1234.5 under "#0.00"-like patterns
// such as "###0.00#" gives "1234.50".
TEST(FormatNumbers, PatternsOfTheProgram)
{
    RegionalGuard guard;
    // Halves go away from zero on the decimal reading of the value, not on its binary one: 2.675
    // is stored slightly below that figure yet gives "2.68". A percent sign multiplies by 100
    // before rounding, so 0.256 becomes 25.6 and then "26%". Sections stand for positive,
    // negative, zero and Null; an empty negative section falls back to the first with a minus.
    // Text that reads as a number is formatted as one, and other text comes back unchanged.
    // Currency counts in ten-thousandths and keeps all 17 digits of its row.
    const FormatCase cases[] = {
        {Variant(1234567.891), "####,##0.00#####", "1,234,567.891"},
        {Variant(0.5), "####,##0.00#####", "0.50"},
        {Variant(1.123456789), "####,##0.00#####", "1.1234568"},
        {Variant(-1234.5), "####,##0.00#####", "-1,234.50"},
        {Variant(12.3456), "###0.00#", "12.346"},
        {Variant(1234.5), "###0.00#", "1234.50"},
        {Variant(0.25), "##0.00#", "0.25"},
        {Variant(1234.5), "####,###0.00", "1,234.50"},
        {Variant(0.4), "####,###0.00", "0.40"},
        {Variant(1234.5), "#####0.00", "1234.50"},
        {Variant(1234.56789), "#,##0.####", "1,234.5679"},
        {Variant(1234.0), "#,##0.####", "1,234."},
        {Variant(2500.0), "$##,###,###.00", "$2,500.00"},
        {Variant(12.5), "$########.00", "$12.50"},
        {Variant(0.5), "$########.00", "$.50"},
        {Variant(0.0), "####.00", ".00"},
        {Variant(1234567.0), "###,###,###", "1,234,567"},
        {Variant(1234.6), "#############", "1235"},
        {Variant(0.0), "#", ""},
        {Variant(7), "#", "7"},
        {Variant(12.345), "#0.00", "12.35"},
        {Variant(2.675), "#0.00", "2.68"},
        {Variant(1.005), "0.00", "1.01"},
        {Variant(12.3), "#0.0#", "12.3"},
        {Variant(12.0), "#0.0#", "12.0"},
        {Variant(5.0), "0.0", "5.0"},
        {Variant(5.678), "0.00", "5.68"},
        {Variant(0.256), "0%", "26%"},
        {Variant(0.125), "0.0%", "12.5%"},
        {Variant(45.123), "000.000", "045.123"},
        {Variant(7), "0#", "07"},
        {Variant(12), "0#", "12"},
        {Variant(-0.001), "0.00", "0.00"}, // no minus on a value that shows as zero
        {Variant(-5), "0.00;(0.00)", "(5.00)"},
        {Variant(0), "0.00;(0.00);\"nil\"", "nil"},
        {Variant(-5), "0.00;;\"nil\"", "-5.00"},
        {Variant(1234.5), "0.00E+00", "1.23E+03"},
        {Variant(0.000123), "0.00E+00", "1.23E-04"},
        {Variant(9.999), "0.00E+00", "1.00E+01"},
        {Variant(1234.5), "0.0e-0", "1.2e3"},
        {Variant(1234567), "#,##0,", "1,235"}, // a comma ending the whole part divides by 1000
        {Variant(5), "\"Qty \"0", "Qty 5"},
        {Variant(5), "0\\x", "5x"},
        {Variant(-5), "$0.00", "-$5.00"},
        {Variant(1e20), "#,##0", "100,000,000,000,000,000,000"},
        {Variant(Currency::FromScaled(12345678901234567LL)), "#,##0.0000", "1,234,567,890,123.4567"},
        {Variant(true), "0", "-1"},
        {Variant("1,234.5"), "0.0", "1234.5"},
        {Variant("abc"), "0.00", "abc"},
        {Variant::Null(), "0.00", ""},
        {Variant::Null(), "0;0;0;\"none\"", "none"},
        {Variant(), "0.00", ""},
    };
    CheckFormats(cases, std::size(cases));
}

TEST(FormatNumbers, NamedFormats)
{
    RegionalGuard guard;
    // Names ignore case, as the "currency" row shows. The two-way formats take zero as the second
    // word and other numbers as the first, so 3 is "Yes". -0.12345 as a percentage is -12.345,
    // whose half goes away from zero to "-12.35%". A number under a date name is read as a day
    // serial, 45356 being 5 March 2024, and the text "5/3/2024" is read day first under the
    // default settings.
    const FormatCase cases[] = {
        {Variant(1234.567), "Currency", "$1,234.57"},
        {Variant(-1234.567), "Currency", "-$1,234.57"},
        {Variant(-0.001), "currency", "$0.00"},
        {Variant(Currency::FromScaled(-50)), "Currency", "-$0.01"}, // -0.005 halves away from zero
        {Variant(0.5), "Percent", "50.00%"},
        {Variant(-0.12345), "Percent", "-12.35%"},
        {Variant(1234.5), "Fixed", "1234.50"},
        {Variant(-0.5), "Fixed", "-0.50"},
        {Variant(1234.5), "Standard", "1,234.50"},
        {Variant(1234.5), "General Number", "1234.5"},
        {Variant(0.1 + 0.2), "General Number", "0.3"},
        {Variant(1234.5), "Scientific", "1.23E+03"},
        {Variant(0), "Yes/No", "No"},
        {Variant(3), "Yes/No", "Yes"},
        {Variant(-1), "True/False", "True"},
        {Variant(0), "On/Off", "Off"},
        {Variant("abc"), "Currency", "abc"},
        {Variant::Null(), "Currency", ""},
        {Variant(March5), "Short Date", "05/03/2024"},
        {Variant(March5), "Long Date", "Tuesday, 5 March 2024"},
        {Variant(March5), "Medium Date", "05-Mar-24"},
        {Variant(March5), "Long Time", "2:07:09 PM"},
        {Variant(March5), "Medium Time", "02:07 PM"},
        {Variant(March5), "Short Time", "14:07"},
        {Variant(March5), "General Date", "05/03/2024 2:07:09 PM"},
        {Variant(45356.0), "Short Date", "05/03/2024"},
        {Variant("5/3/2024"), "Long Date", "Tuesday, 5 March 2024"},
    };
    CheckFormats(cases, std::size(cases));
}

TEST(FormatNumbers, RegionalHelpersFollowTheSettings)
{
    RegionalSettings rs;
    rs.currencySymbol = QStringLiteral("€");
    // The form is a picture in which 1.00 stands for the figure and $ for the symbol, whatever the
    // symbol in force is. The positive texts below follow the same layout without the brackets.
    rs.negativeCurrency = QStringLiteral("(1.00 $)");
    rs.grouping = QStringLiteral(".");
    rs.decimal = QStringLiteral(",");
    RegionalGuard guard(rs);
    EXPECT_EQ(FormatCurrency(Variant(-1234.5)), "(1.234,50 €)");
    // With no places, 1234.5 is a half and goes up to 1.235, where the point is the grouping mark
    // of these settings.
    EXPECT_EQ(FormatCurrency(Variant(1234.5), 0), "1.235 €");
    EXPECT_EQ(FormatNumber(Variant(-1234.567), 1), "-1.234,6");
    // The third argument switches the grouping off; the decimal comma stays.
    EXPECT_EQ(FormatNumber(Variant(1234.567), 2, false), "1234,57");
    EXPECT_EQ(FormatPercent(Variant(0.12345), 1), "12,3%");
    // Commas and points in a pattern keep their fixed meaning as grouping and decimal marks. The
    // regional characters come in when the text is written.
    EXPECT_EQ(Format(Variant(1234.5), "#,##0.00"), "1.234,50");
    EXPECT_EQ(FormatCurrency(Variant()), "");
    // The helper is stricter than Format: an empty value gives an empty text, but text that is no
    // number raises instead of coming back unchanged.
    EXPECT_THROW(FormatCurrency(Variant("x")), Error);
}

// The texts of the formatter before it worked its figures out in whole numbers, pinned from it: ties at
// the places shown and at the 15th digit, -0, huge and tiny figures, every negative form, several places.
// A file's figures keep the point, no grouping and no symbol under a decimal-comma locale, rounded as the
// regional texts beside them round, and only where the format shows a figure.
TEST(FormatNumbers, FileFiguresAreInTheFilesOwnFormWhateverTheLocale)
{
    RegionalSettings rs;
    rs.currencySymbol = QStringLiteral("€");
    rs.negativeCurrency = QStringLiteral("-1.00 $");
    rs.grouping = QStringLiteral(".");
    rs.decimal = QStringLiteral(",");
    RegionalGuard guard(rs);
    // What the same figures show as, for contrast.
    EXPECT_EQ(FormatCurrency(Variant(-1234.5), 2), "-1.234,50 €");
    EXPECT_EQ(Format(Variant(0.125), "0.00%"), "12,50%");

    // Figures at a given number of places. AllPlaces gives as many as the value needs at 15
    // digits, so 1234.5 stays "1234.5" where 2 places would pad it. Text, Null and empty values
    // yield no figure.
    const struct {
        Variant value;
        int places;
        const char *expected; // nullptr: no figure
    } byPlaces[] = {
        {Variant(-1234.5), 2, "-1234.50"},
        {Variant(Currency::FromScaled(12345678)), 2, "1234.57"}, // 1234.5678: the 8 rounds the 6 up
        {Variant(2.675), 2, "2.68"}, // 15 digits read 2.675, whose half goes away from zero
        {Variant(-0.004), 2, "0.00"}, // rounds to zero: no minus
        {Variant(1234567), 0, "1234567"},
        {Variant(0.5), 0, "1"},
        {Variant(1234.5), AllPlaces, "1234.5"},
        {Variant(0.1 + 0.2), AllPlaces, "0.3"}, // 0.30000000000000004 at 15 digits
        {Variant(-42), AllPlaces, "-42"},
        {Variant(QStringLiteral("abc")), 2, nullptr},
        {Variant::Null(), 2, nullptr},
        {Variant(), 2, nullptr},
    };
    for (const auto &c : byPlaces) {
        SCOPED_TRACE(testing::Message() << CStr(c.value.IsNull() ? Variant("Null") : c.value).toStdString() << " at "
                                        << c.places);
        // A marker that must survive when FileFigure returns false: without a figure the caller's
        // string is left as it was.
        QString out = QStringLiteral("kept");
        EXPECT_EQ(FileFigure(c.value, c.places, out), c.expected != nullptr);
        EXPECT_EQ(out.toStdString(), c.expected ? std::string(c.expected) : std::string("kept"));
    }

    // Here the pattern decides how far to round, while its signs, symbols and scaling stay out of
    // the file. Two places of a percentage are four of the plain value, so 0.125 gives "0.1250". A
    // scaling comma rounds to thousands and the figure is brought back to full size: 1234567 shows
    // as 1.235 and is written as 1235000. A section of pure literal text shows no digits and so
    // gives no figure. An empty pattern takes numbers in full, but not Booleans, texts or dates.
    const struct {
        Variant value;
        const char *fmt;
        const char *expected; // nullptr: no figure
    } byFormat[] = {
        {Variant(1234.5), "#,##0", "1235"},
        {Variant(0.1234567), "#,##0.00####", "0.123457"}, // six places at most, the 7th rounds the 6th up
        {Variant(1.5), "#,##0.00####", "1.50"}, // two places at least
        {Variant(0.125), "0.00%", "0.1250"}, // shows 12.50%
        {Variant(-1234.567), "#,##0.00;(#,##0.00)", "-1234.57"}, // shows (1.234,57)
        {Variant(0), "0.00;-0.00;0", "0"},
        {Variant(0), "0.00;-0.00;\"nil\"", nullptr},
        {Variant(1234567), "#,##0,", "1235000"}, // shows 1.235, in thousands
        {Variant(1), "\"Long\";\"Short\";\" \"", nullptr},
        {Variant(-1234.5), "Currency", "-1234.50"},
        {Variant(1234.5), "Standard", "1234.50"},
        {Variant(0.5), "Percent", "0.5000"}, // shows 50,00%
        {Variant(1234.5), "General Number", "1234.5"},
        {Variant(1), "Yes/No", nullptr},
        {Variant(March5), "Short Date", nullptr},
        {Variant(March5), "mmmm yyyy", nullptr},
        {Variant(QStringLiteral("abc")), "0.00", nullptr},
        {Variant(7), "", "7"},
        {Variant(Currency::FromScaled(-12345)), "", "-1.2345"},
        {Variant(true), "", nullptr}, // shows True
        {Variant(QStringLiteral("12")), "", nullptr}, // a text shows as it is
        {Variant(March5), "", nullptr},
    };
    for (const auto &c : byFormat) {
        SCOPED_TRACE(testing::Message() << "format \"" << c.fmt << "\" of "
                                        << CStr(c.value.IsNull() ? Variant("Null") : c.value).toStdString());
        QString out = QStringLiteral("kept");
        EXPECT_EQ(FileFigure(c.value, QString::fromUtf8(c.fmt), out), c.expected != nullptr);
        EXPECT_EQ(out.toStdString(), c.expected ? std::string(c.expected) : std::string("kept"));
    }
}

// Rounding has two steps with different rules for halves. The value is first read at 15 digits,
// halves to even, and that figure is then cut to the places asked for, halves away from zero. So
// 0.49999999999999994 reads as 0.5 at 15 digits and gives "$1" at 0 places. The rows at 14 places
// show the first step: 1.000030517578125 ends in 12 since 2 is even, while 1.000091552734375 goes
// from 37 up to 38.
TEST(FormatNumbers, CurrencyAndNumberTextsKeepThoseOfTheTextConversion)
{
    struct Case {
        const char *form; // the regional negative currency form; "num" for FormatNumber
        double value;
        int places;
        const char *text;
    };
    // The values are written with enough digits to name one exact double: 1.0049999999999999 is
    // what 1.005 is stored as, and it must still give "$1.01". A minus depends on the rounded
    // figure, so -0.00005 is "$0.00" at 2 places but "-$0.0001" at 4. A carry can lengthen the
    // whole part and bring in a grouping mark, as 999.995 becoming "$1,000.00" does. Beyond 15
    // digits the figure is filled with zeros, so 123456789012345.67 shows no cents.
    const Case cases[] = {
        {"-$1.00", 0.0, 0, "$0"},
        {"-$1.00", 0.0, 2, "$0.00"},
        {"-$1.00", 0.0, 4, "$0.0000"},
        {"-$1.00", -0.0, 0, "$0"},
        {"-$1.00", -0.0, 2, "$0.00"},
        {"-$1.00", -0.0, 4, "$0.0000"},
        {"-$1.00", 0.0050000000000000001, 0, "$0"},
        {"-$1.00", 0.0050000000000000001, 2, "$0.01"},
        {"-$1.00", 0.0050000000000000001, 4, "$0.0050"},
        {"-$1.00", -0.0050000000000000001, 0, "$0"},
        {"-$1.00", -0.0050000000000000001, 2, "-$0.01"},
        {"-$1.00", -0.0050000000000000001, 4, "-$0.0050"},
        {"-$1.00", 0.014999999999999999, 0, "$0"},
        {"-$1.00", 0.014999999999999999, 2, "$0.02"},
        {"-$1.00", 0.014999999999999999, 4, "$0.0150"},
        {"-$1.00", 1.0049999999999999, 0, "$1"},
        {"-$1.00", 1.0049999999999999, 2, "$1.01"},
        {"-$1.00", 1.0049999999999999, 4, "$1.0050"},
        {"-$1.00", 2.6749999999999998, 0, "$3"},
        {"-$1.00", 2.6749999999999998, 2, "$2.68"},
        {"-$1.00", 2.6749999999999998, 4, "$2.6750"},
        {"-$1.00", -1.115, 0, "-$1"},
        {"-$1.00", -1.115, 2, "-$1.12"},
        {"-$1.00", -1.115, 4, "-$1.1150"},
        {"-$1.00", 0.125, 0, "$0"},
        {"-$1.00", 0.125, 2, "$0.13"},
        {"-$1.00", 0.125, 4, "$0.1250"},
        {"-$1.00", -0.125, 0, "$0"},
        {"-$1.00", -0.125, 2, "-$0.13"},
        {"-$1.00", -0.125, 4, "-$0.1250"},
        {"-$1.00", 5.0000000000000002e-05, 0, "$0"},
        {"-$1.00", 5.0000000000000002e-05, 2, "$0.00"},
        {"-$1.00", 5.0000000000000002e-05, 4, "$0.0001"},
        {"-$1.00", -5.0000000000000002e-05, 0, "$0"},
        {"-$1.00", -5.0000000000000002e-05, 2, "$0.00"},
        {"-$1.00", -5.0000000000000002e-05, 4, "-$0.0001"},
        {"-$1.00", 1234567.8910000001, 0, "$1,234,568"},
        {"-$1.00", 1234567.8910000001, 2, "$1,234,567.89"},
        {"-$1.00", 1234567.8910000001, 4, "$1,234,567.8910"},
        {"-$1.00", -1234567.8910000001, 0, "-$1,234,568"},
        {"-$1.00", -1234567.8910000001, 2, "-$1,234,567.89"},
        {"-$1.00", -1234567.8910000001, 4, "-$1,234,567.8910"},
        {"-$1.00", 999.995, 0, "$1,000"},
        {"-$1.00", 999.995, 2, "$1,000.00"},
        {"-$1.00", 999.995, 4, "$999.9950"},
        {"-$1.00", -999.995, 0, "-$1,000"},
        {"-$1.00", -999.995, 2, "-$1,000.00"},
        {"-$1.00", -999.995, 4, "-$999.9950"},
        {"-$1.00", 999999.995, 0, "$1,000,000"},
        {"-$1.00", 999999.995, 2, "$1,000,000.00"},
        {"-$1.00", 999999.995, 4, "$999,999.9950"},
        {"-$1.00", 0.30000000000000004, 0, "$0"},
        {"-$1.00", 0.30000000000000004, 2, "$0.30"},
        {"-$1.00", 0.30000000000000004, 4, "$0.3000"},
        {"-$1.00", 0.30000000000000004, 14, "$0.30000000000000"},
        {"-$1.00", 37.019999999999996, 0, "$37"},
        {"-$1.00", 37.019999999999996, 2, "$37.02"},
        {"-$1.00", 37.019999999999996, 4, "$37.0200"},
        {"-$1.00", 37.019999999999996, 14, "$37.02000000000000"},
        {"-$1.00", 123456789012345.67, 0, "$123,456,789,012,346"},
        {"-$1.00", 123456789012345.67, 2, "$123,456,789,012,346.00"},
        {"-$1.00", 123456789012345.67, 4, "$123,456,789,012,346.0000"},
        {"-$1.00", 123456789012345.67, 14, "$123,456,789,012,346.00000000000000"},
        {"-$1.00", -1e+17, 0, "-$100,000,000,000,000,000"},
        {"-$1.00", -1e+17, 2, "-$100,000,000,000,000,000.00"},
        {"-$1.00", -1e+17, 4, "-$100,000,000,000,000,000.0000"},
        {"-$1.00", 4.9406564584124654e-324, 0, "$0"},
        {"-$1.00", 4.9406564584124654e-324, 2, "$0.00"},
        {"-$1.00", 4.9406564584124654e-324, 4, "$0.0000"},
        {"-$1.00", 1e-300, 0, "$0"},
        {"-$1.00", 1e-300, 2, "$0.00"},
        {"-$1.00", 1e-300, 4, "$0.0000"},
        {"-$1.00", 1.2345678901234567e+19, 0, "$12,345,678,901,234,600,000"},
        {"-$1.00", 1.2345678901234567e+19, 2, "$12,345,678,901,234,600,000.00"},
        {"-$1.00", 1.2345678901234567e+19, 4, "$12,345,678,901,234,600,000.0000"},
        {"-$1.00", 0.49999999999999994, 0, "$1"},
        {"-$1.00", 0.49999999999999994, 2, "$0.50"},
        {"-$1.00", 0.49999999999999994, 4, "$0.5000"},
        {"-$1.00", -0.66666666666666663, 0, "-$1"},
        {"-$1.00", -0.66666666666666663, 2, "-$0.67"},
        {"-$1.00", -0.66666666666666663, 4, "-$0.6667"},
        {"-$1.00", -0.66666666666666663, 14, "-$0.66666666666667"},
        {"-$1.00", 99.995000000000005, 0, "$100"},
        {"-$1.00", 99.995000000000005, 2, "$100.00"},
        {"-$1.00", 99.995000000000005, 4, "$99.9950"},
        {"-$1.00", 1.000030517578125, 0, "$1"},
        {"-$1.00", 1.000030517578125, 2, "$1.00"},
        {"-$1.00", 1.000030517578125, 4, "$1.0000"},
        {"-$1.00", 1.000030517578125, 14, "$1.00003051757812"},
        {"-$1.00", 1.000091552734375, 0, "$1"},
        {"-$1.00", 1.000091552734375, 2, "$1.00"},
        {"-$1.00", 1.000091552734375, 4, "$1.0001"},
        {"-$1.00", 1.000091552734375, 14, "$1.00009155273438"},
        {"($1.00)", -0.0, 2, "$0.00"},
        {"($1.00)", -0.0050000000000000001, 2, "($0.01)"},
        {"($1.00)", -1.115, 2, "($1.12)"},
        {"($1.00)", -0.125, 2, "($0.13)"},
        {"($1.00)", -5.0000000000000002e-05, 2, "$0.00"},
        {"($1.00)", -1234567.8910000001, 2, "($1,234,567.89)"},
        {"($1.00)", -999.995, 2, "($1,000.00)"},
        {"($1.00)", -1e+17, 2, "($100,000,000,000,000,000.00)"},
        {"($1.00)", -0.66666666666666663, 2, "($0.67)"},
        {"$-1.00", -0.0, 2, "$0.00"},
        {"$-1.00", -0.0050000000000000001, 2, "$-0.01"},
        {"$-1.00", -1.115, 2, "$-1.12"},
        {"$-1.00", -0.125, 2, "$-0.13"},
        {"$-1.00", -5.0000000000000002e-05, 2, "$0.00"},
        {"$-1.00", -1234567.8910000001, 2, "$-1,234,567.89"},
        {"$-1.00", -999.995, 2, "$-1,000.00"},
        {"$-1.00", -1e+17, 2, "$-100,000,000,000,000,000.00"},
        {"$-1.00", -0.66666666666666663, 2, "$-0.67"},
        {"-1.00$", -0.0, 2, "0.00$"},
        {"-1.00$", -0.0050000000000000001, 2, "-0.01$"},
        {"-1.00$", -1.115, 2, "-1.12$"},
        {"-1.00$", -0.125, 2, "-0.13$"},
        {"-1.00$", -5.0000000000000002e-05, 2, "0.00$"},
        {"-1.00$", -1234567.8910000001, 2, "-1,234,567.89$"},
        {"-1.00$", -999.995, 2, "-1,000.00$"},
        {"-1.00$", -1e+17, 2, "-100,000,000,000,000,000.00$"},
        {"-1.00$", -0.66666666666666663, 2, "-0.67$"},
        {"$1.00-", -0.0, 2, "$0.00"},
        {"$1.00-", -0.0050000000000000001, 2, "$0.01-"},
        {"$1.00-", -1.115, 2, "$1.12-"},
        {"$1.00-", -0.125, 2, "$0.13-"},
        {"$1.00-", -5.0000000000000002e-05, 2, "$0.00"},
        {"$1.00-", -1234567.8910000001, 2, "$1,234,567.89-"},
        {"$1.00-", -999.995, 2, "$1,000.00-"},
        {"$1.00-", -1e+17, 2, "$100,000,000,000,000,000.00-"},
        {"$1.00-", -0.66666666666666663, 2, "$0.67-"},
        {"1.00 $-", -0.0, 2, "0.00 $"},
        {"1.00 $-", -0.0050000000000000001, 2, "0.01 $-"},
        {"1.00 $-", -1.115, 2, "1.12 $-"},
        {"1.00 $-", -0.125, 2, "0.13 $-"},
        {"1.00 $-", -5.0000000000000002e-05, 2, "0.00 $"},
        {"1.00 $-", -1234567.8910000001, 2, "1,234,567.89 $-"},
        {"1.00 $-", -999.995, 2, "1,000.00 $-"},
        {"1.00 $-", -1e+17, 2, "100,000,000,000,000,000.00 $-"},
        {"1.00 $-", -0.66666666666666663, 2, "0.67 $-"},
        {"num", 0.0, 0, "0"},
        {"num", 0.0, 2, "0.00"},
        {"num", -0.0, 0, "0"},
        {"num", -0.0, 2, "0.00"},
        {"num", 0.0050000000000000001, 0, "0"},
        {"num", 0.0050000000000000001, 2, "0.01"},
        {"num", -0.0050000000000000001, 0, "0"},
        {"num", -0.0050000000000000001, 2, "-0.01"},
        {"num", 0.014999999999999999, 0, "0"},
        {"num", 0.014999999999999999, 2, "0.02"},
        {"num", 1.0049999999999999, 0, "1"},
        {"num", 1.0049999999999999, 2, "1.01"},
        {"num", 2.6749999999999998, 0, "3"},
        {"num", 2.6749999999999998, 2, "2.68"},
        {"num", -1.115, 0, "-1"},
        {"num", -1.115, 2, "-1.12"},
        {"num", 0.125, 0, "0"},
        {"num", 0.125, 2, "0.13"},
        {"num", -0.125, 0, "0"},
        {"num", -0.125, 2, "-0.13"},
        {"num", 5.0000000000000002e-05, 0, "0"},
        {"num", 5.0000000000000002e-05, 2, "0.00"},
        {"num", -5.0000000000000002e-05, 0, "0"},
        {"num", -5.0000000000000002e-05, 2, "0.00"},
        {"num", 1234567.8910000001, 0, "1,234,568"},
        {"num", 1234567.8910000001, 2, "1,234,567.89"},
        {"num", -1234567.8910000001, 0, "-1,234,568"},
        {"num", -1234567.8910000001, 2, "-1,234,567.89"},
        {"num", 999.995, 0, "1,000"},
        {"num", 999.995, 2, "1,000.00"},
        {"num", -999.995, 0, "-1,000"},
        {"num", -999.995, 2, "-1,000.00"},
        {"num", 999999.995, 0, "1,000,000"},
        {"num", 999999.995, 2, "1,000,000.00"},
        {"num", 0.30000000000000004, 0, "0"},
        {"num", 0.30000000000000004, 2, "0.30"},
        {"num", 37.019999999999996, 0, "37"},
        {"num", 37.019999999999996, 2, "37.02"},
        {"num", 123456789012345.67, 0, "123,456,789,012,346"},
        {"num", 123456789012345.67, 2, "123,456,789,012,346.00"},
        {"num", -1e+17, 0, "-100,000,000,000,000,000"},
        {"num", -1e+17, 2, "-100,000,000,000,000,000.00"},
        {"num", 4.9406564584124654e-324, 0, "0"},
        {"num", 4.9406564584124654e-324, 2, "0.00"},
        {"num", 1e-300, 0, "0"},
        {"num", 1e-300, 2, "0.00"},
        {"num", 1.2345678901234567e+19, 0, "12,345,678,901,234,600,000"},
        {"num", 1.2345678901234567e+19, 2, "12,345,678,901,234,600,000.00"},
        {"num", 0.49999999999999994, 0, "1"},
        {"num", 0.49999999999999994, 2, "0.50"},
        {"num", -0.66666666666666663, 0, "-1"},
        {"num", -0.66666666666666663, 2, "-0.67"},
        {"num", 99.995000000000005, 0, "100"},
        {"num", 99.995000000000005, 2, "100.00"},
        {"num", 1.000030517578125, 0, "1"},
        {"num", 1.000030517578125, 2, "1.00"},
        {"num", 1.000091552734375, 0, "1"},
        {"num", 1.000091552734375, 2, "1.00"},
    };
    for (const Case &c : cases) {
        // Compares the characters, because equal literals need not share one address.
        const bool number = std::strcmp(c.form, "num") == 0;
        RegionalSettings rs;
        if (!number)
            rs.negativeCurrency = QString::fromLatin1(c.form);
        // Made anew for each row, after the form is set, so the form is in force for this row and
        // the defaults are back before the next.
        const RegionalGuard guard(rs);
        const QString text =
            number ? FormatNumber(Variant(c.value), c.places) : FormatCurrency(Variant(c.value), c.places);
        EXPECT_EQ(text.toStdString(), std::string(c.text)) << c.form << " " << c.value << " at " << c.places;
    }
}

// Fifteen digits worked out in whole numbers are those of the shortest text of 15 digits, halves to even.
TEST(FormatNumbers, FifteenDigitsInWholeNumbersAreThoseOfTheTextConversion)
{
    // Counts every mismatch, although the lambda reports just the first five; with several hundred
    // thousand values a broken conversion would otherwise flood the output. The final check on the
    // count decides the test.
    int wrong = 0;
    const auto check = [&](double v) {
        // The conversion in whole numbers is held against the slower route through text, which
        // serves as the reference. Sign, mantissa and exponent must agree one by one, so the same
        // value written with another exponent counts as a mismatch.
        const detail::Dec15 a = detail::ToDec15(v), b = detail::ToDec15ByText(v);
        if (a.negative != b.negative || a.mantissa != b.mantissa || a.exponent != b.exponent) {
            if (++wrong <= 5)
                ADD_FAILURE() << std::setprecision(17) << v << ": " << a.mantissa << "e" << a.exponent << " against "
                              << b.mantissa << "e" << b.exponent;
        }
    };
    // Exact halves at the 15th digit: j / 2^15 for odd j, from 1 to 10.
    for (int j = 32769; j < 327680; j += 2)
        check(j / 32768.0);
    // Around the powers of ten, where the exponent and a carry to the next power meet.
    for (int e = -12; e <= 17; ++e) {
        // From each power, 40 neighbouring doubles are tried upwards and 40 downwards, the power
        // itself included. The downward ones are negated, which covers the sign as well.
        const double p = std::pow(10.0, e);
        double up = p, down = p;
        for (int n = 0; n < 40; ++n) {
            check(up);
            check(-down);
            // nextafter moves by one representable double towards its second argument, so no value
            // near the power is skipped. A fixed step would be too coarse or would vanish,
            // depending on the power's size.
            up = std::nextafter(up, 2 * p);
            down = std::nextafter(down, 0.0);
        }
    }
    // Values at the edges. 0.99999999999999989 and 999999999999999.9 round up at 15 digits and
    // carry into the next power of ten. The last three are the smallest double above zero, the
    // smallest normal one and the largest finite one.
    for (const double v :
         {9.999999999999995, 9.9999999999999947, 0.99999999999999989, 999999999999999.9, 999999999999999.5, 1e-8,
          9.9999999999999995e-9, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308})
        check(v);
    // Every magnitude, and figures as a calculator makes them from cents and prices.
    std::mt19937_64 random(98);
    for (int i = 0; i < 300000; ++i) {
        // Random bits taken as a double spread evenly over the exponents, which a random number
        // from a range would not. memcpy is the defined way to reinterpret them; a pointer cast
        // would break the aliasing rules.
        const std::uint64_t bits = random();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        // Some bit patterns are infinities or NaN, which have no digits to compare.
        if (std::isfinite(v))
            check(v);
        // Whole cents from -10,000,000.00 to 10,000,000.00, raised by a tenth. The multiplication
        // leaves binary residue around the 15th digit, where the two conversions are most likely
        // to part.
        check(double(std::int64_t(random() % 2000000001) - 1000000000) / 100.0 * 1.1);
        // A price with four decimals below 10,000 times a whole quantity from 0 to 4999.
        check(double(random() % 100000000) / 10000.0 * double(random() % 5000));
    }
    EXPECT_EQ(wrong, 0);
}

TEST(FormatDates, PatternsOfTheProgram)
{
    RegionalGuard guard;
    // Letter case does not matter for the month here, so "MMMM" and "mmmm" agree; "nn" is the
    // minute wherever it stands. The hour runs to 12 when the pattern holds an AM/PM mark and to
    // 23 otherwise, which gives "2:07 PM" beside "14:07". "ddddd" is the regional short date, and
    // "w" counts from Sunday as 1, so Tuesday is 3. In 45356.25 the fraction is a quarter of a
    // day, hence 06:00.
    const FormatCase cases[] = {
        {Variant(March5), "yyyy/mm/dd", "2024/03/05"},
        {Variant(March5), "yyyy/m/d", "2024/3/5"},
        {Variant(March5), "d/m/yyyy", "5/3/2024"},
        {Variant(March5), "mmmm yyyy", "March 2024"},
        {Variant(March5), "MMMM yyyy", "March 2024"},
        {Variant(March5), "MMMM", "March"},
        {Variant(March5), "mmm yy", "Mar 24"},
        {Variant(March5), "mmm", "Mar"},
        {Variant(March5), "MMM/yyyy", "Mar/2024"},
        {Variant(March5), "mm/yyyy", "03/2024"},
        {Variant(March5), "dd mmm yyyy", "05 Mar 2024"},
        {Variant(March5), "dd MMM yyyy", "05 Mar 2024"},
        {Variant(March5), "dd MMM YYYY", "05 Mar 2024"},
        {Variant(March5), "ddd MM yyyy", "Tue 03 2024"},
        {Variant(March5), "dd/MM/yyyy", "05/03/2024"},
        {Variant(March5), "MM/dd/yyyy", "03/05/2024"},
        {Variant(March5), "MMM dd yyyy", "Mar 05 2024"},
        {Variant(March5), "YYYYMMDD", "20240305"},
        {Variant(March5), "ddmmyyhhnnss", "050324140709"},
        {Variant(March5), "d/m/yyyy h:nn", "5/3/2024 14:07"},
        {Variant(March5), "hh:mm:ss", "14:07:09"}, // "mm" after an hour is the minute
        {Variant(March5), "mm:ss", "07:09"}, // and before seconds
        {Variant(March5), "h:nn AM/PM", "2:07 PM"},
        {Variant(March5), "h:nn am/pm", "2:07 pm"},
        {Variant(March5), "h:nn a/p", "2:07 p"},
        {Variant(March5), "dddd, d mmmm yyyy", "Tuesday, 5 March 2024"},
        {Variant(March5), "ddddd", "05/03/2024"},
        {Variant(March5), "q", "1"},
        {Variant(March5), "y", "65"}, // day of the year
        {Variant(March5), "w", "3"},
        {Variant(March5), "\"Date: \"d", "Date: 5"},
        {Variant(45356.25), "yyyy/mm/dd hh:nn", "2024/03/05 06:00"},
        {Variant("not a date"), "yyyy/mm/dd", "not a date"},
        {Variant::Null(), "yyyy/mm/dd", ""},
    };
    CheckFormats(cases, std::size(cases));
}

TEST(FormatDates, PictureStringsUseCapitalMForTheMonth)
{
    RegionalGuard guard;
    struct Case {
        const char *fmt, *expected;
    };
    // Unlike in Format, case alone separates the month from the minute: "MM" is the month and "mm"
    // the minute, without looking at the neighbouring letters. "hh" gives 14 by itself but 02 once
    // "tt" is present, and a single "t" leaves just the first letter of the mark. Single quotes
    // enclose literal text.
    const Case cases[] = {
        {"dd/MM/yyyy", "05/03/2024"},
        {"dd MMM yyyy", "05 Mar 2024"},
        {"ddd MM yyyy", "Tue 03 2024"},
        {"MM/dd/yyyy", "03/05/2024"},
        {"MMM dd yyyy", "Mar 05 2024"},
        {"MMMM yyyy", "March 2024"},
        {"dddd d MMMM", "Tuesday 5 March"},
        {"HH:mm", "14:07"},
        {"hh:mm tt", "02:07 PM"},
        {"h:mm:ss t", "2:07:09 P"},
        {"hh:mm", "14:07"},
        {"yy-M-d", "24-3-5"},
        {"'Day' d", "Day 5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fmt);
        EXPECT_EQ(FormatPicture(Variant(March5), QString::fromLatin1(c.fmt)).toStdString(), c.expected);
    }
    EXPECT_EQ(FormatPicture(Variant::Null(), QStringLiteral("dd/MM/yyyy")), "");
    // An empty picture falls back to the short date of the settings, whereas Null in the line
    // above gives an empty text.
    EXPECT_EQ(FormatPicture(Variant(March5), QString()), "05/03/2024");
}

TEST(FormatText, AtAndAmpersandPlaceholders)
{
    RegionalGuard guard;
    // An @ without a character prints a space and an & prints nothing. Characters fill the places
    // from the right, so "abc" in five places is padded on the left unless "!" turns the order
    // round. Text longer than the pattern is kept whole, as "abcdef" under "@@@" shows. "<" and
    // ">" change the case of the entire text.
    const FormatCase cases[] = {
        {Variant("abc"), "@@@@@", "  abc"},   {Variant("abc"), "!@@@@@", "abc  "}, {Variant("abc"), "&&&&&", "abc"},
        {Variant("abcdef"), "@@@", "abcdef"}, {Variant("abc"), ">@@@", "ABC"},     {Variant("ABC"), "<&", "abc"},
        {Variant("1234"), "@@-@@", "12-34"},  {Variant(12), "\"#\"@@@", "# 12"},
    };
    CheckFormats(cases, std::size(cases));
}

TEST(ReadBack, ParserReadsWhatTheFormattersWrite)
{
    // Both signs, zero and sizes from 0.0001 to over a million, so that some texts lose nearly all
    // their digits and others need grouping marks.
    const double values[] = {0, 0.5, -0.5, 1234.5, -1234.5, 1234567.891, -0.01, 1e-4, 98765.4321};
    const char *patterns[] = {"Currency",       "Standard",         "Fixed",    "Percent",
                              "Scientific",     "####,##0.00#####", "###0.00#", "#,##0.####",
                              "$##,###,###.00", "0.00;(0.00)",      "0.00E+00"};
    RegionalSettings parens;
    parens.negativeCurrency = QStringLiteral("($1.00)");
    // Differs from the defaults in everything the parser must recognise: the minus comes last, the
    // symbol has two letters, a space groups and a comma is the decimal mark. -1234.5 as Currency
    // reads "1 234,50kr-".
    RegionalSettings trailing;
    trailing.negativeCurrency = QStringLiteral("1.00$-");
    trailing.currencySymbol = QStringLiteral("kr");
    trailing.grouping = QStringLiteral(" ");
    trailing.decimal = QStringLiteral(",");
    for (const RegionalSettings &rs : {RegionalSettings::Defaults(), parens, trailing}) {
        RegionalGuard guard(rs);
        for (const char *p : patterns) {
            if (p[0] == '$' && rs.currencySymbol != "$")
                continue; // a "$" in a pattern is a literal, not the regional symbol
            for (double v : values) {
                QString text = Format(Variant(v), QString::fromLatin1(p));
                SCOPED_TRACE(text.toStdString());
                double back = 0;
                // An assertion rather than an expectation, because after a failed parse the
                // comparisons below would judge a meaningless number.
                ASSERT_TRUE(TryParseNumber(text, back));
                // what was read is the value the text shows: it formats to the same text
                EXPECT_EQ(Format(Variant(back), QString::fromLatin1(p)), text);
                // The text may have dropped digits, so the value read need only lie within one
                // hundredth of the original: 1234.5 shown as 1.23E+03 comes back as 1230, off by
                // 4.5 where 12.345 is allowed. The floor of 0.5 allows 0.005 for small values,
                // since 0.0001 shown as 0.00 comes back as 0.
                EXPECT_LE(std::fabs(back - v), std::max(0.5, std::fabs(v)) * 0.01);
            }
        }
    }
}

TEST(ReadBack, DatesReadBackInBothOrders)
{
    const char *patterns[] = {"Short Date",  "Long Date",  "Medium Date", "General Date",
                              "dd mmm yyyy", "yyyy/mm/dd", "yyyy/m/d",    "d/m/yyyy h:nn:ss"};
    for (const RegionalSettings &rs : {RegionalSettings::Defaults(), MonthFirst()}) {
        RegionalGuard guard(rs);
        for (const char *p : patterns) {
            QString fmt = QString::fromLatin1(p);
            // Written day first, 5/3 would be read as 3 May under the month-first settings, so the
            // ambiguous pattern follows the order in force. Patterns that start with the year or
            // name the month need no such change.
            if (!rs.dayFirst && fmt.startsWith("d/m"))
                fmt = QStringLiteral("m/d/yyyy h:nn:ss");
            QString text = Format(Variant(March5), fmt);
            SCOPED_TRACE(text.toStdString());
            Date back;
            ASSERT_TRUE(TryParseDate(text, back));
            // Compares the day alone, because most of these patterns leave out the time. The
            // conversion through CStr after the loop must bring the time back too.
            EXPECT_EQ(back.DayNumber(), March5.DayNumber());
        }
        EXPECT_EQ(CDate(Variant(CStr(Variant(March5)))), March5);
    }
    // The loop's guards have put the defaults back by now, so the month-first settings must be
    // installed again.
    RegionalGuard guard(MonthFirst());
    EXPECT_EQ(Format(Variant(March5), "Short Date"), "3/5/2024");
    EXPECT_EQ(CStr(Variant(Date::FromYMD(2024, 12, 25))), "12/25/2024");
}

TEST(FormatOddInput, NeverRaisesAndKeepsTextThatIsNoValue)
{
    RegionalGuard guard;
    // Broken or bare pieces of patterns: separators with no sections, an unclosed quote, a
    // backslash with nothing to escape, an exponent without digits, half of an AM/PM mark.
    const char *formats[] = {";", ";;;;", "\"",    "\\", "E+",           "0E+",   ".",     ",", "%",
                             "@", "!",    "AM/PM", "a/", "\"unclosed 0", "0.00;", "ttttt", "c", "#,##0.00 \"über\""};
    // Besides NaN and a number of 301 digits, this takes the lowest Currency, whose magnitude does
    // not fit in a signed 64-bit integer, so simply negating it would overflow.
    const Variant values[] = {
        Variant(-1234.5),      Variant(1e300),
        Variant(std::nan("")), Variant(Currency::FromScaled(std::numeric_limits<std::int64_t>::min())),
        Variant(March5),       Variant("ünïcödé"),
        Variant::Null(),       Variant()};
    // Tries all 18 patterns on all 8 values. It asks no more than that nothing is raised; the
    // texts themselves are pinned for a few cases below.
    for (const char *f : formats)
        for (const Variant &v : values)
            EXPECT_NO_THROW(Format(v, QString::fromUtf8(f))) << f;
    EXPECT_EQ(Format(Variant(5), "#,##0.00 \"über\""), "5.00 über");
    EXPECT_EQ(FormatPicture(Variant("not a date"), QStringLiteral("dd/MM/yyyy")), "not a date");
    // All 19 digits must come out exactly. A detour through double would keep about 15 to 17 of
    // them and spoil the last places.
    EXPECT_EQ(Format(Variant(Currency::FromScaled(std::numeric_limits<std::int64_t>::min())), "#,##0.0000"),
              "-922,337,203,685,477.5808");
}
