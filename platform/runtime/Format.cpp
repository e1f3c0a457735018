/*
 * Turns values into text: date pictures, named and custom formats, currency, number and percent
 * forms, and plain figures for files. A number first becomes a Dec, a whole magnitude with a power
 * of ten, is then rounded and cut into whole and fraction digits, and last joined with the
 * regional symbols. FormatCurrency and FormatNumber try a buffer of fixed size and fall back to
 * strings, so both paths have to keep the same rules. Format tries the named formats first, then
 * splits its text into sections and chooses number, date or text handling from the characters in
 * the first one.
 */
#include "runtime/Format.h"
#include "runtime/Error.h"
#include "runtime/Internal.h"
#include "runtime/Regional.h"
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace zv {

namespace {

const char *const MonthLong[] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char *const DayLong[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Names in the regional settings' language; the C locale's are the English tables, written without a
// text made for each.
bool EnglishNames()
{
    return RegionalSettings::Current().dateNames.language() == QLocale::C;
}

// A month named beside a day of it takes the form a date gives it ("5 grudnia"), one named alone the form
// a heading gives it ("grudzień 2026").
QString MonthName(int m, bool abbreviated, bool beside_day)
{
    // `m` runs from 1 to 12 and the table starts at 0. The English short form is the first three
    // letters, so "September" gives "Sep".
    if (EnglishNames()) {
        QString s = QLatin1String(MonthLong[m - 1]);
        return abbreviated ? s.left(3) : s;
    }
    const QLocale &l = RegionalSettings::Current().dateNames;
    const QLocale::FormatType type = abbreviated ? QLocale::ShortFormat : QLocale::LongFormat;
    return beside_day ? l.monthName(m, type) : l.standaloneMonthName(m, type);
}

// `weekday` 1 for Sunday to 7 for Saturday.
QString DayName(int weekday, bool abbreviated)
{
    if (EnglishNames()) {
        QString s = QLatin1String(DayLong[weekday - 1]);
        return abbreviated ? s.left(3) : s;
    }
    // Qt counts Monday as 1 and Sunday as 7, so Sunday's 1 becomes 7 and the others move down by
    // one: Wednesday, 4 here, is 3 there.
    return RegionalSettings::Current().dateNames.dayName(weekday == 1 ? 7 : weekday - 1,
                                                         abbreviated ? QLocale::ShortFormat : QLocale::LongFormat);
}

// Whether a picture ("dd MMMM yyyy") writes the day's number, outside its quoted texts.
bool PictureHasDay(const QString &f)
{
    bool quoted = false;
    for (qsizetype i = 0; i < f.size();) {
        if (f[i] == QLatin1Char('\'')) {
            // Each quote flips the state, so a doubled quote flips it twice and leaves it as it
            // was.
            quoted = !quoted;
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < f.size() && f[j] == f[i])
            ++j;
        // A run of one or two "d" is the day's number; three or more name the weekday and do not
        // count.
        if (!quoted && f[i] == QLatin1Char('d') && j - i <= 2)
            return true;
        i = j;
    }
    return false;
}

QString Two(int v)
{
    // Values of two digits or fewer skip the slower arg() call below. A longer one is not cut: 123
    // stays "123".
    if (v >= 0 && v < 100) {
        const char digits[2] = {char('0' + v / 10), char('0' + v % 10)};
        return QString::fromLatin1(digits, 2);
    }
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

int RunLength(const QString &f, qsizetype i)
{
    // Counts the equal characters from `i` on, upper and lower case apart: in "MMmm" the run at 0
    // is 2 long. `i` must lie inside the text, or f[i] is out of range.
    qsizetype j = i;
    while (j < f.size() && f[j] == f[i])
        ++j;
    return static_cast<int>(j - i);
}

// Month and day count from 1, the hour runs from 0 to 23, and the weekday is 1 for Sunday to 7 for
// Saturday, which is what DayName and the name tables expect.
struct Parts {
    int year, month, day, hour, minute, second, weekday;
};

// Declared ahead because the picture code calls them before their definitions further down.
bool DateValue(const Variant &v, Date &out);
QString TextOf(const Variant &v);

Parts PartsOf(Date d)
{
    long day = 0;
    int secs = 0;
    detail::SplitSerial(d.Serial(), day, secs);
    // Day 0 of a serial is 30 December 1899, whose Julian day is 2415019.
    QDate q = QDate::fromJulianDay(day + 2415019);
    // For 3725 seconds this gives hour 1, minute 62 % 60 = 2 and second 5. Qt's Sunday, 7, becomes
    // 7 % 7 + 1 = 1, and its Saturday, 6, becomes 7.
    return {q.year(), q.month(), q.day(), secs / 3600, secs / 60 % 60, secs % 60, q.dayOfWeek() % 7 + 1};
}

} // namespace

void Rewind(QString &out)
{
    // A text that owns its memory alone is emptied in place, so the next figure can use the same
    // room. One that shares its memory is let go instead, as the other holders still read it.
    if (out.isDetached())
        out.resize(0);
    else
        out = QString();
}

void AppendWhole(QString &out, long long v)
{
    // The longest long long takes 20 characters with its sign, so to_chars cannot run out of room
    // here.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(QLatin1String(digits, end - digits));
}

namespace {

void AppendTwo(QString &out, int v)
{
    // Same digits as Two, but appended straight from the stack without a QString in between.
    if (v >= 0 && v < 100) {
        const char digits[2] = {char('0' + v / 10), char('0' + v % 10)};
        out.append(QLatin1String(digits, 2));
    } else {
        out.append(Two(v));
    }
}

// A part of one letter ("h") as its plain number, of two or more ("hh") as two digits.
void AppendPart(QString &out, int v, int letters)
{
    if (letters >= 2)
        AppendTwo(out, v);
    else
        AppendWhole(out, v);
}

void AppendName(QString &out, const char *name, bool abbreviated)
{
    // The lower of 3 and the length keeps the view inside a name that is shorter than three
    // letters.
    const qsizetype size = qsizetype(std::strlen(name));
    out.append(QLatin1String(name, abbreviated ? std::min<qsizetype>(3, size) : size));
}

} // namespace

void FormatPictureTo(QString &out, const Variant &value, const QString &fmt)
{
    // `out` is emptied before the picture is read, so `fmt` must not be the same object as `out`.
    Rewind(out);
    if (value.IsNull() || value.IsEmpty())
        return;
    // An empty picture stands for the regional short date.
    const QString &f = fmt.isEmpty() ? RegionalSettings::Current().shortDate : fmt;
    Date date;
    if (!DateValue(value, date)) {
        out = TextOf(value); // as Format does with a value that is no date
        return;
    }
    Parts p = PartsOf(date);
    // "h"/"hh" count twelve hours only beside an AM/PM marker, as the picker shows them
    const bool twelve = f.contains(QLatin1Char('t'));
    const bool english = EnglishNames();
    // Room for the parts that grow (a month or day name), so the text is usually allocated once. Only when
    // short of it: QString::reserve makes the text anew when asked for just the room it has.
    if (out.capacity() < f.size() + 8)
        out.reserve(f.size() + 8);
    for (qsizetype i = 0; i < f.size();) {
        QChar c = f[i];
        int n = RunLength(f, i);
        switch (c.unicode()) {
        case 'd':
            // One or two letters write the day's number, three the short weekday name, four or
            // more the full one.
            if (n == 1)
                AppendWhole(out, p.day);
            else if (n == 2)
                AppendTwo(out, p.day);
            else if (english)
                AppendName(out, DayLong[p.weekday - 1], n == 3);
            else
                out.append(DayName(p.weekday, n == 3));
            break;
        case 'M':
            // "M" is the month and "m" the minute: case matters here, unlike in FormatDatePattern.
            // The English names have one form, so the search for a day beside the month is left to
            // the other languages.
            if (n == 1)
                AppendWhole(out, p.month);
            else if (n == 2)
                AppendTwo(out, p.month);
            else if (english)
                AppendName(out, MonthLong[p.month - 1], n == 3);
            else
                out.append(MonthName(p.month, n == 3, PictureHasDay(f)));
            break;
        case 'y':
            // The year 2026 gives "6" for one letter, "26" for two and "2026" for three or more.
            if (n == 1)
                AppendWhole(out, p.year % 10);
            else if (n == 2)
                AppendTwo(out, p.year % 100);
            else
                AppendWhole(out, p.year);
            break;
        case 'h':
        case 'H': {
            int h = p.hour;
            // On the twelve-hour clock 0 and 12 both show as 12, and 13 shows as 1. "H" keeps the
            // 24-hour number even beside a marker.
            if (c == QLatin1Char('h') && twelve)
                h = h % 12 == 0 ? 12 : h % 12;
            AppendPart(out, h, n);
            break;
        }
        case 'm': AppendPart(out, p.minute, n); break;
        case 's': AppendPart(out, p.second, n); break;
        case 't':
            out.append(p.hour < 12 ? (n >= 2 ? QLatin1String("AM") : QLatin1String("A"))
                                   : (n >= 2 ? QLatin1String("PM") : QLatin1String("P")));
            break;
        case '\'': {
            // Without a closing quote the quoted text runs to the end of the picture.
            qsizetype j = f.indexOf(QLatin1Char('\''), i + 1);
            if (j < 0)
                j = f.size();
            out.append(QStringView(f).mid(i + 1, j - i - 1));
            // Moves past the closing quote and skips the step below: `n` counts the run of quotes,
            // not the length of the quoted text.
            i = j + 1;
            continue;
        }
        // Separators and other letters are copied as they stand, the whole run at once.
        default: out.append(QStringView(f).mid(i, n)); break;
        }
        i += n;
    }
}

QString FormatPicture(const Variant &value, const QString &fmt)
{
    // Returns a text that is empty but not null, where FormatPictureTo may leave a null one.
    if (value.IsNull() || value.IsEmpty())
        return QString(QLatin1String(""));
    QString out;
    FormatPictureTo(out, value, fmt);
    return out;
}

} // namespace zv

// ---------------------------------------------------------------- Format

namespace zv {

namespace {

// A value as decimal digits: magnitude x 10^exponent.
struct Dec {
    bool negative = false;
    // Together with the exponent this holds 12.5 as 125 and -1. The sign is kept apart, so that
    // rounding works on the magnitude alone.
    std::uint64_t magnitude = 0;
    int exponent = 0;
};

Dec DecOf(double v)
{
    // Later rounding works on these decimal digits and not on the binary fraction of the double.
    detail::Dec15 d = detail::ToDec15(v);
    return {d.negative, static_cast<std::uint64_t>(d.mantissa), d.exponent};
}

Dec DecOf(Currency c)
{
    std::int64_t s = c.Scaled();
    bool neg = s < 0;
    // A Currency is a whole number of ten-thousandths, hence the exponent -4: 12.5 is 125000 x
    // 10^-4. Subtracting from an unsigned 0 also gives the right magnitude for the lowest 64-bit
    // value, where negating it as signed would overflow.
    return {neg, neg ? 0 - static_cast<std::uint64_t>(s) : static_cast<std::uint64_t>(s), -4};
}

// Whole and fraction digits of a value rounded to `places` decimals, halves away from zero.
// The whole part has no leading zeros ("" for zero); the fraction has exactly `places` digits.
struct Digits {
    // Copied from the value before rounding, so it can be set while all digits are 0. Whoever
    // writes a minus sign has to ask IsZero first: -0.001 at two places has no whole digits and
    // the fraction "00".
    bool negative = false;
    std::string whole;
    std::string fraction;
    bool IsZero() const { return whole.empty() && fraction.find_first_not_of('0') == std::string::npos; }
};

// The digits of `magnitude` / 10^`drop`, halves away from zero, written to `buf`; their count.
size_t RoundedDigits(std::uint64_t magnitude, long long drop, char *buf, size_t room)
{
    // `drop` must not exceed 19: 10^19 still fits 64 bits and 10^20 does not. Callers treat
    // anything beyond that as zero.
    std::uint64_t div = 1;
    for (long long i = 0; i < drop; ++i)
        div *= 10;
    // With 12345 and `drop` 1 the quotient is 1234 and the remainder 5; 5 >= 10 - 5, so the result
    // is 1235. With 12344 the remainder 4 is less than 6 and 1234 stays.
    std::uint64_t q = magnitude / div, r = magnitude % div;
    // r >= div / 2 without overflowing: compare r with div - r
    if (r >= div - r)
        ++q;
    return static_cast<size_t>(std::to_chars(buf, buf + room, q).ptr - buf);
}

Digits DigitsOf(const Dec &d, int places)
{
    Digits out;
    out.negative = d.negative;
    // How far the magnitude must move for its last digit to stand at the last wanted place. 12.345
    // is 12345 x 10^-3, so at two places the shift is -1: one digit is rounded off, leaving 1235,
    // which is cut into "12" and "35".
    long long shift = static_cast<long long>(d.exponent) + places;
    // The rounded magnitude's digits, built in place: most figures need no heap at all.
    char buf[32];
    const char *all = buf;
    size_t size = 0;
    std::string wide; // a whole part too long for the buffer
    // Below -19 the divisor would be at least 10^20, while the magnitude is under 1.9 x 10^19.
    // That is less than a half, so the result is zero without dividing.
    if (d.magnitude == 0 || shift < -19) {
        buf[0] = '0';
        size = 1;
    } else if (shift >= 0) {
        size = static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, d.magnitude).ptr - buf);
        if (size + static_cast<size_t>(shift) <= sizeof buf) {
            // The power of ten becomes written zeros: 5 x 10^2 at two places has the shift 4 and
            // gives "50000", cut into "500" and "00".
            std::fill(buf + size, buf + size + shift, '0');
            size += static_cast<size_t>(shift);
        } else {
            wide.assign(buf, size);
            wide.append(static_cast<size_t>(shift), '0');
            all = wide.data();
            size = wide.size();
        }
    } else {
        size = RoundedDigits(d.magnitude, -shift, buf, sizeof buf);
    }
    const auto fractionSize = static_cast<size_t>(places);
    // The digits do not reach past the fraction: 0.05 at two places is the single digit "5",
    // filled up to "05", and the whole part stays empty.
    if (size < fractionSize + 1) {
        // Leading zeros up to one whole digit: only the whole part is then "0", which is dropped.
        out.fraction.assign(fractionSize - size, '0');
        out.fraction.append(all, size);
        return out;
    }
    const size_t wholeSize = size - fractionSize;
    out.fraction.assign(all + wholeSize, fractionSize);
    // A zero value without decimals arrives here as "0"; dropping its zeros leaves the whole part
    // empty, as IsZero expects.
    size_t nz = 0;
    while (nz < wholeSize && all[nz] == '0')
        ++nz;
    out.whole.assign(all + nz, wholeSize - nz);
    return out;
}

// Whether the grouping symbol stands before the last `digits` whole digits: the lowest group has three,
// each above it `upper` (3, or 2 for lakhs and crores).
bool SeparatorBefore(qsizetype digits, int upper)
{
    // `digits` counts what follows to the right. With `upper` 2 the symbol stands before the last
    // 3, 5 and 7 digits, as in 12,34,567; with 3 before the last 3, 6 and 9. An `upper` of 0 or
    // less counts as 3.
    return digits >= 3 && (digits - 3) % (upper > 0 ? upper : 3) == 0;
}

// How many grouping symbols a whole part of `size` digits takes.
qsizetype Separators(qsizetype size, int upper)
{
    // Must agree with SeparatorBefore: seven digits take 1 + 3 / 3 = 2 symbols in groups of three,
    // and also 1 + 3 / 2 = 2 in groups of two above the lowest.
    return size <= 3 ? 0 : 1 + (size - 4) / (upper > 0 ? upper : 3);
}

// The plain regional number: leading zero, regional decimal, optional grouping, no sign; appended to `s`
// with room kept for `extra` characters more.
void AppendPlainNumber(QString &s, const Digits &g, bool grouping, qsizetype extra = 0)
{
    const RegionalSettings &rs = RegionalSettings::Current();
    // A lasting string, so that `whole` can refer to either one without copying digits.
    static const std::string zero("0");
    const std::string &whole = g.whole.empty() ? zero : g.whole;
    const auto size = static_cast<qsizetype>(whole.size());
    const QString &sep = grouping ? rs.grouping : QString();
    const qsizetype seps = sep.isEmpty() ? 0 : Separators(size, rs.upperGroups);
    const auto places = static_cast<qsizetype>(g.fraction.size());
    // Asks for the final length at once, the caller's `extra` included, so that the appends below
    // need not allocate again.
    s.reserve(s.size() + size + seps * sep.size() + (places > 0 ? rs.decimal.size() + places : 0) + extra);
    if (seps == 0 || rs.upperGroups == 3) {
        // The digits ahead of the first symbol: 1234567 has two symbols, so one digit leads,
        // followed by ",234" and ",567". Without symbols the lead is the whole number and the loop
        // does not run.
        const qsizetype lead = size - seps * 3;
        s.append(QLatin1String(whole.data(), lead));
        for (qsizetype i = lead; i < size; i += 3) {
            s.append(sep);
            s.append(QLatin1String(whole.data() + i, 3));
        }
    } else {
        // Uneven groups go digit by digit. No symbol may come before the first digit, hence the
        // test of `i`.
        for (qsizetype i = 0; i < size; ++i) {
            if (i > 0 && SeparatorBefore(size - i, rs.upperGroups))
                s.append(sep);
            s.append(QLatin1Char(whole[size_t(i)]));
        }
    }
    if (places > 0) {
        s.append(rs.decimal);
        s.append(QLatin1String(g.fraction.data(), places));
    }
}

// The digits of DigitsOf in fixed room, for the figures that fit it (nearly all): no heap but the text's.
struct ShortDigits {
    // No terminating zero is stored: `whole` is read by `wholeSize` and `fraction` by `places`.
    char whole[32];
    int wholeSize = 0; // no leading zeros; 0 for zero
    char fraction[24];
    int places = 0;
    bool zero = true; // every digit 0
};

// Follows the same steps as DigitsOf, so a change to the rounding belongs in both. False means
// that the figure does not fit, and `out` must then not be used.
bool ShortDigitsOf(const Dec &d, int places, ShortDigits &out)
{
    if (places > int(sizeof out.fraction))
        return false;
    const long long shift = static_cast<long long>(d.exponent) + places;
    char buf[32];
    size_t size = 0;
    if (d.magnitude == 0 || shift < -19) {
        buf[0] = '0';
        size = 1;
    } else if (shift >= 0) {
        size = static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, d.magnitude).ptr - buf);
        // DigitsOf goes on with a heap string at this point; here the caller takes the longer path
        // instead.
        if (size + static_cast<size_t>(shift) > sizeof buf)
            return false;
        for (const size_t end = size + static_cast<size_t>(shift); size < end && size < sizeof buf; ++size)
            buf[size] = '0';
    } else {
        size = RoundedDigits(d.magnitude, -shift, buf, sizeof buf);
    }
    const auto fractionSize = static_cast<size_t>(places);
    out.places = places;
    if (size < fractionSize + 1) {
        const size_t zeros = fractionSize - size;
        // Fills up with zeros on the left, as DigitsOf does: "5" at three places has two zeros
        // ahead of it and becomes "005".
        for (size_t i = 0; i < fractionSize && i < sizeof out.fraction; ++i)
            out.fraction[i] = i < zeros ? '0' : buf[i - zeros];
        out.wholeSize = 0;
    } else {
        const size_t wholeSize = size - fractionSize;
        for (size_t i = 0; i < fractionSize && i < sizeof out.fraction; ++i)
            out.fraction[i] = buf[wholeSize + i];
        size_t nz = 0;
        while (nz < wholeSize && buf[nz] == '0')
            ++nz;
        out.wholeSize = 0;
        for (size_t i = nz; i < wholeSize && i < sizeof buf; ++i)
            out.whole[out.wholeSize++] = buf[i];
    }
    // Looks at the rounded digits, so a small value that rounds away counts as zero. Only the
    // first `places` characters of the fraction have been written.
    out.zero = out.wholeSize == 0 && std::all_of(out.fraction, out.fraction + places, [](char c) { return c == '0'; });
    return true;
}

// A short text made in place, its QString made once.
struct TextBuffer {
    QChar data[160];
    qsizetype size = 0;
    // Must be tested before the text is used. A piece that does not fit is left out whole, but a
    // shorter one after it may still be stored, so the size alone does not show the gap.
    bool over = false;
    void Put(QStringView text)
    {
        if (size + text.size() > qsizetype(std::size(data))) {
            over = true;
            return;
        }
        std::copy(text.begin(), text.end(), data + size);
        size += text.size();
    }
    void Put(const char *latin1, qsizetype n)
    {
        if (size + n > qsizetype(std::size(data))) {
            over = true;
            return;
        }
        // Widens one byte to one UTF-16 unit; exactly `n` bytes are read, with no terminator
        // needed.
        for (qsizetype i = 0; i < n; ++i)
            data[size + i] = QLatin1Char(latin1[i]);
        size += n;
    }
    QString Text() const { return QString(data, size); }
};

// AppendPlainNumber's text, from ShortDigits.
void PutPlainNumber(TextBuffer &b, const ShortDigits &g, bool grouping)
{
    // Has to place symbols just as AppendPlainNumber does, since the length of a figure alone
    // decides which of the two writes it.
    const RegionalSettings &rs = RegionalSettings::Current();
    // Here, too, an empty whole part is shown as one "0", so a half reads "0.5" with a point as
    // the regional decimal.
    const char *whole = g.wholeSize > 0 ? g.whole : "0";
    const qsizetype size = g.wholeSize > 0 ? g.wholeSize : 1;
    const QStringView sep = grouping ? QStringView(rs.grouping) : QStringView();
    const qsizetype seps = sep.isEmpty() ? 0 : Separators(size, rs.upperGroups);
    if (seps == 0 || rs.upperGroups == 3) {
        const qsizetype lead = size - seps * 3;
        b.Put(whole, lead);
        for (qsizetype i = lead; i < size; i += 3) {
            b.Put(sep);
            b.Put(whole + i, 3);
        }
    } else {
        for (qsizetype i = 0; i < size; ++i) {
            if (i > 0 && SeparatorBefore(size - i, rs.upperGroups))
                b.Put(sep);
            b.Put(whole + i, 1);
        }
    }
    if (g.places > 0) {
        b.Put(rs.decimal);
        b.Put(g.fraction, g.places);
    }
}

QString PlainNumber(const Digits &g, bool grouping)
{
    QString s;
    AppendPlainNumber(s, g, grouping);
    return s;
}

bool NumericValue(const Variant &v, Dec &out)
{
    switch (v.Type()) {
    // Taken from the scaled integer and not through a double, so all its digits are kept.
    case VarType::Currency: out = DecOf(v.AsCurrency()); return true;
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Date: {
        double d = CDbl(v);
        // Infinity and NaN have no decimal digits, so they count as no number.
        if (!std::isfinite(d))
            return false;
        out = DecOf(d);
        return true;
    }
    // A text counts as a number when TryParseNumber accepts it; otherwise the caller decides
    // between showing it as it is and raising an error.
    case VarType::String: {
        double d = 0;
        if (!TryParseNumber(v.AsString(), d))
            return false;
        out = DecOf(d);
        return true;
    }
    default: return false;
    }
}

// The value of FormatCurrency, FormatNumber and FormatPercent: false for Null and Empty, which show
// ""; a value that is no number is a type mismatch.
bool NumberArgument(const Variant &value, Dec &out)
{
    // Has to come before NumericValue, which has no case for a missing value and would lead to the
    // type mismatch below.
    if (value.IsNull() || value.IsEmpty())
        return false;
    if (!NumericValue(value, out))
        Raise(err::TypeMismatch);
    return true;
}

// ---- format sections

// At a quoted text ("..." or an unclosed " to the end) or an escaped character (\x): the text it
// stands for, with `i` moved to its last character. False elsewhere, a "\" at the end included.
bool LiteralAt(const QString &fmt, qsizetype &i, QString &text)
{
    if (fmt[i] == QLatin1Char('"')) {
        qsizetype j = fmt.indexOf(QLatin1Char('"'), i + 1);
        // An unclosed quote puts `i` at the length of the format, one past its last character. The
        // callers' next step then ends their loops.
        if (j < 0)
            j = fmt.size();
        text = fmt.mid(i + 1, j - i - 1);
        i = j;
        return true;
    }
    // The character after the backslash loses its special meaning: in "\0" the 0 is text and no
    // placeholder.
    if (fmt[i] == QLatin1Char('\\') && i + 1 < fmt.size()) {
        text = fmt[++i];
        return true;
    }
    return false;
}

// Splits at ";" outside quotes and escapes.
QStringList Sections(const QString &fmt)
{
    QStringList parts;
    QString cur;
    QString literal;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        QChar c = fmt[i];
        const qsizetype from = i;
        if (LiteralAt(fmt, i, literal)) {
            // The quotes and backslashes are kept, because the section is read again later.
            // Without them a quoted "0" would turn into a placeholder.
            cur += fmt.mid(from, i - from + 1);
            continue;
        }
        if (c == QLatin1Char(';')) {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last part is added even when it is empty, so the list has at least one entry and
    // sections[0] can be read without a test. "0;;" gives "0" and two empty parts.
    parts << cur;
    return parts;
}

// Characters of a format outside quotes and escapes, for deciding its kind.
QString Bare(const QString &fmt)
{
    QString out;
    QString literal;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        QChar c = fmt[i];
        // A backslash at the end of the format escapes nothing and is left out as well.
        if (LiteralAt(fmt, i, literal) || c == QLatin1Char('\\'))
            continue;
        out += c;
    }
    return out;
}

// Literal is a section with nothing to fill in. Format still takes its value as a number, since
// the sign and zero choose the section.
enum class Kind { Number, Date, Text, Literal };

Kind KindOf(const QString &fmt)
{
    QString b = Bare(fmt);
    // The order of the tests decides mixed formats: "0 d" is a number format although it holds a
    // date letter, because digit placeholders are looked for first.
    if (b.contains(QLatin1Char('0')) || b.contains(QLatin1Char('#')))
        return Kind::Number;
    if (b.contains(QLatin1Char('@')) || b.contains(QLatin1Char('&')))
        return Kind::Text;
    for (QChar c : b) {
        // Compared in lower case, so "D" and "M" mark a date as well.
        switch (c.toLower().unicode()) {
        case 'd':
        case 'm':
        case 'y':
        case 'h':
        case 'n':
        case 's':
        case 'w':
        case 'q':
        case 'c':
        case 't': return Kind::Date;
        default: break;
        }
    }
    b = b.toLower();
    if (b.contains(QLatin1String("am/pm")) || b.contains(QLatin1String("a/p")))
        return Kind::Date;
    return Kind::Literal;
}

// Literal text of a section: quotes and escapes resolved.
QString LiteralText(const QString &fmt)
{
    QString out;
    QString literal;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        // A lone backslash at the end is no literal for LiteralAt and is shown as itself.
        if (LiteralAt(fmt, i, literal))
            out += literal;
        else
            out += fmt[i];
    }
    return out;
}

// One element of a number section. Zero is a digit shown even when the value has none there, Hash
// one shown only when it has. `text` is empty for the types without text of their own.
struct NumToken {
    enum Type { Literal, Zero, Hash, Point, Comma, Percent, Exponent } type;
    QString text; // literal text; exponent: "E+" / "E-" / "e+" / "e-"
};

std::vector<NumToken> NumTokens(const QString &fmt)
{
    std::vector<NumToken> t;
    // Joins neighbouring pieces of text into one token.
    auto literal = [&](const QString &s) {
        if (!t.empty() && t.back().type == NumToken::Literal)
            t.back().text += s;
        else
            t.push_back({NumToken::Literal, s});
    };
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        QChar c = fmt[i];
        switch (c.unicode()) {
        case '"':
        case '\\': {
            QString text;
            if (LiteralAt(fmt, i, text))
                literal(text);
            break;
        }
        case '0': t.push_back({NumToken::Zero, {}}); break;
        case '#': t.push_back({NumToken::Hash, {}}); break;
        case '.': t.push_back({NumToken::Point, {}}); break;
        case ',': t.push_back({NumToken::Comma, {}}); break;
        case '%': t.push_back({NumToken::Percent, {}}); break;
        case 'E':
        case 'e':
            // "E" is an exponent only with a sign after it; elsewhere it is ordinary text. The two
            // characters make one token, so the sign is stepped over.
            if (i + 1 < fmt.size() && (fmt[i + 1] == QLatin1Char('+') || fmt[i + 1] == QLatin1Char('-'))) {
                t.push_back({NumToken::Exponent, fmt.mid(i, 2)});
                ++i;
                break;
            }
            literal(QString(c));
            break;
        default: literal(QString(c)); break;
        }
    }
    return t;
}

// One number section applied to a magnitude (the sign is the caller's).
QString NumberSection(const QString &fmt, Dec value, bool &allZero)
{
    std::vector<NumToken> toks = NumTokens(fmt);
    const RegionalSettings &rs = RegionalSettings::Current();
    // Layout of the placeholders.
    size_t expAt = toks.size(), pointAt = toks.size();
    // The first exponent counts, and the first point ahead of it. toks.size() means that there is
    // none, which keeps comparisons such as i < pointAt true for the whole section.
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].type == NumToken::Exponent && expAt == toks.size())
            expAt = i;
        if (toks[i].type == NumToken::Point && pointAt == toks.size() && i < expAt)
            pointAt = i;
    }
    const size_t wholeEnd = std::min(pointAt, expAt);
    // Tells the two uses of a comma apart: one before the last whole placeholder asks for
    // grouping, one after it scales the value. In "#,##0," the first groups and the second divides
    // by a thousand.
    size_t lastWholeDigit = toks.size();
    for (size_t i = 0; i < wholeEnd; ++i)
        if (toks[i].type == NumToken::Zero || toks[i].type == NumToken::Hash)
            lastWholeDigit = i;
    int intPlaces = 0, intZeros = 0, fracPlaces = 0, fracMin = 0, expZeros = 0, percents = 0, scale = 0;
    bool grouping = false;
    int firstIntDigit = -1;
    for (size_t i = 0; i < toks.size(); ++i) {
        const NumToken &k = toks[i];
        bool isDigit = k.type == NumToken::Zero || k.type == NumToken::Hash;
        // Counted wherever it stands in the section; each one multiplies by a hundred.
        if (k.type == NumToken::Percent)
            ++percents;
        if (i < pointAt && i < expAt) {
            if (isDigit) {
                if (firstIntDigit < 0)
                    firstIntDigit = static_cast<int>(i);
                ++intPlaces;
                // zeros count from the first "0": "#0" shows one digit at least
                if (k.type == NumToken::Zero || intZeros > 0)
                    ++intZeros;
            } else if (k.type == NumToken::Comma && firstIntDigit >= 0) {
                if (lastWholeDigit != toks.size() && i < lastWholeDigit)
                    grouping = true;
                else
                    ++scale; // a comma ending the whole part divides by a thousand
            }
        } else if (i > pointAt && i < expAt) {
            if (isDigit) {
                ++fracPlaces;
                // The last "0" sets how many decimals must stay: in "0.0#0#" there are four
                // places, of which three are shown even when they are zero.
                if (k.type == NumToken::Zero)
                    fracMin = fracPlaces;
            }
        } else if (i > expAt && isDigit) {
            // Zeros and hashes count alike here; together they give the least number of exponent
            // digits.
            ++expZeros;
        }
    }
    // Scaling only moves the power of ten, so no digits are lost. For 0.125 and "0.0%" the
    // exponent goes from -3 to -1, which is 12.5.
    value.exponent += 2 * percents - 3 * scale;

    int exp10 = 0;
    bool scientific = expAt < toks.size();
    // Zero has no leading digit to move to the front, so its exponent stays 0.
    if (scientific && value.magnitude != 0) {
        // mantissa with as many whole digits as the format has places (at least one)
        int wholeDigits = std::max(1, intPlaces);
        int magnitudeDigits = static_cast<int>(std::to_string(value.magnitude).size());
        // For 12345 and "0.00E+00" `top` is 5 and one whole digit is wanted, so exp10 is 4 and the
        // value becomes 1.2345, shown as 1.23E+04.
        int top = value.exponent + magnitudeDigits; // digits before the point
        exp10 = top - wholeDigits;
        value.exponent -= exp10;
        // A trial rounding. 9.999 at two places becomes 10.00, one whole digit too many; the
        // exponent then goes up by one and the mantissa is 0.9999, which rounds to 1.00, giving
        // 1.00E+01.
        Digits probe = DigitsOf(value, fracPlaces);
        if (static_cast<int>(probe.whole.size()) > wholeDigits) { // rounding carried into a new digit
            ++exp10;
            --value.exponent;
        }
    }
    Digits g = DigitsOf(value, fracPlaces);
    // Tells the caller that nothing but zeros is left after rounding, so that it can leave out the
    // minus sign.
    allZero = g.IsZero();
    std::string whole = g.whole;
    // Fills up to the digits that the zeros demand: 7 in "000" becomes "007". With hashes alone
    // `intZeros` is 0 and a zero shows no whole digit.
    if (static_cast<int>(whole.size()) < intZeros)
        whole.insert(0, static_cast<size_t>(intZeros) - whole.size(), '0');
    std::string frac = g.fraction;
    // Drops zeros at optional places only: 1.5 in "0.0##" has the decimals "500" and keeps "5",
    // while in "0.00" it keeps "50".
    while (static_cast<int>(frac.size()) > fracMin && frac.back() == '0')
        frac.pop_back();

    // Whole digits go to the placeholders from the right; extra ones at the first placeholder.
    std::vector<QString> intOut(toks.size());
    {
        int remaining = static_cast<int>(whole.size());
        int placeholder = intPlaces;
        const QString &sep = rs.grouping;
        auto digitText = [&](int index) { // index: 0 = leftmost digit of `whole`
            QString s(QChar(whole[static_cast<size_t>(index)]));
            // A grouping symbol travels with the digit ahead of it: in 1234 the digit 1 has three
            // digits to its right and becomes "1,". So literals between placeholders do not upset
            // the grouping.
            int fromRight = static_cast<int>(whole.size()) - 1 - index;
            if (grouping && SeparatorBefore(fromRight, rs.upperGroups))
                s += sep;
            return s;
        };
        // Going from right to left, each placeholder takes one digit, and the leftmost takes all
        // that remain. 12345 in "(00) 00" puts 5 and 4 at the end, then 3, then "12", which reads
        // "(123) 45".
        for (size_t i = std::min(pointAt, expAt); i-- > 0;) {
            const NumToken &k = toks[i];
            if (k.type != NumToken::Zero && k.type != NumToken::Hash)
                continue;
            --placeholder;
            if (placeholder == 0) {
                QString s;
                for (int j = 0; j < remaining; ++j)
                    s += digitText(j);
                intOut[i] = s;
                remaining = 0;
            } else if (remaining > 0) {
                --remaining;
                intOut[i] = digitText(remaining);
            }
        }
    }

    QString out;
    int fracIndex = 0, expIndex = 0;
    QString expDigits;
    if (scientific) {
        expDigits = QString::number(std::abs(exp10));
        // Pads the exponent to the places asked for: 4 with "00" becomes "04". A longer exponent
        // is not cut.
        if (expDigits.size() < expZeros)
            expDigits.prepend(QString(expZeros - expDigits.size(), QLatin1Char('0')));
    }
    for (size_t i = 0; i < toks.size(); ++i) {
        const NumToken &k = toks[i];
        switch (k.type) {
        case NumToken::Literal: out += k.text; break;
        case NumToken::Percent: out += QLatin1Char('%'); break;
        case NumToken::Comma: break;
        case NumToken::Point:
            // Written even when all optional decimals were dropped, so 5 in "0.##" ends with the
            // decimal symbol. A second point in the section writes nothing.
            if (i == pointAt)
                out += rs.decimal;
            break;
        case NumToken::Exponent:
            if (i == expAt) {
                // Keeps the case of the format's own letter. A minus shows in both forms, a plus
                // only with "E+".
                out += k.text.at(0);
                if (exp10 < 0)
                    out += QLatin1Char('-');
                else if (k.text.at(1) == QLatin1Char('+'))
                    out += QLatin1Char('+');
            }
            break;
        case NumToken::Zero:
        case NumToken::Hash:
            if (i < pointAt && i < expAt) {
                out += intOut[i];
            } else if (i > pointAt && i < expAt) {
                // Placeholders past the end of `frac` are the optional ones whose zeros were
                // dropped, and they show nothing.
                if (fracIndex < static_cast<int>(frac.size()))
                    out += QLatin1Char(frac[static_cast<size_t>(fracIndex)]);
                ++fracIndex;
            } else if (i > expAt) {
                // all exponent digits at the first exponent placeholder
                if (expIndex++ == 0)
                    out += expDigits;
            }
            break;
        }
    }
    return out;
}

// `isZero` speaks of the value before rounding: 0.001 with "0.00;;none" uses the first section and
// shows "0.00", and only a true zero uses the third. An empty section falls back to the first.
QString FormatNumberPattern(const QStringList &sections, const Dec &value, bool isZero)
{
    // sections: positive; negative; zero; (null handled by the caller)
    if (isZero && sections.size() >= 3 && !sections[2].isEmpty()) {
        bool z = false;
        return NumberSection(sections[2], Dec{}, z);
    }
    Dec mag = value;
    // The sections work on the magnitude; which sign to show, if any, is decided here.
    mag.negative = false;
    if (value.negative && sections.size() >= 2 && !sections[1].isEmpty()) {
        bool z = false;
        // The negative section brings its own marks, so no minus is added: -5 with "0.00;(0.00)"
        // shows "(5.00)".
        if (KindOf(sections[1]) != Kind::Number)
            return LiteralText(sections[1]);
        return NumberSection(sections[1], mag, z);
    }
    bool allZero = false;
    const QString &pos = sections[0];
    // A first section without placeholders shows its text alone, with neither a figure nor a sign.
    if (KindOf(pos) != Kind::Number)
        return LiteralText(pos);
    QString s = NumberSection(pos, mag, allZero);
    // a value that rounds to nothing shows no minus sign
    return value.negative && !allZero ? QLatin1Char('-') + s : s;
}

// ---- text formats: "@" a character or a space, "&" a character or nothing, "<" ">" case, "!" left first

QString FormatText(const QString &fmt, QString text)
{
    QString b = Bare(fmt);
    // Looked up outside quotes and escapes, so a quoted "<" changes nothing. When both case marks
    // are present, "<" wins.
    if (b.contains(QLatin1Char('<')))
        text = text.toLower();
    else if (b.contains(QLatin1Char('>')))
        text = text.toUpper();
    const bool leftFirst = b.contains(QLatin1Char('!'));
    struct Piece {
        bool placeholder;
        QChar kind;
        QString literal;
    };
    std::vector<Piece> pieces;
    int holders = 0;
    QString literal;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        QChar c = fmt[i];
        if (LiteralAt(fmt, i, literal)) {
            pieces.push_back({false, {}, literal});
        } else if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
            pieces.push_back({true, c, {}});
            ++holders;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            continue;
        } else {
            pieces.push_back({false, {}, QString(c)});
        }
    }
    // One text for each placeholder, in the order of the placeholders; empty where the value has
    // no character for it.
    std::vector<QString> fill(static_cast<size_t>(holders));
    const int n = static_cast<int>(text.size());
    if (leftFirst) {
        // Filling from the left, the last placeholder takes what is left over: "abc" in "!@@"
        // gives "a" and "bc".
        for (int i = 0; i < holders; ++i)
            fill[static_cast<size_t>(i)] = i < n ? QString(text[i]) : QString();
        if (n > holders && holders > 0)
            fill[static_cast<size_t>(holders - 1)] += text.mid(holders);
    } else {
        for (int i = 0; i < holders; ++i) {
            // Filling from the right, a short value leaves the first places empty: "ab" in "@@@@"
            // starts at -2 and reads two spaces, then "ab".
            int from = n - holders + i;
            fill[static_cast<size_t>(i)] = from >= 0 ? QString(text[from]) : QString();
        }
        // The first placeholder takes the surplus: "abcd" in "@-@" gives "abc-d". Without a
        // placeholder the value is not shown at all.
        if (n > holders && holders > 0)
            fill[0] = text.left(n - holders + 1);
    }
    QString out;
    int h = 0;
    for (const Piece &p : pieces) {
        if (!p.placeholder) {
            out += p.literal;
            continue;
        }
        QString f = fill[static_cast<size_t>(h++)];
        out += f.isEmpty() && p.kind == QLatin1Char('@') ? QStringLiteral(" ") : f;
    }
    return out;
}

// ---- date formats: "m" is the month unless it follows an hour or comes before seconds

QString FormatDatePattern(const QString &fmt, Date date)
{
    const RegionalSettings &rs = RegionalSettings::Current();
    Parts p = PartsOf(date);
    const QString lower = fmt.toLower();
    // A marker anywhere in the format switches its hours to twelve.
    const bool twelve = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p")) ||
                        lower.contains(QLatin1String("ampm"));

    struct Tok {
        QChar kind; // lower-case letter, or 0 for literal
        // For an AM/PM marker this is the length of its spelling, which later tells "ampm" (4)
        // from the two with a slash (5 and 3).
        int count;
        QString text; // literal or the AM/PM spelling
    };
    std::vector<Tok> toks;
    QString literal;
    for (qsizetype i = 0; i < fmt.size();) {
        QChar c = fmt[i];
        QChar l = c.toLower();
        if (LiteralAt(fmt, i, literal)) {
            toks.push_back({QChar(), 0, literal});
            // LiteralAt left `i` on the last character of the literal.
            ++i;
            continue;
        }
        if (l == QLatin1Char('a') || l == QLatin1Char('p')) {
            QStringView rest = QStringView(lower).mid(i);
            if (rest.startsWith(QLatin1String("am/pm"))) {
                // The text is cut from `fmt` and not from the lower-case copy, because its
                // spelling is shown later.
                toks.push_back({QLatin1Char('a'), 5, fmt.mid(i, 5)});
                i += 5;
                continue;
            }
            if (rest.startsWith(QLatin1String("a/p"))) {
                toks.push_back({QLatin1Char('a'), 3, fmt.mid(i, 3)});
                i += 3;
                continue;
            }
            if (rest.startsWith(QLatin1String("ampm"))) {
                toks.push_back({QLatin1Char('a'), 4, fmt.mid(i, 4)});
                i += 4;
                continue;
            }
        }
        switch (l.unicode()) {
        case 'd':
        case 'm':
        case 'y':
        case 'h':
        case 'n':
        case 's':
        case 'w':
        case 'q':
        case 'c': {
            qsizetype j = i;
            // A run joins upper and lower case, so "Mm" is one run of two.
            while (j < fmt.size() && fmt[j].toLower() == l)
                ++j;
            toks.push_back({l, static_cast<int>(j - i), {}});
            i = j;
            continue;
        }
        case 't': {
            qsizetype j = i;
            while (j < fmt.size() && fmt[j].toLower() == l)
                ++j;
            // Exactly five stand for the long time. In a run of another length the letters are
            // treated as ordinary text.
            if (j - i == 5) {
                toks.push_back({l, 5, {}});
                i = j;
                continue;
            }
            break;
        }
        default: break;
        }
        // Ordinary characters join the literal before them; a null `kind` marks a literal.
        if (!toks.empty() && toks.back().kind.isNull())
            toks.back().text += c;
        else
            toks.push_back({QChar(), 0, QString(c)});
        ++i;
    }
    // "m" after an hour, or before seconds, is the minute
    for (size_t i = 0; i < toks.size(); ++i) {
        // Three or more letters name the month and cannot be minutes.
        if (toks[i].kind != QLatin1Char('m') || toks[i].count > 2)
            continue;
        bool minute = false;
        for (size_t j = i; j-- > 0;) {
            if (toks[j].kind.isNull())
                continue;
            // Only the nearest part that is not text decides: in "hh:mm" it is the hour and "mm"
            // becomes the minute, while in "dd/mm/yy" it is the day and the search goes on with
            // what follows.
            minute = toks[j].kind == QLatin1Char('h');
            break;
        }
        for (size_t j = i + 1; !minute && j < toks.size(); ++j) {
            if (toks[j].kind.isNull())
                continue;
            // In "mm:ss" nothing stands before, but the seconds come next, so "mm" is the minute.
            minute = toks[j].kind == QLatin1Char('s');
            break;
        }
        if (minute)
            toks[i].kind = QLatin1Char('n');
    }
    const bool withDay =
        std::any_of(toks.begin(), toks.end(), [](const Tok &t) { return t.kind == QLatin1Char('d') && t.count <= 2; });
    QString out;
    // FormatPicture and CStr take a Variant, so the date is wrapped once for all parts.
    const Variant dv(date);
    for (const Tok &t : toks) {
        int n = t.count;
        switch (t.kind.unicode()) {
        case 0: out += t.text; break;
        case 'd':
            // One or two letters give the day's number, three or four the weekday's name, five the
            // regional short date, six or more the long one.
            if (n == 1)
                out += QString::number(p.day);
            else if (n == 2)
                out += Two(p.day);
            else if (n == 3)
                out += DayName(p.weekday, true);
            else if (n == 4)
                out += DayName(p.weekday, false);
            else if (n == 5)
                out += FormatPicture(dv, rs.shortDate);
            else
                out += FormatPicture(dv, rs.longDate);
            break;
        case 'm':
            if (n == 1)
                out += QString::number(p.month);
            else if (n == 2)
                out += Two(p.month);
            else
                out += MonthName(p.month, n == 3, withDay);
            break;
        case 'y':
            // A single "y" is the day of the year, so 1 February gives 32; two letters give the
            // year's last two digits.
            if (n == 1)
                out += QString::number(QDate(p.year, p.month, p.day).dayOfYear());
            else if (n == 2)
                out += Two(p.year % 100);
            else
                out += QString::number(p.year);
            break;
        case 'h': {
            int h = p.hour;
            if (twelve)
                h = h % 12 == 0 ? 12 : h % 12;
            out += n >= 2 ? Two(h) : QString::number(h);
            break;
        }
        case 'n': out += n >= 2 ? Two(p.minute) : QString::number(p.minute); break;
        case 's': out += n >= 2 ? Two(p.second) : QString::number(p.second); break;
        case 'w':
            if (n == 1) {
                out += QString::number(p.weekday);
            } else {
                QDate d(p.year, p.month, p.day);
                // Weeks start on Sunday and week 1 holds 1 January. In 2026 that day is a
                // Thursday, 5: Saturday the 3rd gives (3 + 5 - 2) / 7 + 1 = 1, and Sunday the 4th
                // gives 7 / 7 + 1 = 2.
                int jan1 = QDate(p.year, 1, 1).dayOfWeek() % 7 + 1;
                out += QString::number((d.dayOfYear() + jan1 - 2) / 7 + 1);
            }
            break;
        // Whole-number division maps January to March to 1 and so on: May gives 4 / 3 + 1 = 2.
        case 'q': out += QString::number((p.month - 1) / 3 + 1); break;
        case 'c': out += CStr(dv); break;
        case 't': out += FormatPicture(dv, rs.longTime); break;
        case 'a': {
            bool am = p.hour < 12;
            if (n == 4) {
                out += am ? QStringLiteral("AM") : QStringLiteral("PM");
            } else {
                // the case of the format's own letters decides the case of the marker
                QString spelled = t.text;
                // Splits the marker at its slash: "am/pm" gives "am" or "pm", and "A/P" gives "A"
                // or "P".
                int slash = static_cast<int>(spelled.indexOf(QLatin1Char('/')));
                out += am ? spelled.left(slash) : spelled.mid(slash + 1);
            }
            break;
        }
        default: break;
        }
    }
    return out;
}

bool DateValue(const Variant &v, Date &out)
{
    switch (v.Type()) {
    case VarType::Date: out = v.AsDate(); return true;
    case VarType::String: {
        // Read as a date first; only a text that is no date is tried as a serial number.
        if (TryParseDate(v.AsString(), out))
            return true;
        double d = 0;
        // The lower limit is included and the upper one is not. A number outside them is refused
        // before a Date is made from it.
        if (!TryParseNumber(v.AsString(), d) || d < detail::MinDateSerial || d >= detail::MaxDateSerial)
            return false;
        out = Date(d);
        return true;
    }
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Currency: {
        double d = CDbl(v);
        if (!std::isfinite(d) || d < detail::MinDateSerial || d >= detail::MaxDateSerial)
            return false;
        out = Date(d);
        return true;
    }
    default: return false;
    }
}

// The texts before and after a currency's number, for each sign, from the regional sample form.
struct CurrencyWrap {
    // The settings this wrap was made from, kept to see whether it still holds.
    QString form, symbol;
    QString before[2], after[2]; // [negative]
};

// The sample form of a sign: the negative one as the settings give it, the positive one without its sign.
QString SampleForm(const RegionalSettings &rs, bool negative)
{
    // In the sample "1.00" marks the place of the number and "$" that of the symbol.
    QString form = rs.negativeCurrency;
    if (!form.contains(QLatin1String("1.00")))
        form = QStringLiteral("-$1.00");
    // Removes the marks of the negative form: "($1.00)" becomes "$1.00". Trimming takes away a
    // space that stood beside a removed sign.
    if (!negative) {
        form.remove(QLatin1Char('-'));
        form.remove(QLatin1Char('('));
        form.remove(QLatin1Char(')'));
        form = form.trimmed();
    }
    return form;
}

// Worked out again only when the regional form or symbol changes: a register formats thousands of figures.
const CurrencyWrap &CurrencyWrapOf(const RegionalSettings &rs)
{
    // Each thread has its own copy, so no lock is needed. The reference returned stays the same,
    // but a later call on that thread with other settings rewrites the texts behind it.
    thread_local CurrencyWrap wrap;
    thread_local bool made = false;
    if (made && wrap.form == rs.negativeCurrency && wrap.symbol == rs.currencySymbol)
        return wrap;
    wrap.form = rs.negativeCurrency;
    wrap.symbol = rs.currencySymbol;
    for (const bool negative : {false, true}) {
        const QString form = SampleForm(rs, negative);
        // SampleForm sees to it that "1.00" is there, and 4 below is its length. With "-1.00 $"
        // and the symbol "€" the negative texts are "-" and " €", the positive ones "" and " €".
        const qsizetype at = form.indexOf(QLatin1String("1.00"));
        wrap.before[negative] = form.left(at).replace(QLatin1Char('$'), rs.currencySymbol);
        wrap.after[negative] = form.mid(at + 4).replace(QLatin1Char('$'), rs.currencySymbol);
    }
    made = true;
    return wrap;
}

// The number in the regional currency form of its sign.
QString CurrencyText(const Digits &g, bool negative)
{
    const CurrencyWrap &wrap = CurrencyWrapOf(RegionalSettings::Current());
    const QString &before = wrap.before[negative], &after = wrap.after[negative];
    QString out = before;
    // Currency figures are grouped in any case, and room for the closing text is asked for along
    // with the digits.
    AppendPlainNumber(out, g, true, after.size());
    out.append(after);
    return out;
}

int Places(int digits, int regional)
{
    // A negative count asks for the regional one; either is then held between 0 and 60.
    if (digits < 0)
        digits = regional;
    return std::clamp(digits, 0, 60);
}

QString TextOf(const Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? QString(QLatin1String("")) : CStr(v);
}

// The original's named formats; `handled` is false for any other text.
QString NamedFormat(const QString &name, const Variant &value, bool &handled)
{
    handled = true;
    const QString n = name.trimmed().toLower();
    const RegionalSettings &rs = RegionalSettings::Current();
    Dec d;
    // Worked out once for all the names below. Where it is false, `d` holds no figure and the
    // value's own text is shown.
    const bool numeric = NumericValue(value, d);
    if (n == QLatin1String("general number")) {
        // A Currency keeps its own text, since the line below goes through a double.
        if (!numeric || value.Type() == VarType::Currency)
            return TextOf(value);
        return CStr(Variant(CDbl(value)));
    }
    // FormatCurrency and FormatNumber raise a type mismatch for a text that is no number, so
    // `numeric` is tested before calling them.
    if (n == QLatin1String("currency"))
        return numeric ? FormatCurrency(value, rs.currencyDigits) : TextOf(value);
    if (n == QLatin1String("fixed"))
        return numeric ? FormatNumber(value, 2, false) : TextOf(value);
    if (n == QLatin1String("standard"))
        return numeric ? FormatNumber(value, 2, true) : TextOf(value);
    // Goes through a pattern without a comma, so 12.5 gives "1250.00%" with no grouping symbol,
    // unlike FormatPercent.
    if (n == QLatin1String("percent"))
        return numeric ? FormatNumberPattern({QStringLiteral("0.00%")}, d, d.magnitude == 0) : TextOf(value);
    if (n == QLatin1String("scientific"))
        return numeric ? FormatNumberPattern({QStringLiteral("0.00E+00")}, d, d.magnitude == 0) : TextOf(value);
    if (n == QLatin1String("yes/no") || n == QLatin1String("true/false") || n == QLatin1String("on/off")) {
        if (!numeric)
            return TextOf(value);
        // Anything but zero counts as on, negative values included.
        const bool on = d.magnitude != 0;
        if (n == QLatin1String("yes/no"))
            return on ? QStringLiteral("Yes") : QStringLiteral("No");
        if (n == QLatin1String("true/false"))
            return on ? QStringLiteral("True") : QStringLiteral("False");
        return on ? QStringLiteral("On") : QStringLiteral("Off");
    }
    struct DateName {
        const char *name;
        int kind; // 0 general, 1 picture, 2 pattern
        QString fmt;
    };
    // Regional entries are pictures, where "m" is the minute, and the fixed ones are patterns,
    // which write it as "nn"; `kind` sends each to the function that reads its letters properly.
    const DateName dates[] = {
        {"general date", 0, {}},
        {"long date", 1, rs.longDate},
        {"medium date", 2, QStringLiteral("dd-mmm-yy")},
        {"short date", 1, rs.shortDate},
        {"long time", 1, rs.longTime},
        {"medium time", 2, QStringLiteral("hh:nn AM/PM")},
        {"short time", 2, QStringLiteral("hh:nn")},
    };
    for (const DateName &dn : dates) {
        if (n != QLatin1String(dn.name))
            continue;
        Date date;
        if (!DateValue(value, date))
            return TextOf(value);
        if (dn.kind == 0)
            return CStr(Variant(date));
        if (dn.kind == 1)
            return FormatPicture(Variant(date), dn.fmt);
        return FormatDatePattern(dn.fmt, date);
    }
    // Reached only by a text that matches none of the names.
    handled = false;
    return QString();
}

} // namespace

QString Format(const Variant &value, const QString &fmt)
{
    if (fmt.isEmpty())
        return TextOf(value);
    bool handled = false;
    // Names go first, because they hold pattern letters: "Standard" has a "d" and would otherwise
    // be read as a date format.
    QString named = NamedFormat(fmt, value, handled);
    if (handled)
        return value.IsNull() ? QString(QLatin1String("")) : named;
    const QStringList sections = Sections(fmt);
    // Null has the fourth section to itself, which is shown as plain text, placeholders included.
    if (value.IsNull())
        return sections.size() >= 4 ? LiteralText(sections[3]) : QString(QLatin1String(""));
    if (value.IsEmpty())
        return QString(QLatin1String(""));
    // The first section alone decides the kind. Date and text formats use no other section.
    switch (KindOf(sections[0])) {
    case Kind::Number:
    case Kind::Literal: {
        Dec d;
        if (!NumericValue(value, d))
            return TextOf(value);
        // Whether the value is zero is asked before rounding, as the choice of section requires.
        return FormatNumberPattern(sections, d, d.magnitude == 0);
    }
    case Kind::Date: {
        Date date;
        if (!DateValue(value, date))
            return TextOf(value);
        return FormatDatePattern(sections[0], date);
    }
    case Kind::Text: return FormatText(sections[0], TextOf(value));
    }
    return TextOf(value);
}

namespace {

// Places that show every digit of `d`: its trailing zeros dropped.
int OwnPlaces(const Dec &d)
{
    // Also keeps the loop below from running for ever, since 0 can be divided by 10 without end.
    if (d.magnitude == 0)
        return 0;
    std::uint64_t m = d.magnitude;
    int e = d.exponent;
    // 125000 x 10^-4 loses three zeros and becomes 125 x 10^-1, which needs one place.
    while (m % 10 == 0) {
        m /= 10;
        ++e;
    }
    return e < 0 ? -e : 0;
}

// `g` in the file's form, its point moved `shift` places to the left (to the right when below 0).
QString FileText(const Digits &g, bool negative, int shift)
{
    std::string all = g.whole + g.fraction;
    // Where the point falls among all the digits. A figure shown as 12.5% has the digits "125" and
    // the shift 2, so the point is at 0; one zero is put in front and the text reads "0.125".
    long long point = static_cast<long long>(g.whole.size()) - shift;
    if (point < 1) {
        all.insert(0, static_cast<size_t>(1 - point), '0');
        point = 1;
    }
    // A point beyond the digits is reached with zeros: "1235" with the shift -3 becomes "1235000".
    if (point > static_cast<long long>(all.size()))
        all.append(static_cast<size_t>(point) - all.size(), '0');
    size_t lead = 0;
    // Leaves at least one digit before the point.
    while (lead + 1 < static_cast<size_t>(point) && all[lead] == '0')
        ++lead;
    QString out;
    if (negative && !g.IsZero())
        out += QLatin1Char('-');
    out += QLatin1String(all.data() + lead, static_cast<qsizetype>(point) - static_cast<qsizetype>(lead));
    if (static_cast<size_t>(point) < all.size()) {
        // The file's form has a plain "." and no grouping, whatever the regional settings say.
        out += QLatin1Char('.');
        out += QLatin1String(all.data() + point, static_cast<qsizetype>(all.size()) - static_cast<qsizetype>(point));
    }
    return out;
}

QString FileText(const Dec &d, int places)
{
    return FileText(DigitsOf(d, places == AllPlaces ? OwnPlaces(d) : std::clamp(places, 0, 60)), d.negative, 0);
}

// A number section's figure as NumberSection shows it: its decimals (the optional ones' trailing zeros dropped),
// scaled by its percent signs and closing commas, and put back to the value's own scale.
QString FileSectionText(const QString &fmt, const Dec &value, bool negative)
{
    // Reads the placeholders by the same rules as NumberSection. The two must change together, or
    // the file's figure would differ from the one shown.
    const std::vector<NumToken> toks = NumTokens(fmt);
    size_t expAt = toks.size(), pointAt = toks.size();
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].type == NumToken::Exponent && expAt == toks.size())
            expAt = i;
        if (toks[i].type == NumToken::Point && pointAt == toks.size() && i < expAt)
            pointAt = i;
    }
    // A figure in scientific form is written whole.
    if (expAt < toks.size())
        return FileText(Dec{negative, value.magnitude, value.exponent}, AllPlaces);
    size_t lastWholeDigit = toks.size();
    for (size_t i = 0; i < pointAt; ++i)
        if (toks[i].type == NumToken::Zero || toks[i].type == NumToken::Hash)
            lastWholeDigit = i;
    int fracPlaces = 0, fracMin = 0, percents = 0, scale = 0;
    bool wholeDigit = false;
    for (size_t i = 0; i < toks.size(); ++i) {
        const NumToken &k = toks[i];
        const bool isDigit = k.type == NumToken::Zero || k.type == NumToken::Hash;
        if (k.type == NumToken::Percent)
            ++percents;
        if (i < pointAt) {
            wholeDigit = wholeDigit || isDigit;
            // Only commas after the last whole placeholder matter; grouping leaves the value as it
            // is.
            if (k.type == NumToken::Comma && wholeDigit && !(lastWholeDigit != toks.size() && i < lastWholeDigit))
                ++scale;
        } else if (i > pointAt && isDigit) {
            ++fracPlaces;
            if (k.type == NumToken::Zero)
                fracMin = fracPlaces;
        }
    }
    const int shift = 2 * percents - 3 * scale;
    Dec shown = value;
    shown.negative = false;
    // Rounding happens at the scale in which the figure is shown, and FileText then moves the
    // point back. -1234567 with "#,##0," is shown as 1,235 thousand and gives "-1235000".
    shown.exponent += shift;
    Digits g = DigitsOf(shown, fracPlaces);
    while (static_cast<int>(g.fraction.size()) > fracMin && g.fraction.back() == '0')
        g.fraction.pop_back();
    return FileText(g, negative, shift);
}

} // namespace

bool FileFigure(const Variant &value, int places, QString &out)
{
    Dec d;
    // On false `out` keeps what it held.
    if (value.IsNull() || value.IsEmpty() || !NumericValue(value, d))
        return false;
    out = FileText(d, places);
    return true;
}

bool FileFigure(const Variant &value, const QString &fmt, QString &out)
{
    if (value.IsNull() || value.IsEmpty())
        return false;
    Dec d;
    if (fmt.isEmpty()) {
        // The value's own text: a figure for a number only.
        switch (value.Type()) {
        // Only these types are written without a format; a text that looks like a number, a
        // Boolean or a date is refused here.
        case VarType::Integer:
        case VarType::Long:
        case VarType::Double:
        case VarType::Currency: break;
        default: return false;
        }
        if (!NumericValue(value, d))
            return false;
        out = FileText(d, AllPlaces);
        return true;
    }
    bool handled = false;
    // Called with Null only to learn whether the name is known; the text it returns is dropped.
    NamedFormat(fmt, Variant::Null(), handled);
    if (handled) {
        const QString n = fmt.trimmed().toLower();
        int places = 0;
        // The places are those of the value itself, not of its shown form: a percentage with two
        // decimals has four, so 0.12345, shown as 12.35%, is written 0.1235.
        if (n == QLatin1String("general number") || n == QLatin1String("scientific"))
            places = AllPlaces;
        else if (n == QLatin1String("currency"))
            places = RegionalSettings::Current().currencyDigits;
        else if (n == QLatin1String("fixed") || n == QLatin1String("standard"))
            places = 2;
        else if (n == QLatin1String("percent"))
            places = 4;
        else
            return false; // a word or a date
        if (!NumericValue(value, d))
            return false;
        out = FileText(d, places);
        return true;
    }
    const QStringList sections = Sections(fmt);
    const Kind kind = KindOf(sections[0]);
    if ((kind != Kind::Number && kind != Kind::Literal) || !NumericValue(value, d))
        return false;
    // The section that shows the value, as FormatNumberPattern chooses it.
    if (d.magnitude == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        // A zero section made of words shows no figure, so there is none to write.
        if (KindOf(sections[2]) != Kind::Number)
            return false;
        out = FileSectionText(sections[2], Dec{}, false);
        return true;
    }
    const bool ownNegative = d.negative && sections.size() >= 2 && !sections[1].isEmpty();
    const QString &section = ownNegative ? sections[1] : sections[0];
    // The chosen section may hold only words even when the first one has placeholders.
    if (KindOf(section) != Kind::Number)
        return false;
    out = FileSectionText(section, d, d.negative);
    return true;
}

namespace {

// `b`'s text over `out`, in its memory when there is room. A character at a time: each is read back as
// it was just written, where a block copy's wide reads wait for the buffer's narrow writes to land.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns", "no-tree-vectorize")))
#endif
void Overwrite(QString &out, const TextBuffer &b)
{
    // Memory that is shared with another text must not be written over, so a new text is made in
    // that case too.
    if (out.isDetached() && out.capacity() >= b.size) {
        out.resize(b.size);
        QChar *to = out.data();
        for (qsizetype i = 0; i < b.size; ++i)
            to[i] = b.data[i];
    } else {
        out = b.Text();
    }
}

// FormatCurrency's text in `b` when it fits there; false leaves the text to the general path.
bool ShortCurrency(const Dec &d, int places, TextBuffer &b)
{
    ShortDigits s;
    if (!ShortDigitsOf(d, places, s))
        return false;
    const CurrencyWrap &wrap = CurrencyWrapOf(RegionalSettings::Current());
    // A value that rounds to nothing takes the positive form: -0.001 at two places shows no sign.
    const bool negative = d.negative && !s.zero;
    b.Put(wrap.before[negative]);
    PutPlainNumber(b, s, true);
    b.Put(wrap.after[negative]);
    // When this is false `b` may hold part of the text and must be thrown away.
    return !b.over;
}

bool ShortNumber(const Dec &d, int places, bool grouping, TextBuffer &b)
{
    ShortDigits s;
    if (!ShortDigitsOf(d, places, s))
        return false;
    // The sign depends on the rounded digits, just as in LongNumber.
    if (d.negative && !s.zero)
        b.Put("-", 1);
    PutPlainNumber(b, s, grouping);
    return !b.over;
}

QString LongCurrency(const Dec &d, int places)
{
    // Takes the figures that ShortCurrency turns away, such as those with more than 24 decimals.
    Digits g = DigitsOf(d, places);
    return CurrencyText(g, d.negative && !g.IsZero());
}

QString LongNumber(const Dec &d, int places, bool grouping)
{
    Digits g = DigitsOf(d, places);
    QString s = PlainNumber(g, grouping);
    return d.negative && !g.IsZero() ? QLatin1Char('-') + s : s;
}

} // namespace

QString CurrencyForm(bool negative)
{
    return SampleForm(RegionalSettings::Current(), negative);
}

QString FormatCurrency(const Variant &value, int digits)
{
    Dec d;
    if (!NumberArgument(value, d))
        return QString(QLatin1String(""));
    const int places = Places(digits, RegionalSettings::Current().currencyDigits);
    if (TextBuffer b; ShortCurrency(d, places, b))
        return b.Text();
    return LongCurrency(d, places);
}

void FormatCurrencyTo(QString &out, const Variant &value, int digits)
{
    Dec d;
    // A value that is no number raises its error inside NumberArgument, before `out` is touched,
    // so the old text survives.
    if (!NumberArgument(value, d)) {
        Rewind(out);
        return;
    }
    const int places = Places(digits, RegionalSettings::Current().currencyDigits);
    if (TextBuffer b; ShortCurrency(d, places, b))
        Overwrite(out, b);
    else
        out = LongCurrency(d, places);
}

QString FormatNumber(const Variant &value, int digits, bool grouping)
{
    Dec d;
    if (!NumberArgument(value, d))
        return QString(QLatin1String(""));
    const int places = Places(digits, RegionalSettings::Current().numberDigits);
    if (TextBuffer b; ShortNumber(d, places, grouping, b))
        return b.Text();
    return LongNumber(d, places, grouping);
}

void FormatNumberTo(QString &out, const Variant &value, int digits, bool grouping)
{
    Dec d;
    if (!NumberArgument(value, d)) {
        Rewind(out);
        return;
    }
    const int places = Places(digits, RegionalSettings::Current().numberDigits);
    // The buffer lives on the stack, and `out` is written only once the whole figure is known to
    // fit.
    if (TextBuffer b; ShortNumber(d, places, grouping, b))
        Overwrite(out, b);
    else
        out = LongNumber(d, places, grouping);
}

QString FormatPercent(const Variant &value, int digits)
{
    Dec d;
    if (!NumberArgument(value, d))
        return QString(QLatin1String(""));
    // Raising the exponent by two multiplies by a hundred without touching the digits: 0.125 with
    // one decimal gives "12.5%".
    d.exponent += 2;
    Digits g = DigitsOf(d, Places(digits, RegionalSettings::Current().numberDigits));
    QString s = PlainNumber(g, true) + QLatin1Char('%');
    // The sign is added last, once rounding has shown whether any digit is left.
    return d.negative && !g.IsZero() ? QLatin1Char('-') + s : s;
}

} // namespace zv
