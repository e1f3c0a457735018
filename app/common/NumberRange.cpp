#include "common/NumberRange.h"

#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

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

// The grouping of a text, checked against how the program groups: one to three digits, then groups
// of exactly three, in the whole part only.
bool GroupedAsShown(const QString &text)
{
    const QString &grouping = zv::RegionalSettings::Current().grouping;
    if (grouping.isEmpty() || !text.contains(grouping))
        return true;
    qsizetype i = 0;
    while (i < text.size() && !Digit(text[i]))
        ++i;
    int run = 0;
    bool grouped = false;
    while (i < text.size()) {
        if (Digit(text[i])) {
            ++run;
            ++i;
        } else if (QStringView(text).mid(i).startsWith(grouping)) {
            if (grouped ? run != 3 : run < 1 || run > 3)
                return false;
            grouped = true;
            run = 0;
            i += grouping.size();
        } else {
            break;
        }
    }
    return (!grouped || run == 3) && !QStringView(text).mid(i).contains(grouping);
}

QString NotANumber(const QString &caption, const QString &range)
{
    return caption + QStringLiteral(" is not a number. Please enter a number ") + range + QStringLiteral(".");
}

QString Figure(double value)
{
    return QLocale(QLocale::English).toString(value, 'f', value == std::floor(value) ? 0 : 2);
}

} // namespace

QString RangeText(zv::VarType column, Sign sign)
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

std::optional<double> BoxNumber(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('%'));
    plain = plain.trimmed();
    if (plain.isEmpty())
        return text.trimmed().isEmpty() ? std::nullopt : std::optional(std::numeric_limits<double>::quiet_NaN());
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
        return NotANumber(caption, QStringLiteral("from ") + RangeText(column, sign));
    return OutOfRange(caption, *value, column, sign);
}

QString AmountAsKept(double value)
{
    int places = 2;
    while (places < 4 &&
           zv::Round(value, places, zv::Rounding::HalfEven) != zv::Round(value, 4, zv::Rounding::HalfEven))
        ++places;
    return zv::FormatCurrency(zv::Variant(value), places);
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
        return NotANumber(caption, BoundsText(bounds));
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
