/*
 * Does the arithmetic and the conversions for three kinds of value: money held as whole
 * ten-thousandths, dates held as a day serial with the time as its fraction, and a tagged variant
 * over both and the plain types. The conversion functions mostly funnel through NumberOf, while
 * money and text take exact decimal paths of their own. Where a double becomes money or is rounded
 * to places, it is first reduced to 15 significant decimal digits, so ties are decided on the
 * decimal figure and not on binary residue. Values that do not fit raise a runtime error instead
 * of wrapping. Text in and out, and two-digit years, depend on the current RegionalSettings, which
 * must be in place before these are called.
 */
#include "runtime/Value.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Internal.h"
#include "runtime/Regional.h"
#include <QTime>
#include <QTimeZone>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zv {

using detail::Dec15;

namespace {

// The cut is at the whole unit: the scaled form itself reaches 922337203685477.5807, so a whole
// amount up to this bound can be multiplied by 10000 without overflow, with either sign.
constexpr std::int64_t CurrencyMaxUnits = 922337203685477; // whole units that fit the scaled form
constexpr long long JulianOfDayZero = 2415019; // 30 December 1899

// The caller keeps n at 18 or less, since 10^19 no longer fits in 64 signed bits; zero or a
// negative n gives 1. Round checks its shift before calling.
std::int64_t Pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Integer division of a non-negative magnitude with the tie decided by the rule.
template <typename Int>
Int DivideRounded(Int magnitude, Int divisor, bool negative, Rounding rule)
{
    Int q = magnitude / divisor;
    Int r = magnitude % divisor;
    // Doubling the remainder compares it with one half without a fraction. Int must have room for
    // almost twice the divisor, which holds for the divisors used here: 10^18 in 64 bits, 10^36 in
    // 128.
    Int twice = r * 2;
    bool up = false;
    if (twice > divisor)
        up = true;
    else if (twice == divisor) {
        // The sign matters only for HalfUp, which moves ties towards positive infinity. For 25 /
        // 10 the quotient is 2 with a tie: HalfEven stays at 2, the other two give 3. For -25 / 10
        // HalfUp leaves the magnitude at 2 and HalfAwayFromZero gives 3.
        switch (rule) {
        case Rounding::HalfEven: up = (q % 2) != 0; break;
        case Rounding::HalfAwayFromZero: up = true; break;
        case Rounding::HalfUp: up = !negative; break;
        }
    }
    return up ? q + 1 : q;
}

// Gives q / 10^places as a double, with q a magnitude and the sign passed apart. Negative places
// are allowed and take the text path: q = 12 with places = -2 becomes the digits "12" with
// exponent 2, which is 1200.
double ScaledToDouble(bool negative, std::int64_t q, int places)
{
    // Below 2^53 the whole number and 10^places (to 10^22) are exact doubles, so one division is the
    // correctly rounded decimal, as reading its digits gives.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (q >= 0 && q <= (std::int64_t(1) << 53) && places >= 0 && places <= 22) {
        const double v = double(q) / kPow10[places];
        return negative ? -v : v;
    }
    // to_chars writes no terminator, so the string is built from the range up to res.ptr.
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, q);
    double out = 0;
    detail::DecimalToDouble(std::string(buf, res.ptr), -places, negative, out);
    return out;
}

// The three raisers are marked noreturn because callers use them as the last statement of a switch
// case with no break, and at the end of functions that must return a value.
[[noreturn]] void Overflow()
{
    Raise(err::Overflow);
}
[[noreturn]] void Mismatch()
{
    Raise(err::TypeMismatch);
}
[[noreturn]] void NullUse()
{
    Raise(err::InvalidNull);
}

double TextToDouble(const QString &text)
{
    double d = 0;
    switch (detail::ParseDouble(text, d)) {
    case detail::ParseResult::Ok: return d;
    case detail::ParseResult::Overflow: Overflow();
    case detail::ParseResult::NotANumber: break;
    }
    Mismatch();
}

// The numeric value of anything that has one; text is read with the regional settings.
double NumberOf(const Variant &v)
{
    // True counts as -1, and a date counts as its serial. Null has no number and raises its own
    // error, distinct from the type mismatch of text that cannot be read.
    switch (v.Type()) {
    case VarType::Empty: return 0;
    case VarType::Null: NullUse();
    case VarType::Boolean: return v.AsBool() ? -1 : 0;
    case VarType::Integer:
    case VarType::Long: return static_cast<double>(v.AsLong());
    case VarType::Double: return v.AsDouble();
    case VarType::Currency: return v.AsCurrency().ToDouble();
    case VarType::Date: return v.AsDate().Serial();
    case VarType::String: return TextToDouble(v.AsString());
    }
    Mismatch();
}

std::int64_t RoundToWhole(const Variant &v, std::int64_t lo, std::int64_t hi)
{
    // Money is rounded in whole numbers and does not pass through a double, so a tie in its four
    // decimals is exact: 2.5 is 25000 scaled and gives 2, 3.5 gives 4.
    if (v.Type() == VarType::Currency) {
        std::int64_t s = v.AsCurrency().Scaled();
        bool neg = s < 0;
        // Negating after the cast to unsigned is defined for the lowest 64-bit value too, whose
        // magnitude has no signed form.
        std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(s) : static_cast<std::uint64_t>(s);
        auto whole = static_cast<std::int64_t>(DivideRounded<std::uint64_t>(mag, 10000, neg, Rounding::HalfEven));
        whole = neg ? -whole : whole;
        // The range is tested after rounding, so 32767.4 still passes as a 16-bit value, while
        // 32767.5 rounds to 32768 and overflows.
        if (whole < lo || whole > hi)
            Overflow();
        return whole;
    }
    double d = NumberOf(v);
    if (!std::isfinite(d))
        Overflow();
    // The original rounds the binary value here, halves to even (the default rounding mode).
    double r = std::nearbyint(d);
    // This test must come before the cast, because casting a double outside the target's range is
    // undefined. The 16-bit and 32-bit limits passed in are exact as doubles. Halves go to even
    // first, so -32768.5 becomes -32768 and is accepted.
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi))
        Overflow();
    return static_cast<std::int64_t>(r);
}

// Writes at most 15 significant digits, which hides binary residue: 0.1 + 0.2 comes out as 0.3.
// The general format turns to an exponent from 10^15 upwards, so 1e15 is written "1E+15".
QString ShortestNumber(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
    int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // "1e+20" -> "1E+20", "1e-05" stays two-digit as the original writes it
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        QChar sign = exp.at(0);
        QString digits = exp.mid(1);
        // The exponent keeps its sign and at least two digits: "1e+100" becomes "1E+100" and
        // "1e-05" becomes "1E-05".
        while (digits.size() > 2 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        if (digits.size() < 2)
            digits.prepend(QLatin1Char('0'));
        s = mant + QLatin1Char('E') + sign + digits;
    }
    // The decimal symbol is put in last, since the steps above work on the plain form with a
    // point.
    const QString &dec = RegionalSettings::Current().decimal;
    if (dec != QLatin1String("."))
        s.replace(QLatin1Char('.'), dec);
    return s;
}

} // namespace

// ---------------------------------------------------------------- decimal helpers

namespace detail {

// Prints the value with one digit before the point and 14 after, then reads the digits back as one
// whole number. 1250 prints as 1.25000000000000e+03, giving mantissa 125000000000000 and exponent
// 3 - 14 = -11. This is the slower way that ToDec15 falls back on.
Dec15 ToDec15ByText(double value)
{
    Dec15 d;
    if (value == 0)
        return d;
    char buf[64];
    // No terminator is written by to_chars; the zero stored after it is what stops the loop and
    // atoi below.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    *res.ptr = '\0';
    const char *p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    std::int64_t m = 0;
    // The point is skipped and not counted, as the fixed 14 decimals are taken off the exponent at
    // the end.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            m = m * 10 + (*p - '0');
    int exp = 0;
    if (*p == 'e')
        exp = std::atoi(p + 1);
    d.mantissa = m;
    d.exponent = exp - 14;
    return d;
}

namespace {

// 10^k as a 128-bit whole number, k from 0 to 38: looked up, as every figure a text is made of asks for one.
constexpr auto kPow10 = [] {
    // 10^38 is the highest power of ten an unsigned 128-bit number holds, which sets the table's
    // size at 39.
    std::array<unsigned __int128, 39> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < t.size(); ++i)
        t[i] = t[i - 1] * 10;
    return t;
}();

unsigned __int128 Pow10(int k)
{
    // The index is not checked, so k must already lie within the table; ToDec15 holds it to 0 to
    // 22.
    return kPow10[static_cast<std::size_t>(k)];
}

// A 15-digit mantissa lies from the first bound up to, but not including, the second.
const std::uint64_t kDec15Low = 100000000000000ULL; // 10^14
const std::uint64_t kDec15High = 1000000000000000ULL; // 10^15

} // namespace

// The exact binary value m x 2^e2 times 10^(14 - E), rounded halves to even as the text conversion does,
// in whole-number arithmetic. Most figures lie between 10^-8 and 10^15; the rest go through the text.
Dec15 ToDec15(double value)
{
    Dec15 d;
    if (value == 0)
        return d;
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff)
        return ToDec15ByText(value); // subnormal, or not finite
    // The stored fraction lacks the leading 1 bit of a normal number, which is put back here.
    // Subnormal numbers have no such bit, which is why they were sent to the text path above.
    const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    // 1075 is the exponent bias 1023 plus the 52 fraction bits. In the estimate below, the right
    // shift rounds downwards for negative values, so 0.5 gets the decimal exponent -1 and not 0.
    const int e2 = biased - 1075; // value = m x 2^e2
    // floor(log10(2^(e2 + 52))): the decimal exponent, or one below it.
    int e10 = int((std::int64_t(e2 + 52) * 78913) >> 18);
    // The second round is for an estimate one too low. 12 starts with exponent 0 and gives q =
    // 1200000000000000, which has 16 digits; with exponent 1 it gives 120000000000000, so the
    // result is that mantissa with exponent -13.
    for (int attempt = 0; attempt < 2; ++attempt, ++e10) {
        const int k = 14 - e10;
        // With k at most 22 the product of the 53-bit m and 10^k stays below 2^127. The tests on
        // e2 keep the shift between 1 and 119, since the half below is built by shifting one bit
        // less.
        if (k < 0 || k > 22 || e2 >= 0 || -e2 >= 120)
            return ToDec15ByText(value);
        const unsigned __int128 p = static_cast<unsigned __int128>(m) * Pow10(k);
        const int shift = -e2;
        unsigned __int128 q = p >> shift;
        // Tested before rounding, because a quotient already this large needs a smaller power of
        // ten, while one that only reaches 10^15 by rounding is handled further down.
        if (q >= kDec15High)
            continue; // the exponent is one higher
        const unsigned __int128 r = p - (q << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (r > half || (r == half && (q & 1) != 0))
            ++q;
        if (q < kDec15Low)
            return ToDec15ByText(value); // cannot happen: the estimate is never above the exponent
        d.negative = (bits >> 63) != 0;
        // For the double just below 1 the quotient is 999999999999999 with a remainder above one
        // half. It rounds to 10^15, so the mantissa is reset to 10^14 and the exponent raised by
        // one, which reads as exactly 1.
        if (q == kDec15High) { // 9.99...95 rounded up to the next power of ten
            d.mantissa = std::int64_t(kDec15Low);
            d.exponent = e10 + 1 - 14;
        } else {
            d.mantissa = std::int64_t(q);
            d.exponent = e10 - 14;
        }
        return d;
    }
    return ToDec15ByText(value);
}

// Reads digits x 10^exponent. It returns false when the result is too large for a double, and the
// caller decides which error that is; a value too small becomes zero with the sign kept. An empty
// digit string, or one of zeros alone, is zero.
bool DecimalToDouble(const std::string &digits, long long exponent, bool negative, double &out)
{
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        out = negative ? -0.0 : 0.0;
        return true;
    }
    // The decimal exponent of the first non-zero digit: "00125" with exponent -2 has three digits
    // that count, so -2 + 3 - 1 = 0, as in 1.25.
    long long magnitude = exponent + static_cast<long long>(digits.size() - first) - 1;
    // The largest double is about 1.8 x 10^308 and the smallest about 4.9 x 10^-324, so beyond
    // these two bounds the answer is known without parsing.
    if (magnitude > 309)
        return false;
    if (magnitude < -330) {
        out = negative ? -0.0 : 0.0;
        return true;
    }
    std::string text = digits.substr(first);
    text += 'e';
    text += std::to_string(exponent);
    double d = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), d);
    // from_chars reports the same error for a value too large and one too small; the magnitude
    // tells them apart.
    if (res.ec == std::errc::result_out_of_range) {
        if (magnitude >= 0)
            return false;
        d = 0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    out = negative ? -d : d;
    return true;
}

// Turns decimal digits into ten-thousandths without passing through a double, with ties to even.
// Returns false, leaving scaled untouched, when the amount does not fit.
bool DecimalToCurrency(const ParsedNumber &n, std::int64_t &scaled)
{
    if (n.digits.empty()) {
        scaled = 0;
        return true;
    }
    long long shift = n.exponent + 4; // digits x 10^shift is the scaled value
    long long len = static_cast<long long>(n.digits.size());
    // More than 19 digits cannot fit in 64 signed bits. The test also keeps both loops short and
    // the 128-bit sum from overflowing. Leading zeros would count towards the length.
    if (len + shift > 19)
        return false;
    unsigned __int128 mag = 0;
    if (shift >= 0) {
        for (char c : n.digits)
            mag = mag * 10 + static_cast<unsigned>(c - '0');
        for (long long i = 0; i < shift; ++i)
            mag *= 10;
    } else {
        long long keep = len + shift; // digits before the 4th decimal
        unsigned __int128 q = 0;
        for (long long i = 0; i < keep; ++i)
            q = q * 10 + static_cast<unsigned>(n.digits[static_cast<size_t>(i)] - '0');
        // compare the dropped part with one half
        int cmp = 0;
        // When keep is 0 no digit is kept, but the first dropped one still decides. 0.00005 is
        // digit "5" with keep 0: an exact tie on q = 0, which is even, so 0. 0.00015 keeps "1"
        // with a tie, and the odd 1 goes up to 0.0002.
        if (keep >= 0) {
            char lead = n.digits[static_cast<size_t>(keep)];
            if (lead > '5')
                cmp = 1;
            else if (lead < '5')
                cmp = -1;
            else
                cmp = n.digits.find_first_not_of('0', static_cast<size_t>(keep) + 1) != std::string::npos ? 1 : 0;
        } else {
            cmp = -1; // below 0.00005 entirely
        }
        bool up = cmp > 0 || (cmp == 0 && (q % 2) != 0);
        mag = up ? q + 1 : q;
    }
    const unsigned __int128 limit = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    // The negative side reaches one further than the positive, so the lowest 64-bit value is
    // accepted. It needs the case of its own below, since its magnitude cannot be cast to signed
    // and then negated.
    if (mag > limit + (n.negative ? 1 : 0))
        return false;
    if (n.negative)
        scaled = mag == limit + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(mag);
    else
        scaled = static_cast<std::int64_t>(mag);
    return true;
}

// The time is added away from zero on days before day zero, so the whole part stays the day: 6:00
// on 29 December 1899 is -1.25, not -0.75.
double SerialOf(const QDate &date, int secondsOfDay)
{
    double day = static_cast<double>(date.toJulianDay() - JulianOfDayZero);
    double frac = secondsOfDay / 86400.0;
    return day < 0 ? day - frac : day + frac;
}

void SplitSerial(double serial, long &day, int &seconds)
{
    // Truncation and the absolute value undo what SerialOf does: -1.25 gives day -1 and 21600
    // seconds. Between -1 and 0 the day is 0, so -0.25 and 0.25 give the same date and time.
    double whole = std::trunc(serial);
    double frac = std::fabs(serial - whole);
    // Rounded to the nearest second, because most clock times have no exact binary fraction and
    // truncation could lose a second.
    long long secs = std::llround(frac * 86400.0);
    long d = static_cast<long>(whole);
    if (secs >= 86400) {
        secs -= 86400;
        d += serial < 0 ? -1 : 1;
    }
    day = d;
    seconds = static_cast<int>(secs);
}

// Expects a year from 0 to 99 and places it in the hundred years that begin at the start year.
// With a start of 1950, 50 gives 1950, while 49 first gives 1949, which is below the start, and so
// becomes 2049.
int WidenYear(int year)
{
    int start = RegionalSettings::Current().twoDigitYearStart;
    int century = start - start % 100;
    int y = century + year;
    if (y < start)
        y += 100;
    return y;
}

} // namespace detail

// ---------------------------------------------------------------- Currency

Currency Currency::FromDouble(double value)
{
    // The limit is tested on the double first; amounts just under it can still fail after the
    // reduction to 15 digits. 922337203685477.5 becomes 922337203685478, which DecimalToCurrency
    // refuses.
    if (!std::isfinite(value) || std::fabs(value) >= 922337203685477.5808)
        Overflow();
    // Rounding starts from 15 decimal digits, so a half typed as decimal is a true tie: 1.00005
    // gives 1, and 1.00015 gives 1.0002.
    Dec15 d = detail::ToDec15(value);
    detail::ParsedNumber n;
    n.negative = d.negative;
    n.digits = d.mantissa ? std::to_string(d.mantissa) : std::string();
    n.exponent = d.exponent;
    std::int64_t scaled = 0;
    if (!detail::DecimalToCurrency(n, scaled))
        Overflow();
    return FromScaled(scaled);
}

Currency Currency::FromLong(std::int64_t units)
{
    // Tested before the multiplication, which would otherwise overflow.
    if (units > CurrencyMaxUnits || units < -CurrencyMaxUnits)
        Overflow();
    return FromScaled(units * 10000);
}

double Currency::ToDouble() const
{
    bool neg = scaled_ < 0;
    std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(scaled_) : static_cast<std::uint64_t>(scaled_);
    // Up to 2^53 the ten-thousandths and 10^4 are exact doubles, so one division is the nearest double to
    // the decimal, as reading its digits gives.
    if (mag <= (std::uint64_t(1) << 53)) {
        const double v = double(mag) / 10000.0;
        return neg ? -v : v;
    }
    double out = 0;
    detail::DecimalToDouble(std::to_string(mag), -4, neg, out);
    return out;
}

// The decimal mark is a point whatever the regional settings; CStr replaces it afterwards. -12500
// scaled splits into 1 and 2500, and is written "-1.25".
QString Currency::ToString() const
{
    bool neg = scaled_ < 0;
    std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(scaled_) : static_cast<std::uint64_t>(scaled_);
    QString s = QString::number(mag / 10000);
    std::uint64_t frac = mag % 10000;
    if (frac) {
        // Padded to four digits so that zeros after the point are kept: a fraction of 5 is "0005".
        // Only zeros at the end are cut.
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return neg ? QLatin1Char('-') + s : s;
}

Currency Currency::operator+(Currency o) const
{
    std::int64_t r = 0;
    // The builtin reports the overflow, where a plain signed addition that overflows would be
    // undefined.
    if (__builtin_add_overflow(scaled_, o.scaled_, &r))
        Overflow();
    return FromScaled(r);
}

Currency Currency::operator-(Currency o) const
{
    std::int64_t r = 0;
    if (__builtin_sub_overflow(scaled_, o.scaled_, &r))
        Overflow();
    return FromScaled(r);
}

Currency Currency::operator-() const
{
    // The lowest value has no positive counterpart in 64 bits.
    if (scaled_ == std::numeric_limits<std::int64_t>::min())
        Overflow();
    return FromScaled(-scaled_);
}

namespace {
// Brings a wide product back to ten-thousandths, with ties to even. The divisor must be positive,
// as only the product's sign is looked at.
Currency FromWide(__int128 product, __int128 divisor)
{
    bool neg = product < 0;
    unsigned __int128 mag = neg ? static_cast<unsigned __int128>(-product) : static_cast<unsigned __int128>(product);
    unsigned __int128 q =
        DivideRounded<unsigned __int128>(mag, static_cast<unsigned __int128>(divisor), neg, Rounding::HalfEven);
    // One limit serves both signs, so the cast and the negation below cannot overflow; a product
    // equal to the lowest 64-bit value is therefore an overflow.
    const unsigned __int128 limit = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    if (q > limit)
        Overflow();
    auto s = static_cast<std::int64_t>(q);
    return Currency::FromScaled(neg ? -s : s);
}
} // namespace

Currency Currency::operator*(Currency o) const
{
    // Both factors carry 10^4, so the product carries 10^8 and one division by 10^4 restores the
    // scale. 0.0003 x 0.5 is 3 x 5000 = 15000, a tie at 1.5 that goes to the even 2, or 0.0002.
    return FromWide(static_cast<__int128>(scaled_) * o.scaled_, 10000);
}

Currency Currency::operator*(double o) const
{
    if (!std::isfinite(o))
        Overflow();
    if (o == 0 || scaled_ == 0)
        return Currency();
    // The factor is taken as 15 decimal digits, so the product is exact until the single rounding.
    // 10 x 0.075 is 100000 x 750000000000000 with exponent -16; divided by 10^16 that is 7500, or
    // 0.75.
    Dec15 d = detail::ToDec15(o);
    __int128 product = static_cast<__int128>(scaled_) * d.mantissa; // < 9.3e33
    if (d.negative)
        product = -product;
    if (d.exponent >= 0) {
        for (int i = 0; i < d.exponent; ++i) {
            product *= 10;
            // Checked after each step, so the next multiplication by ten stays inside 128 bits.
            // 2^100 is far beyond what a Currency holds, so nothing that would fit is refused
            // here.
            if (product > static_cast<__int128>(1) << 100 || product < -(static_cast<__int128>(1) << 100))
                Overflow();
        }
        return FromWide(product, 1);
    }
    int drop = -d.exponent;
    // The product is below 9.3 x 10^33, so dividing it by 10^37 or more rounds to zero. The bound
    // also keeps the divisor within 128 bits.
    if (drop > 36)
        return Currency();
    __int128 divisor = 1;
    for (int i = 0; i < drop; ++i)
        divisor *= 10;
    return FromWide(product, divisor);
}

// ---------------------------------------------------------------- Date

Date Date::FromYMD(int year, int month, int day)
{
    return FromYMDHMS(year, month, day, 0, 0, 0);
}

Date Date::FromYMDHMS(int year, int month, int day, int hour, int minute, int second)
{
    // Widened before the month is carried, so the two-digit rule applies to the year as given and
    // not to one reached by overflow of the months.
    if (year >= 0 && year <= 99)
        year = detail::WidenYear(year);
    // Months are counted from year 0, so one outside 1 to 12 moves the year. Month 0 of 2024 is
    // count 24287, which gives year 2023 and month 12. The negative branch divides downwards, as
    // plain division would cut towards zero.
    long long months = static_cast<long long>(year) * 12 + (month - 1);
    long long y = months >= 0 ? months / 12 : -((-months + 11) / 12);
    int m = static_cast<int>(months - y * 12) + 1;
    if (y < 100 || y > 9999)
        Raise(err::InvalidCall);
    QDate first(static_cast<int>(y), m, 1);
    long long secs = static_cast<long long>(hour) * 3600 + static_cast<long long>(minute) * 60 + second;
    // Also a downward division: -1 second gives -1 day and leaves 86399 seconds, that is 23:59:59
    // on the day before.
    long long extraDays = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    secs -= extraDays * 86400;
    // The day is an offset from the first of the month, so day 0 is the last day of the month
    // before: 2024, 3, 0 is 29 February 2024.
    long long jd = first.toJulianDay() + (day - 1) + extraDays;
    QDate date = QDate::fromJulianDay(jd);
    // The year is tested a second time because days and seconds can carry the date past either end
    // after the first test.
    if (!date.isValid() || date.year() < 100 || date.year() > 9999)
        Raise(err::InvalidCall);
    return Date(detail::SerialOf(date, static_cast<int>(secs)));
}

Date Date::FromQDate(const QDate &d)
{
    if (!d.isValid())
        Raise(err::TypeMismatch);
    return Date(detail::SerialOf(d, 0));
}

Date Date::FromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        Raise(err::TypeMismatch);
    // The clock reading is taken as it stands, with no change of time zone, and milliseconds are
    // dropped.
    QTime t = dt.time();
    return Date(detail::SerialOf(dt.date(), t.hour() * 3600 + t.minute() * 60 + t.second()));
}

// Takes the day from SplitSerial instead of truncating the serial, so it agrees with the hour,
// minute and second, which come from the same rounding.
long Date::DayNumber() const
{
    long day = 0;
    int secs = 0;
    detail::SplitSerial(serial_, day, secs);
    return day;
}

QDate Date::ToQDate() const
{
    return QDate::fromJulianDay(DayNumber() + JulianOfDayZero);
}

QDateTime Date::ToQDateTime() const
{
    long day = 0;
    int secs = 0;
    detail::SplitSerial(serial_, day, secs);
    // Built in UTC, which has no daylight saving gaps, so the time set here is also the time read
    // back.
    return QDateTime(QDate::fromJulianDay(day + JulianOfDayZero), QTime(0, 0).addSecs(secs), Qt::UTC);
}

int Date::Year() const
{
    return ToQDate().year();
}
int Date::Month() const
{
    return ToQDate().month();
}
int Date::Day() const
{
    return ToQDate().day();
}

namespace {
// Hour, Minute, Second and HasTime share this one rounded count, so they cannot disagree about the
// same serial.
int SecondsOf(double serial)
{
    long day = 0;
    int secs = 0;
    detail::SplitSerial(serial, day, secs);
    return secs;
}
} // namespace

int Date::Hour() const
{
    return SecondsOf(serial_) / 3600;
}
int Date::Minute() const
{
    return SecondsOf(serial_) / 60 % 60;
}
int Date::Second() const
{
    return SecondsOf(serial_) % 60;
}
int Date::Weekday() const
{
    // Qt numbers Monday 1 to Sunday 7; here Sunday is 1 and Saturday 7. Sunday gives 7 % 7 + 1 =
    // 1, Saturday 6 % 7 + 1 = 7.
    return ToQDate().dayOfWeek() % 7 + 1;
}
bool Date::HasTime() const
{
    // A fraction that rounds to zero seconds counts as no time.
    return SecondsOf(serial_) != 0;
}

// ---------------------------------------------------------------- Variant

Variant::Variant(bool v) : type_(VarType::Boolean), b_(v) {}
Variant::Variant(std::int16_t v) : type_(VarType::Integer), i_(v) {}
Variant::Variant(int v) : type_(VarType::Long), i_(v) {}
Variant::Variant(long v) : Variant(static_cast<long long>(v)) {}
// A Long is 32 bits wide whatever the C++ type it comes from; a larger number raises Overflow and
// is not turned into a Double. The constructor from long passes through here for the same check.
Variant::Variant(long long v) : type_(VarType::Long), i_(v)
{
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        Overflow();
}
Variant::Variant(double v) : type_(VarType::Double), d_(v) {}
// Money shares the integer field, as ten-thousandths, and a date shares the double field, as its
// serial. The type tag alone tells how to read them.
Variant::Variant(Currency v) : type_(VarType::Currency), i_(v.Scaled()) {}
Variant::Variant(Date v) : type_(VarType::Date), d_(v.Serial()) {}
Variant::Variant(const QString &v) : type_(VarType::String), s_(v) {}
Variant::Variant(const char *v) : type_(VarType::String), s_(QString::fromUtf8(v)) {}

Variant Variant::Null()
{
    Variant v;
    v.type_ = VarType::Null;
    return v;
}

bool Variant::IsNumeric() const
{
    // The qualifier is needed: without it the name would find this member, which takes no
    // argument, instead of the free function.
    return zv::IsNumeric(*this);
}
bool Variant::IsDate() const
{
    return zv::IsDate(*this);
}

QVariant Variant::ToQVariant() const
{
    switch (type_) {
    case VarType::Empty: return QVariant();
    // Null travels as a valid QVariant holding a null pointer, and Empty as an invalid one, which
    // is how FromQVariant tells the two apart on the way back.
    case VarType::Null: return QVariant::fromValue(nullptr);
    case VarType::Boolean: return QVariant(b_);
    case VarType::Integer: return QVariant::fromValue(static_cast<short>(i_));
    case VarType::Long: return QVariant(static_cast<int>(i_));
    case VarType::Double: return QVariant(d_);
    case VarType::Currency: return QVariant::fromValue(AsCurrency());
    case VarType::Date: return QVariant(AsDate().ToQDateTime());
    case VarType::String: return QVariant(s_);
    }
    return QVariant();
}

Variant Variant::FromQVariant(const QVariant &v)
{
    // Must come before the null test, as an invalid QVariant is also null and Empty would
    // otherwise come back as Null.
    if (!v.isValid())
        return Variant();
    if (v.isNull())
        return Null();
    const int id = v.metaType().id();
    // Compared by meta type ahead of the switch, because the ids of these registered types are not
    // compile-time constants and cannot be case labels.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return Variant(v.value<Currency>());
    if (v.metaType() == QMetaType::fromType<Date>())
        return Variant(v.value<Date>());
    switch (id) {
    case QMetaType::Bool: return Variant(v.toBool());
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        int i = v.toInt();
        // An unsigned 16-bit value above 32767 does not fit an Integer, so it becomes a Long:
        // 40000 stays 40000.
        if (id == QMetaType::UShort && i > 32767)
            return Variant(i);
        return Variant(static_cast<std::int16_t>(i));
    }
    case QMetaType::Int: return Variant(v.toInt());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        bool ok = false;
        long long ll = v.toLongLong(&ok);
        // Whole numbers outside 32 bits become a Double here, since the Variant constructor would
        // raise Overflow: 3000000000 arrives as 3e9.
        if (ok && id != QMetaType::ULongLong && id != QMetaType::ULong &&
            ll >= std::numeric_limits<std::int32_t>::min() && ll <= std::numeric_limits<std::int32_t>::max())
            return Variant(ll);
        // The unsigned types are read again as unsigned, because values above the signed 64-bit
        // maximum have no correct signed form.
        if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
            unsigned long long ull = v.toULongLong();
            if (ull <= static_cast<unsigned long long>(std::numeric_limits<std::int32_t>::max()))
                return Variant(static_cast<long long>(ull));
            return Variant(static_cast<double>(ull));
        }
        return Variant(static_cast<double>(ll));
    }
    case QMetaType::Float:
    case QMetaType::Double: return Variant(v.toDouble());
    case QMetaType::QString: return Variant(v.toString());
    case QMetaType::QByteArray: return Variant(QString::fromUtf8(v.toByteArray()));
    case QMetaType::QChar: return Variant(QString(v.toChar()));
    case QMetaType::QDate: {
        QDate d = v.toDate();
        // An invalid date inside a valid QVariant becomes Null, where FromQDate would raise a type
        // mismatch.
        return d.isValid() ? Variant(Date::FromQDate(d)) : Null();
    }
    case QMetaType::QDateTime: {
        QDateTime dt = v.toDateTime();
        return dt.isValid() ? Variant(Date::FromQDateTime(dt)) : Null();
    }
    case QMetaType::QTime: {
        QTime t = v.toTime();
        if (!t.isValid())
            return Null();
        // The first division is in whole numbers and drops the milliseconds, the second gives the
        // fraction of day zero: 6:00 is 21600 / 86400 = 0.25.
        return Variant(Date(t.msecsSinceStartOfDay() / 1000 / 86400.0));
    }
    default: break;
    }
    // Other types are accepted by their text form where Qt can give one.
    if (v.canConvert<QString>())
        return Variant(v.toString());
    Mismatch();
}

// Strict equality with no conversion: an Integer 1 and a Long 1 differ. Two Nulls are equal here.
bool Variant::operator==(const Variant &o) const
{
    if (type_ != o.type_)
        return false;
    switch (type_) {
    case VarType::Empty:
    case VarType::Null: return true;
    case VarType::Boolean: return b_ == o.b_;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Currency: return i_ == o.i_;
    case VarType::Double:
    case VarType::Date: return d_ == o.d_;
    case VarType::String: return s_ == o.s_;
    }
    return false;
}

// ---------------------------------------------------------------- conversions

bool CBool(const Variant &v)
{
    switch (v.Type()) {
    case VarType::Empty: return false;
    case VarType::Null: NullUse();
    case VarType::Boolean: return v.AsBool();
    case VarType::String: {
        // The two words are matched in English whatever the locale and letter case; other text
        // must read as a number, so "abc" is a type mismatch and not False.
        QString t = v.AsString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        return TextToDouble(t) != 0;
    }
    case VarType::Currency: return v.AsCurrency().Scaled() != 0;
    default: return NumberOf(v) != 0;
    }
}

std::int16_t CInt(const Variant &v)
{
    return static_cast<std::int16_t>(RoundToWhole(v, -32768, 32767));
}

std::int32_t CLng(const Variant &v)
{
    return static_cast<std::int32_t>(
        RoundToWhole(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

double CDbl(const Variant &v)
{
    return NumberOf(v);
}

Currency CCur(const Variant &v)
{
    switch (v.Type()) {
    case VarType::Currency: return v.AsCurrency();
    case VarType::String: {
        detail::ParsedNumber n;
        switch (detail::ParseNumber(v.AsString(), n)) {
        case detail::ParseResult::NotANumber: Mismatch();
        case detail::ParseResult::Overflow: Overflow();
        case detail::ParseResult::Ok: break;
        }
        // The digits of the text go straight to the scaled form, so an amount keeps figures beyond
        // the 15 that the path through a double would leave.
        std::int64_t scaled = 0;
        if (!detail::DecimalToCurrency(n, scaled))
            Overflow();
        return Currency::FromScaled(scaled);
    }
    case VarType::Boolean:
    case VarType::Integer:
    // These types hold whole numbers that a double represents exactly, so the cast back loses
    // nothing.
    case VarType::Long: return Currency::FromLong(static_cast<std::int64_t>(NumberOf(v)));
    default: return Currency::FromDouble(NumberOf(v));
    }
}

Date CDate(const Variant &v)
{
    switch (v.Type()) {
    case VarType::Null: NullUse();
    case VarType::Date: return v.AsDate();
    case VarType::String: {
        Date d;
        if (TryParseDate(v.AsString(), d))
            return d;
        Mismatch();
    }
    default: {
        double serial = NumberOf(v);
        // The lower bound is included and the upper one is not. The test on finite values is
        // needed for NaN, which passes both comparisons.
        if (!std::isfinite(serial) || serial < detail::MinDateSerial || serial >= detail::MaxDateSerial)
            Overflow();
        return Date(serial);
    }
    }
}

QString CStr(const Variant &v)
{
    switch (v.Type()) {
    case VarType::Empty: return QString(QLatin1String(""));
    case VarType::Null: NullUse();
    case VarType::Boolean: return v.AsBool() ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Integer:
    case VarType::Long: return QString::number(v.AsLong());
    case VarType::Double: return ShortestNumber(v.AsDouble());
    case VarType::Currency: {
        QString s = v.AsCurrency().ToString();
        const QString &dec = RegionalSettings::Current().decimal;
        if (dec != QLatin1String("."))
            s.replace(QLatin1Char('.'), dec);
        return s;
    }
    case VarType::Date: {
        const RegionalSettings &rs = RegionalSettings::Current();
        Date d = v.AsDate();
        long day = 0;
        int secs = 0;
        detail::SplitSerial(d.Serial(), day, secs);
        // Day zero with a time is taken as a time alone: 0.25 is written as a time, 1 as a date
        // and 1.25 as both. Serial 0 has no time and is written as a date.
        if (day == 0 && secs != 0)
            return FormatPicture(v, rs.longTime);
        if (secs == 0)
            return FormatPicture(v, rs.shortDate);
        return FormatPicture(v, rs.shortDate + QLatin1Char(' ') + rs.longTime);
    }
    case VarType::String: return v.AsString();
    }
    return QString();
}

double Val(const QString &text)
{
    // Blanks anywhere are skipped; "." is always the decimal point; the first other character ends it.
    std::string digits;
    long long exponent = 0;
    bool negative = false, any = false;
    int i = 0;
    const int n = static_cast<int>(text.size());
    auto skip = [&] {
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') || text[i] == QLatin1Char('\n') ||
                         text[i] == QLatin1Char('\r')))
            ++i;
    };
    skip();
    if (i + 1 < n && text[i] == QLatin1Char('&')) {
        QChar kind = text[i + 1].toUpper();
        int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
        // With another letter after "&" the scan below stops at once and the result is 0.
        if (base) {
            i += 2;
            unsigned long long value = 0;
            int count = 0;
            for (; i < n; ++i) {
                int dgt = -1;
                char16_t c = text[i].unicode();
                if (c >= '0' && c <= '9')
                    dgt = c - '0';
                else if (base == 16 && c >= 'a' && c <= 'f')
                    dgt = c - 'a' + 10;
                else if (base == 16 && c >= 'A' && c <= 'F')
                    dgt = c - 'A' + 10;
                if (dgt < 0 || dgt >= base)
                    break;
                value = value * static_cast<unsigned>(base) + static_cast<unsigned>(dgt);
                // Tested after each digit, so the accumulator cannot wrap however long the text
                // is.
                if (value > 0xFFFFFFFFull)
                    Overflow();
                // Leading zeros are counted, and so choose the width: "&HFFFF" has four digits and
                // is the 16-bit -1, while "&H0FFFF" has five and is 65535.
                ++count;
            }
            // 16-bit when it fits four hex digits (or six octal), 32-bit otherwise, both signed
            if (value <= 0xFFFF && ((base == 16 && count <= 4) || (base == 8 && value <= 0xFFFF)))
                return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
            // From 2^31 upwards the value turns negative: "&HFFFFFFFF" is -1.
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        }
    }
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool point = false;
    for (; i < n; ++i) {
        char16_t c = text[i].unicode();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c >= '0' && c <= '9') {
            any = true;
            // Leading zeros are not stored, but after the point they still lower the exponent:
            // "0.05" leaves the digit "5" with exponent -2.
            if (!(digits.empty() && c == '0'))
                digits += static_cast<char>(c);
            if (point)
                --exponent;
            continue;
        }
        // A second point is not accepted here and ends the number: "1.2.3" reads as 1.2.
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        break;
    }
    // An exponent letter counts only after at least one digit, and D works like E. The position is
    // tried on a separate index, and without digits after the letter the exponent is ignored, so
    // "1E" is 1.
    if (any && i < n &&
        (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E') || text[i] == QLatin1Char('d') ||
         text[i] == QLatin1Char('D'))) {
        int j = i + 1;
        while (j < n && text[j] == QLatin1Char(' '))
            ++j;
        bool eneg = false;
        if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+'))) {
            eneg = text[j] == QLatin1Char('-');
            ++j;
        }
        long long e = 0;
        bool edigits = false;
        for (; j < n; ++j) {
            char16_t c = text[j].unicode();
            if (c == ' ')
                continue;
            if (c < '0' || c > '9')
                break;
            edigits = true;
            // The exponent stops growing at nine digits, which avoids overflow of the sum while
            // the rest of its digits are still passed over.
            if (e < 100000000)
                e = e * 10 + (c - '0');
        }
        if (edigits)
            exponent += eneg ? -e : e;
    }
    double out = 0;
    // Text with no digits arrives here with an empty string and gives 0 instead of an error.
    if (!detail::DecimalToDouble(digits, exponent, negative, out))
        Overflow();
    // Turns a negative zero, as from "-0", into a plain one.
    return out == 0 ? 0.0 : out;
}

bool Fits(double value, VarType type)
{
    if (!std::isfinite(value))
        return false;
    // The conversions themselves are the test, so their rounding applies: 32767.4 fits an Integer
    // and 32767.5 does not. For the types not listed, being finite is enough.
    try {
        switch (type) {
        case VarType::Integer: CInt(Variant(value)); break;
        case VarType::Long: CLng(Variant(value)); break;
        case VarType::Currency: Currency::FromDouble(value); break;
        default: break;
        }
    } catch (const Error &) {
        return false;
    }
    return true;
}

bool IsNumeric(const Variant &v)
{
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Currency: return true;
    case VarType::Null:
    // A date is not numeric here, although CDbl converts it to its serial.
    case VarType::Date: return false;
    case VarType::String: {
        double d = 0;
        // Text that reads as a number too large for a double is also not numeric.
        return detail::ParseDouble(v.AsString(), d) == detail::ParseResult::Ok;
    }
    }
    return false;
}

bool IsDate(const Variant &v)
{
    if (v.Type() == VarType::Date)
        return true;
    // Numbers are not dates here, although CDate accepts them as serials.
    if (v.Type() != VarType::String)
        return false;
    Date d;
    return TryParseDate(v.AsString(), d);
}

double Div(double a, double b)
{
    // Zero divided by zero also ends here, as a division by zero and not as an overflow.
    if (b == 0)
        Raise(err::DivisionByZero);
    double q = a / b;
    if (!std::isfinite(q))
        Overflow();
    return q;
}

double Round(double value, int places, Rounding rule)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    // The tie is judged on 15 decimal digits: 2.675 to 2 places is 267500000000000 with 12 digits
    // to drop, an exact tie at 267.5, which HalfEven takes to 268, or 2.68. The double itself lies
    // slightly below 2.675.
    Dec15 d = detail::ToDec15(value);
    long long shift = -static_cast<long long>(places) - d.exponent; // digits to drop
    // With no digits to drop, the value is returned as it came, including any binary digits beyond
    // the fifteenth.
    if (shift <= 0)
        return value;
    // The mantissa has 15 digits, so dropping this many leaves nothing, and 10^18 is the highest
    // power of ten that Pow10 can give.
    if (shift > 18)
        return 0.0;
    std::int64_t q = DivideRounded<std::int64_t>(d.mantissa, Pow10(static_cast<int>(shift)), d.negative, rule);
    // Returned without the sign, so that -0.001 to 2 places is 0 and not a negative zero.
    if (q == 0)
        return 0.0;
    return ScaledToDouble(d.negative, q, places);
}

} // namespace zv
