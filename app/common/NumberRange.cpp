#include "common/NumberRange.h"

#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace common {

namespace {

// A Double column's number goes into an amount: it takes what a Currency holds.
zv::VarType Holding(zv::VarType column)
{
    return column == zv::VarType::Double ? zv::VarType::Currency : column;
}

bool Digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool SpaceLike(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

bool ApostropheLike(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// What a keyboard types for the grouping symbol: a space for the no-break spaces, an apostrophe for the
// typographic one; any other symbol is on the keys.
QString KeyboardGrouping()
{
    const QString &grouping = zv::RegionalSettings::Current().grouping;
    if (grouping.size() == 1 && SpaceLike(grouping[0]))
        return QStringLiteral(" ");
    if (grouping.size() == 1 && ApostropheLike(grouping[0]))
        return QStringLiteral("'");
    return grouping;
}

// The text with the keyboard's stand-ins for a grouping symbol, between two digits, made that symbol:
// "1 234,56" typed with the space bar is 1\u202F234,56. A stand-in anywhere else stays as typed.
QString WithGroupingSymbol(const QString &text)
{
    const QString &grouping = zv::RegionalSettings::Current().grouping;
    if (grouping.size() != 1)
        return text;
    const QChar symbol = grouping[0];
    const bool spaces = SpaceLike(symbol), apostrophes = ApostropheLike(symbol);
    if (!spaces && !apostrophes)
        return text;
    QString out = text;
    for (qsizetype i = 1; i + 1 < out.size(); ++i) {
        const QChar c = out[i];
        if (c != symbol && ((spaces && SpaceLike(c)) || (apostrophes && ApostropheLike(c))) && Digit(out[i - 1]) &&
            Digit(out[i + 1]))
            out[i] = symbol;
    }
    return out;
}

// The grouping of a text, checked against how the program groups: the lowest group of three digits, each
// above it of the locale's size (three, or two for lakhs and crores) or of three, the highest of one digit
// up to that size, in the whole part only.
bool GroupedAsShown(const QString &text)
{
    const zv::RegionalSettings &rs = zv::RegionalSettings::Current();
    const QString &grouping = rs.grouping;
    if (grouping.isEmpty() || !text.contains(grouping))
        return true;
    qsizetype i = 0;
    while (i < text.size() && !Digit(text[i]))
        ++i;
    std::vector<int> runs{0};
    while (i < text.size()) {
        if (Digit(text[i])) {
            ++runs.back();
            ++i;
        } else if (QStringView(text).mid(i).startsWith(grouping)) {
            runs.push_back(0);
            i += grouping.size();
        } else {
            break;
        }
    }
    if (QStringView(text).mid(i).contains(grouping))
        return false;
    if (runs.size() == 1)
        return true;
    auto groupedBy = [&runs](int upper) {
        if (runs.back() != 3 || runs.front() < 1 || runs.front() > upper)
            return false;
        for (size_t k = 1; k + 1 < runs.size(); ++k)
            if (runs[k] != upper)
                return false;
        return true;
    };
    return groupedBy(3) || (rs.upperGroups != 3 && groupedBy(rs.upperGroups));
}

// The range of a column written with "," grouping and "." decimal.
QString RangeFigures(zv::VarType column, Sign sign)
{
    if (sign == Sign::NotNegative) {
        switch (Holding(column)) {
        case zv::VarType::Integer: return QStringLiteral("0 to 32,767");
        case zv::VarType::Long: return QStringLiteral("0 to 2,147,483,647");
        case zv::VarType::Currency: return QStringLiteral("0 to 922,337,203,685,477");
        default: return QStringLiteral("0 to 1.79E+308");
        }
    }
    switch (Holding(column)) {
    case zv::VarType::Integer: return QStringLiteral("-32,768 to 32,767");
    case zv::VarType::Long: return QStringLiteral("-2,147,483,648 to 2,147,483,647");
    case zv::VarType::Currency: return QStringLiteral("-922,337,203,685,477.5807 to 922,337,203,685,477.5807");
    default: return QStringLiteral("-1.79E+308 to 1.79E+308");
    }
}

// A figure written with the program's symbols as a keyboard types them: the range texts below are written
// with "," grouping and "." decimal.
QString Regional(const QString &figure)
{
    const zv::RegionalSettings &rs = zv::RegionalSettings::Current();
    QString out;
    out.reserve(figure.size());
    for (const QChar c : figure) {
        if (c == QLatin1Char(','))
            out += KeyboardGrouping();
        else if (c == QLatin1Char('.'))
            out += rs.decimal;
        else
            out += c;
    }
    return out;
}

// How a number is typed into a box of this column, with the program's symbols: "1,234.56", or "1,234" for
// a whole number.
QString Sample(zv::VarType column)
{
    const bool whole = column == zv::VarType::Integer || column == zv::VarType::Long;
    return Regional(whole ? QStringLiteral("1,234") : QStringLiteral("1,234.56"));
}

QString NotANumber(const QString &caption, const QString &sample)
{
    return caption + QStringLiteral(" is not a number. Please enter it as ") + sample + QStringLiteral(".");
}

QString Figure(double value)
{
    return Regional(QLocale(QLocale::English).toString(value, 'f', value == std::floor(value) ? 0 : 2));
}

// The text read whole: no "&H" radix, grouping only where the program puts it. False for a text that
// holds no number and for one beyond a Double.
bool ReadWhole(const QString &plain, double &out)
{
    return !plain.startsWith(QLatin1Char('&')) && GroupedAsShown(plain) && zv::TryParseNumber(plain, out);
}

} // namespace

QString RangeText(zv::VarType column, Sign sign)
{
    return Regional(RangeFigures(column, sign));
}

std::optional<double> BoxNumber(const QString &text)
{
    QString plain = WithGroupingSymbol(text);
    plain.remove(QLatin1Char('%'));
    plain = plain.trimmed();
    if (plain.isEmpty())
        return text.trimmed().isEmpty() ? std::nullopt : std::optional(std::numeric_limits<double>::quiet_NaN());
    double value = 0;
    if (ReadWhole(plain, value))
        return value;
    // The runtime also reads "&H10" as 16: no number the program shows.
    if (plain.startsWith(QLatin1Char('&')) || !GroupedAsShown(plain))
        return std::numeric_limits<double>::quiet_NaN();
    try {
        return zv::CDbl(zv::Variant(plain));
    } catch (const zv::Error &e) {
        // Digits too many for a Double are a number, beyond any column.
        return e.Number() == zv::err::Overflow ? std::numeric_limits<double>::infinity()
                                               : std::numeric_limits<double>::quiet_NaN();
    }
}

bool HoldsNumber(const QString &text)
{
    const std::optional<double> value = BoxNumber(text);
    return value && !std::isnan(*value);
}

double BoxValue(const QString &text)
{
    return BoxNumber(text).value_or(0);
}

double NumberOrZero(const QString &text)
{
    QString plain = WithGroupingSymbol(text);
    plain.remove(QLatin1Char('%'));
    plain = plain.trimmed();
    double value = 0;
    return ReadWhole(plain, value) && std::isfinite(value) ? value : 0;
}

QString NumberForm(zv::VarType column)
{
    return Sample(column);
}

QString OutOfRange(const QString &caption, double value, zv::VarType column, Sign sign)
{
    if (zv::Fits(value, Holding(column)))
        return QString();
    return caption + QStringLiteral(" is out of range. Please enter a number from ") + RangeText(column, sign) +
           QStringLiteral(".");
}

QString OutOfRange(const QString &caption, const QString &text, zv::VarType column, Sign sign)
{
    const std::optional<double> value = BoxNumber(text);
    if (!value)
        return QString();
    if (std::isnan(*value))
        return NotANumber(caption, Sample(Holding(column)));
    return OutOfRange(caption, *value, column, sign);
}

int PlacesKept(double value, int least, int most)
{
    int places = least;
    while (places < most &&
           zv::Round(value, places, zv::Rounding::HalfEven) != zv::Round(value, most, zv::Rounding::HalfEven))
        ++places;
    return places;
}

int QuantityPlaces(double quantity)
{
    return quantity == std::floor(quantity) ? 0 : PlacesKept(quantity, 0, kQuantityPlaces);
}

QString MorePlacesThanKept(const QString &caption, const QString &text, int places)
{
    const std::optional<double> value = BoxNumber(text);
    if (!value || !std::isfinite(*value))
        return QString();
    // The nearest double to a decimal of no more places than kept is its own rounding at those places.
    const double kept = zv::Round(*value, places, zv::Rounding::HalfEven);
    if (std::fabs(kept - *value) <= std::fabs(*value) * 4 * std::numeric_limits<double>::epsilon())
        return QString();
    return caption + QStringLiteral(" has more decimal places than it keeps. Please enter it with at most ") +
           QString::number(places) + QStringLiteral(" decimal places.");
}

QString AmountAsKept(double value)
{
    return zv::FormatCurrency(zv::Variant(value), PlacesKept(value, 2, kRatePlaces));
}

QString PriceAsKept(double value, int least)
{
    return zv::FormatCurrency(zv::Variant(value), PlacesKept(value, least, kPricePlaces));
}

QString BoundsText(const Bounds &bounds)
{
    if (!std::isfinite(bounds.high))
        return (bounds.lowIncluded ? QStringLiteral("of ") : QStringLiteral("above ")) + Figure(bounds.low) +
               (bounds.lowIncluded ? QStringLiteral(" or more") : QString());
    return (bounds.lowIncluded ? QStringLiteral("from ") : QStringLiteral("above ")) + Figure(bounds.low) +
           (bounds.highIncluded ? (bounds.lowIncluded ? QStringLiteral(" to ") : QStringLiteral(" up to "))
                                : (bounds.lowIncluded ? QStringLiteral(" to below ") : QStringLiteral(" and below "))) +
           Figure(bounds.high);
}

QString OutsideBounds(const QString &caption, const QString &text, const Bounds &bounds)
{
    const std::optional<double> box = BoxNumber(text);
    if (!box)
        return QString();
    if (std::isnan(*box))
        return NotANumber(caption, Sample(zv::VarType::Double));
    const double value = *box;
    const bool aboveLow = bounds.lowIncluded ? value >= bounds.low : value > bounds.low;
    const bool belowHigh = bounds.highIncluded ? value <= bounds.high : value < bounds.high;
    if (aboveLow && belowHigh)
        return QString();
    return caption + QStringLiteral(" is out of range. Please enter a number ") + BoundsText(bounds) +
           QStringLiteral(".");
}

QString FiguresNotWorkedOut()
{
    return QStringLiteral("The figures could not be worked out from the amounts entered, so nothing has been saved. "
                          "Please check the amounts and try again.");
}

} // namespace common
