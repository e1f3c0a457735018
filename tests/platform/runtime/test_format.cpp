#include "RegionalGuard.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace zv;

namespace {

struct FormatCase {
    Variant value;
    const char *fmt;
    const char *expected;
};

void CheckFormats(const FormatCase *cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const FormatCase &c = cases[i];
        SCOPED_TRACE(testing::Message() << "format \"" << c.fmt << "\" of "
                                        << CStr(c.value.IsNull() ? Variant("Null") : c.value).toStdString());
        EXPECT_EQ(Format(c.value, QString::fromUtf8(c.fmt)).toStdString(), std::string(c.expected));
    }
}

const Date March5 = Date::FromYMDHMS(2024, 3, 5, 14, 7, 9);

} // namespace

TEST(FormatNumbers, PatternsOfTheProgram)
{
    RegionalGuard guard;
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
    rs.negativeCurrency = QStringLiteral("(1.00 $)");
    rs.grouping = QStringLiteral(".");
    rs.decimal = QStringLiteral(",");
    RegionalGuard guard(rs);
    EXPECT_EQ(FormatCurrency(Variant(-1234.5)), "(1.234,50 €)");
    EXPECT_EQ(FormatCurrency(Variant(1234.5), 0), "1.235 €");
    EXPECT_EQ(FormatNumber(Variant(-1234.567), 1), "-1.234,6");
    EXPECT_EQ(FormatNumber(Variant(1234.567), 2, false), "1234,57");
    EXPECT_EQ(FormatPercent(Variant(0.12345), 1), "12,3%");
    EXPECT_EQ(Format(Variant(1234.5), "#,##0.00"), "1.234,50");
    EXPECT_EQ(FormatCurrency(Variant()), "");
    EXPECT_THROW(FormatCurrency(Variant("x")), Error);
}

TEST(FormatDates, PatternsOfTheProgram)
{
    RegionalGuard guard;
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
    EXPECT_EQ(FormatPicture(Variant(March5), QString()), "05/03/2024");
}

TEST(FormatText, AtAndAmpersandPlaceholders)
{
    RegionalGuard guard;
    const FormatCase cases[] = {
        {Variant("abc"), "@@@@@", "  abc"},   {Variant("abc"), "!@@@@@", "abc  "}, {Variant("abc"), "&&&&&", "abc"},
        {Variant("abcdef"), "@@@", "abcdef"}, {Variant("abc"), ">@@@", "ABC"},     {Variant("ABC"), "<&", "abc"},
        {Variant("1234"), "@@-@@", "12-34"},  {Variant(12), "\"#\"@@@", "# 12"},
    };
    CheckFormats(cases, std::size(cases));
}

TEST(ReadBack, ParserReadsWhatTheFormattersWrite)
{
    const double values[] = {0, 0.5, -0.5, 1234.5, -1234.5, 1234567.891, -0.01, 1e-4, 98765.4321};
    const char *patterns[] = {"Currency",       "Standard",         "Fixed",    "Percent",
                              "Scientific",     "####,##0.00#####", "###0.00#", "#,##0.####",
                              "$##,###,###.00", "0.00;(0.00)",      "0.00E+00"};
    RegionalSettings parens;
    parens.negativeCurrency = QStringLiteral("($1.00)");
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
                ASSERT_TRUE(TryParseNumber(text, back));
                // what was read is the value the text shows: it formats to the same text
                EXPECT_EQ(Format(Variant(back), QString::fromLatin1(p)), text);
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
            if (!rs.dayFirst && fmt.startsWith("d/m"))
                fmt = QStringLiteral("m/d/yyyy h:nn:ss");
            QString text = Format(Variant(March5), fmt);
            SCOPED_TRACE(text.toStdString());
            Date back;
            ASSERT_TRUE(TryParseDate(text, back));
            EXPECT_EQ(back.DayNumber(), March5.DayNumber());
        }
        EXPECT_EQ(CDate(Variant(CStr(Variant(March5)))), March5);
    }
    RegionalGuard guard(MonthFirst());
    EXPECT_EQ(Format(Variant(March5), "Short Date"), "3/5/2024");
    EXPECT_EQ(CStr(Variant(Date::FromYMD(2024, 12, 25))), "12/25/2024");
}

TEST(FormatOddInput, NeverRaisesAndKeepsTextThatIsNoValue)
{
    RegionalGuard guard;
    const char *formats[] = {";", ";;;;", "\"",    "\\", "E+",           "0E+",   ".",     ",", "%",
                             "@", "!",    "AM/PM", "a/", "\"unclosed 0", "0.00;", "ttttt", "c", "#,##0.00 \"über\""};
    const Variant values[] = {
        Variant(-1234.5),      Variant(1e300),
        Variant(std::nan("")), Variant(Currency::FromScaled(std::numeric_limits<std::int64_t>::min())),
        Variant(March5),       Variant("ünïcödé"),
        Variant::Null(),       Variant()};
    for (const char *f : formats)
        for (const Variant &v : values)
            EXPECT_NO_THROW(Format(v, QString::fromUtf8(f))) << f;
    EXPECT_EQ(Format(Variant(5), "#,##0.00 \"über\""), "5.00 über");
    EXPECT_EQ(FormatPicture(Variant("not a date"), QStringLiteral("dd/MM/yyyy")), "not a date");
    EXPECT_EQ(Format(Variant(Currency::FromScaled(std::numeric_limits<std::int64_t>::min())), "#,##0.0000"),
              "-922,337,203,685,477.5808");
}
