/*
 * Checks the runtime's value types and conversions against tables of worked results: decimal
 * rounding, the scaled currency amount, serial dates, the conversions between variant types and
 * text, and the trip through QVariant. Most tests loop over a local table and put the row in
 * SCOPED_TRACE, so a failure names its input. Failing input goes through ErrorOf, which runs a
 * lambda and hands back the error number, 0 where nothing was raised. Tests written with TEST_F
 * hold a RegionalGuard from the fixture, while those written with TEST have none unless they
 * declare one.
 */
#include "ErrorOf.h"
#include "RegionalGuard.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Value.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

using namespace zv;

namespace {

using zvtest::ErrorOf;

// GoogleTest builds a new fixture object for each TEST_F, so the guard is in place before the test
// body starts and gone before the next test.
class Runtime : public ::testing::Test {
protected:
    RegionalGuard guard;
};

} // namespace

// ---------------------------------------------------------------- rounding

struct RoundCase {
    // One input with its expected result under three tie rules; towardsPlusInfinity is what
    // Rounding::HalfUp must give.
    double value;
    int places;
    double halfEven, awayFromZero, towardsPlusInfinity;
};

// A tie is judged on the decimal digits of the number, not on its exact binary value. 1.005 is
// stored slightly below the tie, yet must go to 1.01 under the two upward rules and to the even
// 1.00 under HalfEven.
TEST(Rounding, DecidesDecimalTiesByEachRule)
{
    // Negative places round to the left of the decimal point: 125 to -1 is 12.5 tens, a tie, so
    // HalfEven gives 120 and the other rules 130.
    const RoundCase cases[] = {
        {1.005, 2, 1.00, 1.01, 1.01}, // binary 1.00499999... is a decimal tie
        {2.675, 2, 2.68, 2.68, 2.68},
        {2.5, 0, 2, 3, 3},
        {-2.5, 0, -2, -3, -2},
        {3.5, 0, 4, 4, 4},
        {2.345, 2, 2.34, 2.35, 2.35},
        {-2.345, 2, -2.34, -2.35, -2.34},
        {-2.6, 0, -3, -3, -3},
        {0.125, 2, 0.12, 0.13, 0.13},
        {-0.125, 2, -0.12, -0.13, -0.12},
        {0.1 + 0.2, 2, 0.3, 0.3, 0.3},
        {1234.56785, 4, 1234.5678, 1234.5679, 1234.5679},
        {0.4, 0, 0, 0, 0},
        {0.0004, 2, 0, 0, 0},
        {1e30, 2, 1e30, 1e30, 1e30}, // no digits left to round
        {125, -1, 120, 130, 130},
    };
    // The comparisons are exact, so the rounded value must be the same double as the literal: 0.1
    // + 0.2 must come back as 0.3 itself, not as a close neighbour.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.places);
        EXPECT_EQ(Round(c.value, c.places, Rounding::HalfEven), c.halfEven);
        EXPECT_EQ(Round(c.value, c.places, Rounding::HalfAwayFromZero), c.awayFromZero);
        // HalfUp and HalfAwayFromZero part only on negative ties: -2.5 goes to -2 here and to -3
        // above, while -2.6 is no tie and goes to -3 under both.
        EXPECT_EQ(Round(c.value, c.places, Rounding::HalfUp), c.towardsPlusInfinity);
    }
}

TEST(Rounding, LeavesNonFiniteValuesAlone)
{
    // NaN is unequal to itself, so it needs isnan where infinity can be compared directly.
    EXPECT_TRUE(std::isnan(Round(std::nan(""), 2, Rounding::HalfEven)));
    EXPECT_EQ(Round(INFINITY, 2, Rounding::HalfUp), INFINITY);
}

// ---------------------------------------------------------------- Currency

// An amount reads as the double nearest its decimal digits, for small, large and the largest amounts.
TEST(CurrencyValue, ReadsAsTheDoubleNearestItsDigits)
{
    // Above 2^53 a double no longer holds every integer. Turning such a scaled amount into a
    // double and then dividing by 10000 can round twice, which is why the values around 2^53 and
    // both ends of the range are listed.
    std::vector<std::int64_t> scaled = {0,
                                        1,
                                        -1,
                                        5,
                                        12345678,
                                        -99999999,
                                        (std::int64_t(1) << 53) - 1,
                                        std::int64_t(1) << 53,
                                        (std::int64_t(1) << 53) + 1,
                                        std::numeric_limits<std::int64_t>::max(),
                                        std::numeric_limits<std::int64_t>::min()};
    // The fixed seed gives the same amounts on each run, so a failure can be repeated.
    std::mt19937_64 random(11);
    // The shift of 0 to 39 bits spreads the amounts over many sizes. Negation happens at odd i,
    // where the shift is at least 1 and the value below 2^63, so the multiplication by -1 cannot
    // overflow.
    for (int i = 0; i < 2000; ++i)
        scaled.push_back(std::int64_t(random() >> (i % 40)) * (i % 2 ? -1 : 1));
    for (const std::int64_t s : scaled) {
        // Negating as unsigned is defined for the minimum too, whose magnitude 2^63 does not fit a
        // signed 64-bit integer.
        const std::uint64_t mag = s < 0 ? 0 - std::uint64_t(s) : std::uint64_t(s);
        char digits[40];
        // The expected value is read from text such as 12345678e-4, so it is rounded once, by
        // strtod. The text has no decimal point, so the C locale cannot change how it is read.
        std::snprintf(digits, sizeof digits, "%s%llue-4", s < 0 ? "-" : "", static_cast<unsigned long long>(mag));
        EXPECT_EQ(Currency::FromScaled(s).ToDouble(), std::strtod(digits, nullptr)) << s;
    }
}

TEST(CurrencyValue, ConvertsHalvesToEvenAtTheFourthPlace)
{
    // 1.00005 is 10000.5 in ten-thousandths and goes to the even 10000; 1.00015 is 10001.5 and
    // goes to 10002.
    EXPECT_EQ(Currency::FromDouble(1.00005).Scaled(), 10000);
    EXPECT_EQ(Currency::FromDouble(1.00015).Scaled(), 10002);
    EXPECT_EQ(Currency::FromDouble(-1.00015).Scaled(), -10002);
    EXPECT_EQ(Currency::FromDouble(0.1 + 0.2).Scaled(), 3000);
    // The scaled form must fit 64 signed bits, whose maximum is 9223372036854775807. This amount
    // scales to 9223372036854770000 and fits; one unit more, as in the FromLong line below, does
    // not.
    EXPECT_EQ(Currency::FromDouble(922337203685477.0).Scaled(), 9223372036854770000LL);
    EXPECT_EQ(ErrorOf([] { Currency::FromDouble(1e15); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { Currency::FromDouble(NAN); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { Currency::FromLong(922337203685478); }), err::Overflow);
}

TEST(CurrencyValue, ArithmeticIsExactAndOverflowRaises6)
{
    Currency a = Currency::FromScaled(12345); // 1.2345
    Currency b = Currency::FromScaled(20000); // 2
    EXPECT_EQ((a + b).Scaled(), 32345);
    EXPECT_EQ((a - b).Scaled(), -7655);
    // The product of two scaled values carries the factor 10000 twice, so one is divided out:
    // 12345 * 20000 / 10000 = 24690.
    EXPECT_EQ((a * b).Scaled(), 24690);
    // 5 * 5000 / 10000 is 2.5, which goes to 2; the next line gives 7.5, which goes to 8.
    EXPECT_EQ((Currency::FromScaled(5) * Currency::FromScaled(5000)).Scaled(), 2); // 0.00025 to even
    EXPECT_EQ((Currency::FromScaled(15) * Currency::FromScaled(5000)).Scaled(), 8); // 0.00075 to even
    EXPECT_EQ((Currency::FromLong(100) * 1.005).Scaled(), 1005000);
    EXPECT_EQ((Currency::FromScaled(1) * 0.5).Scaled(), 0);
    EXPECT_EQ(a.ToString(), "1.2345");
    EXPECT_EQ((-Currency::FromLong(1234) + Currency::FromScaled(5000)).ToString(), "-1233.5");
    EXPECT_EQ(Currency::FromScaled(1).ToString(), "0.0001");
    EXPECT_DOUBLE_EQ(Currency::FromScaled(-12345).ToDouble(), -1.2345);
    Currency max = Currency::FromScaled(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ErrorOf([&] { (void)(max + Currency::FromScaled(1)); }), err::Overflow);
    EXPECT_EQ(ErrorOf([&] { (void)(max * Currency::FromLong(2)); }), err::Overflow);
    EXPECT_EQ(ErrorOf([&] { (void)(max * 1e300); }), err::Overflow);
    // The minimum has no positive counterpart in 64 bits, so even a plain negation must raise.
    EXPECT_EQ(ErrorOf([] { (void)(-Currency::FromScaled(std::numeric_limits<std::int64_t>::min())); }), err::Overflow);
}

// ---------------------------------------------------------------- Date

TEST(DateValue, SerialDayZeroIs30December1899AndTimeIsTheFraction)
{
    EXPECT_EQ(Date::FromYMD(1899, 12, 30).Serial(), 0);
    EXPECT_EQ(Date::FromYMD(1900, 1, 1).Serial(), 2);
    EXPECT_EQ(Date::FromYMD(2024, 3, 5).Serial(), 45356);
    Date t = Date::FromYMDHMS(2024, 3, 5, 18, 0, 0);
    EXPECT_EQ(t.Serial(), 45356.75);
    EXPECT_EQ(t.DayNumber(), 45356);
    EXPECT_EQ(t.Hour(), 18);
    EXPECT_TRUE(t.HasTime());
    EXPECT_EQ(Date::FromYMD(2024, 3, 5).Weekday(), 3); // a Tuesday
    // before day zero the time still counts forward from midnight
    Date before = Date::FromYMDHMS(1899, 12, 29, 6, 0, 0);
    // The whole part counts days and the size of the fraction is the time, even below zero: 29
    // December is day -1 and 6:00 is 0.25, written together as -1.25 rather than -0.75.
    EXPECT_EQ(before.Serial(), -1.25);
    EXPECT_EQ(before.Day(), 29);
    EXPECT_EQ(before.Hour(), 6);
}

TEST(DateValue, RollsMonthsAndDaysOverAndWidensTwoDigitYears)
{
    // This test is outside the fixture, so it holds its own guard while it checks how two-digit
    // years widen: 29 becomes 2029 and 30 becomes 1930.
    RegionalGuard guard;
    EXPECT_EQ(Date::FromYMD(2024, 14, 1), Date::FromYMD(2025, 2, 1));
    EXPECT_EQ(Date::FromYMD(2024, 0, 1), Date::FromYMD(2023, 12, 1));
    // Day 0 is the day before the first of the month, here 29 February of a leap year.
    EXPECT_EQ(Date::FromYMD(2024, 3, 0), Date::FromYMD(2024, 2, 29));
    EXPECT_EQ(Date::FromYMD(2023, 2, 29), Date::FromYMD(2023, 3, 1));
    EXPECT_EQ(Date::FromYMD(29, 1, 1).Year(), 2029);
    EXPECT_EQ(Date::FromYMD(30, 1, 1).Year(), 1930);
    EXPECT_EQ(Date::FromYMDHMS(2024, 3, 5, 25, 0, 0), Date::FromYMDHMS(2024, 3, 6, 1, 0, 0));
    EXPECT_EQ(ErrorOf([] { Date::FromYMD(10000, 1, 1); }), err::InvalidCall);
}

TEST(DateValue, RoundsToTheSecondWhenSplit)
{
    // This is 0.4 seconds before midnight. The nearest second is midnight itself, so the day moves
    // on to the 6th and no time is left.
    Date almost(45356.0 + 86399.6 / 86400.0);
    EXPECT_EQ(almost.Day(), 6);
    EXPECT_FALSE(almost.HasTime());
    // The date goes in as local time and comes out marked UTC with the same clock reading; no time
    // zone shift is applied.
    EXPECT_EQ(Date::FromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 30, 15))).ToQDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(10, 30, 15), Qt::UTC));
}

// ---------------------------------------------------------------- conversions

TEST_F(Runtime, NumberConversionsRoundHalvesToEvenAndRaiseOverflow)
{
    // The marker lies outside both the 16-bit and the 32-bit range, so it cannot be mistaken for a
    // real result. It needs a long of more than 32 bits.
    constexpr long Ovf = 1L << 40; // marks "raises 6" in the table below
    struct Case {
        Variant v;
        long cint, clng;
    };
    // The range is checked after rounding: 32767.5 becomes 32768 and is too large for CInt, while
    // -32768.5 becomes the even -32768 and still fits.
    const Case cases[] = {
        {Variant(2.5), 2, 2},
        {Variant(3.5), 4, 4},
        {Variant(-2.5), -2, -2},
        {Variant(32767.4), 32767, 32767},
        {Variant(32767.5), Ovf, 32768},
        {Variant(-32768.5), -32768, -32768},
        {Variant(40000), Ovf, 40000},
        {Variant(2147483647.6), Ovf, Ovf},
        {Variant(true), -1, -1},
        {Variant(), 0, 0},
        {Variant("1,234.5"), 1234, 1234},
        {Variant(" 12 "), 12, 12},
        {Variant(Currency::FromScaled(25000)), 2, 2},
        {Variant(Currency::FromScaled(35000)), 4, 4},
        {Variant(std::nan("")), Ovf, Ovf},
    };
    for (const auto &c : cases) {
        // CStr raises on Null, so Null could not be a row of this table and is checked after the
        // loop.
        SCOPED_TRACE(testing::Message() << CStr(c.v).toStdString());
        if (c.cint == Ovf)
            EXPECT_EQ(ErrorOf([&] { CInt(c.v); }), err::Overflow);
        else
            EXPECT_EQ(CInt(c.v), c.cint);
        if (c.clng == Ovf)
            EXPECT_EQ(ErrorOf([&] { CLng(c.v); }), err::Overflow);
        else
            EXPECT_EQ(CLng(c.v), c.clng);
    }
    EXPECT_EQ(ErrorOf([] { CInt(Variant("abc")); }), err::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { CLng(Variant("")); }), err::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { CLng(Variant::Null()); }), err::InvalidNull);
}

// Fits answers what the conversion would do, at each type's edges.
TEST(Fits, AgreesWithTheConversionsAtTheEdges)
{
    struct Case {
        double value;
        VarType type;
        bool fits;
    };
    // Infinity does not fit even Double, although 1e300 does.
    const Case cases[] = {
        {32767.4, VarType::Integer, true},
        {32767.5, VarType::Integer, false},
        {-32768.5, VarType::Integer, true},
        {2147483647.0, VarType::Long, true},
        {2147483647.6, VarType::Long, false},
        {922337203685477.0, VarType::Currency, true},
        {-922337203685477.0, VarType::Currency, true},
        {1e15, VarType::Currency, false},
        {-1e20, VarType::Currency, false},
        {1e300, VarType::Double, true},
        {std::numeric_limits<double>::infinity(), VarType::Double, false},
        {std::nan(""), VarType::Currency, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " as " << int(c.type));
        EXPECT_EQ(Fits(c.value, c.type), c.fits);
    }
}

TEST_F(Runtime, TextToNumberReadsEveryWrittenFormOrRaises)
{
    struct Case {
        const char *text;
        double value;
        long error;
    };
    // A sign may be written once, in front, behind or as parentheses, and a comma may not begin or
    // end the number. Too small a number becomes 0 without an error, but too large a one raises
    // Overflow. &HFFFF is read as a signed 16-bit value, hence -1.
    const Case cases[] = {
        {"1234.5", 1234.5, 0},
        {"1,234.50", 1234.5, 0},
        {"-$1,234.50", -1234.5, 0},
        {"$-1.00", -1, 0},
        {"($1.00)", -1, 0},
        {"(1.00)", -1, 0},
        {"1.00-", -1, 0},
        {"$1.00-", -1, 0},
        {"1.00$", 1, 0},
        {"+5", 5, 0},
        {"12.5%", 0.125, 0},
        {"-12.50 %", -0.125, 0},
        {"1.5E+3", 1500, 0},
        {"1e-3", 0.001, 0},
        {".5", 0.5, 0},
        {"5.", 5, 0},
        {"&H10", 16, 0},
        {"&HFFFF", -1, 0},
        {"1e-400", 0, 0},
        {"  7  ", 7, 0},
        {"1e400", 0, err::Overflow},
        {"-1e400", 0, err::Overflow},
        {"--1", 0, err::TypeMismatch},
        {"-(1)", 0, err::TypeMismatch},
        {"(1", 0, err::TypeMismatch},
        {"$$1", 0, err::TypeMismatch},
        {"1..2", 0, err::TypeMismatch},
        {",1", 0, err::TypeMismatch},
        {"1,", 0, err::TypeMismatch},
        {"1e", 0, err::TypeMismatch},
        {"", 0, err::TypeMismatch},
        {"   ", 0, err::TypeMismatch},
        {"NaN", 0, err::TypeMismatch},
        {"inf", 0, err::TypeMismatch},
        {"Infinity", 0, err::TypeMismatch},
        {"0x10", 0, err::TypeMismatch},
        {"12abc", 0, err::TypeMismatch},
        {"١٢", 0, err::TypeMismatch}, // non-ASCII digits are not digits here
        {"€5", 0, err::TypeMismatch},
        {"1 2", 0, err::TypeMismatch},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        long e = ErrorOf([&] { CDbl(Variant(c.text)); });
        EXPECT_EQ(e, c.error);
        // The value is compared only for rows expected to succeed, since the call would otherwise
        // throw out of the test.
        if (!c.error) {
            EXPECT_DOUBLE_EQ(CDbl(Variant(c.text)), c.value);
        }
        // IsNumeric must agree with CDbl on overflow too: 1e400 is well formed but does not count
        // as numeric.
        EXPECT_EQ(IsNumeric(Variant(c.text)), c.error == 0);
    }
}

TEST_F(Runtime, HugeTextConvertsWithoutCrashing)
{
    QString longNumber = QStringLiteral("1") + QString(100000, QLatin1Char('0'));
    EXPECT_EQ(ErrorOf([&] { CDbl(Variant(longNumber)); }), err::Overflow);
    // The one digit that is not zero lies far below the smallest double, so the result is 0 and
    // not an error.
    QString tiny = QStringLiteral("0.") + QString(100000, QLatin1Char('0')) + QStringLiteral("1");
    EXPECT_EQ(CDbl(Variant(tiny)), 0);
    // The exponent itself is too large for a 64-bit integer, so its size must be handled as well
    // as that of the number.
    EXPECT_EQ(ErrorOf([] { CDbl(Variant("1e999999999999999999999")); }), err::Overflow);
    EXPECT_EQ(ErrorOf([&] { CDbl(Variant(QString(100000, QLatin1Char('x')))); }), err::TypeMismatch);
    EXPECT_EQ(ErrorOf([&] { CDate(Variant(QString(100000, QLatin1Char('1')))); }), err::TypeMismatch);
}

TEST_F(Runtime, TextToCurrencyStaysExact)
{
    EXPECT_EQ(CCur(Variant("123456789012.3456")).Scaled(), 1234567890123456LL);
    EXPECT_EQ(CCur(Variant("0.00005")).Scaled(), 0);
    EXPECT_EQ(CCur(Variant("0.00015")).Scaled(), 2);
    // Digits past the fifth place break the tie: 0.000051 is 0.51 of a ten-thousandth and goes up
    // to 1, while 0.00005 is exactly half and goes to 0.
    EXPECT_EQ(CCur(Variant("0.000051")).Scaled(), 1);
    EXPECT_EQ(CCur(Variant("-$1,000.25")).Scaled(), -10002500);
    EXPECT_EQ(CCur(Variant(2.675)).Scaled(), 26750);
    EXPECT_EQ(ErrorOf([] { CCur(Variant("922337203685478")); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { CCur(Variant("x")); }), err::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { CCur(Variant::Null()); }), err::InvalidNull);
}

TEST_F(Runtime, BooleanTextAndValues)
{
    EXPECT_TRUE(CBool(Variant("true")));
    EXPECT_FALSE(CBool(Variant(" False ")));
    EXPECT_TRUE(CBool(Variant("-1")));
    EXPECT_FALSE(CBool(Variant("0")));
    EXPECT_FALSE(CBool(Variant()));
    // A number is tested against zero as it is; rounding 0.1 to an integer first would make it
    // False.
    EXPECT_TRUE(CBool(Variant(0.1)));
    EXPECT_EQ(ErrorOf([] { CBool(Variant("yes")); }), err::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { CBool(Variant::Null()); }), err::InvalidNull);
}

TEST_F(Runtime, CStrWritesTheShortestFormAndTheShortDate)
{
    // The sum is stored as 0.30000000000000004; the text leaves out that binary noise.
    EXPECT_EQ(CStr(Variant(0.1 + 0.2)), "0.3");
    EXPECT_EQ(CStr(Variant(1e20)), "1E+20");
    EXPECT_EQ(CStr(Variant(1e-5)), "1E-05");
    EXPECT_EQ(CStr(Variant(0.0001)), "0.0001");
    EXPECT_EQ(CStr(Variant(123456789012345.0)), "123456789012345");
    EXPECT_EQ(CStr(Variant(-2.5)), "-2.5");
    EXPECT_EQ(CStr(Variant(true)), "True");
    EXPECT_EQ(CStr(Variant()), "");
    EXPECT_EQ(CStr(Variant(Currency::FromScaled(-15000))), "-1.5");
    EXPECT_EQ(CStr(Variant(Date::FromYMD(2024, 3, 5))), "05/03/2024");
    EXPECT_EQ(CStr(Variant(Date::FromYMDHMS(2024, 3, 5, 14, 7, 9))), "05/03/2024 2:07:09 PM");
    // Serial 0.5 is noon on day zero, and for day zero the time is written without a date.
    EXPECT_EQ(CStr(Variant(Date(0.5))), "12:00:00 PM");
    EXPECT_EQ(ErrorOf([] { CStr(Variant::Null()); }), err::InvalidNull);
}

TEST_F(Runtime, DatesConvertFromNumbersAndTextOnly)
{
    EXPECT_EQ(CDate(Variant(45356.5)).Serial(), 45356.5);
    EXPECT_EQ(CDate(Variant("5/3/2024")), Date::FromYMD(2024, 3, 5));
    // Text naming a day that does not exist is refused, unlike Date::FromYMD, which rolls 29
    // February 2023 over to 1 March.
    EXPECT_EQ(ErrorOf([] { CDate(Variant("31/2/2024")); }), err::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { CDate(Variant("abc")); }), err::TypeMismatch);
    // Three million days from day zero lands after the year 9999.
    EXPECT_EQ(ErrorOf([] { CDate(Variant(3e6)); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { CDate(Variant::Null()); }), err::InvalidNull);
    EXPECT_TRUE(IsDate(Variant("2024-03-05")));
    EXPECT_FALSE(IsDate(Variant("5")));
    // IsDate refuses a plain number even though CDate converts one.
    EXPECT_FALSE(IsDate(Variant(45356)));
    EXPECT_FALSE(IsNumeric(Variant(Date::FromYMD(2024, 3, 5))));
    EXPECT_TRUE(IsNumeric(Variant()));
    EXPECT_FALSE(IsNumeric(Variant::Null()));
}

TEST(Val, ReadsTheLeadingNumberOnly)
{
    struct Case {
        const char *text;
        double value;
    };
    // Reading stops at the first character that cannot continue the number, so 1,250 gives 1 where
    // CDbl would accept the comma. Blanks are skipped, making 1 2 3 into 123, and an exponent
    // without digits is dropped, so 2e gives 2.
    const Case cases[] = {
        {"1,250", 1},   {"12abc", 12}, {"", 0},         {"abc", 0},      {"&H10", 16},
        {"&HFFFF", -1}, {"&O17", 15},  {" 1 2 3", 123}, {"-3.5x", -3.5}, {"1.5.6", 1.5},
        {"2e3", 2000},  {"2e", 2},     {"--1", 0},      {".5", 0.5},     {"$5", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Val(QString::fromUtf8(c.text)), c.value);
    }
    EXPECT_EQ(ErrorOf([] { Val(QStringLiteral("1e400")); }), err::Overflow);
}

TEST(Div, RaisesDivisionByZeroAndOverflowInsteadOfInfinity)
{
    EXPECT_EQ(Div(-6, 4), -1.5);
    EXPECT_EQ(ErrorOf([] { Div(5, 0); }), err::DivisionByZero);
    // Zero over zero would be NaN in floating point; it must raise the same error as any other
    // zero divisor.
    EXPECT_EQ(ErrorOf([] { Div(0, 0); }), err::DivisionByZero);
    EXPECT_EQ(ErrorOf([] { Div(1e308, 1e-10); }), err::Overflow);
}

TEST(VariantValue, RoundTripsThroughQVariant)
{
    const Variant values[] = {
        Variant(),
        Variant::Null(),
        Variant(true),
        Variant(std::int16_t(-7)),
        Variant(123456),
        Variant(2.5),
        Variant(Currency::FromScaled(-12345)),
        Variant(Date::FromYMDHMS(2024, 3, 5, 10, 30, 0)),
        Variant("text"),
        Variant(""),
    };
    for (const auto &v : values) {
        SCOPED_TRACE(static_cast<int>(v.Type()));
        EXPECT_EQ(Variant::FromQVariant(v.ToQVariant()), v);
    }
    // Both kinds of nothing are null as a QVariant, so validity tells them apart: an empty Variant
    // becomes an invalid QVariant, Null a valid one.
    EXPECT_TRUE(Variant().ToQVariant().isNull() && !Variant().ToQVariant().isValid());
    EXPECT_TRUE(Variant::Null().ToQVariant().isNull() && Variant::Null().ToQVariant().isValid());
    // A null QString is still text and must not turn into Null.
    EXPECT_EQ(Variant::FromQVariant(QVariant(QString())).Type(), VarType::String);
    EXPECT_EQ(Variant::FromQVariant(QVariant(qlonglong(5))).Type(), VarType::Long);
    // 2^40 does not fit Long and comes in as a number readable as a double, whereas constructing a
    // Variant straight from 5000000000 raises Overflow, as the last check shows.
    EXPECT_EQ(Variant::FromQVariant(QVariant(qlonglong(1) << 40)).AsDouble(), 1099511627776.0);
    EXPECT_EQ(Variant::FromQVariant(QVariant(QDate(2024, 3, 5))), Variant(Date::FromYMD(2024, 3, 5)));
    EXPECT_EQ(ErrorOf([] { Variant(5000000000LL); }), err::Overflow);
}
