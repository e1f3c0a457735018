#include "common/NumberRange.h"

#include "runtime/Error.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace common {

QString RangeText(zv::VarType column)
{
    switch (column) {
    case zv::VarType::Integer: return QStringLiteral("-32,768 to 32,767");
    case zv::VarType::Long: return QStringLiteral("-2,147,483,648 to 2,147,483,647");
    case zv::VarType::Currency: return QStringLiteral("-922,337,203,685,477.5807 to 922,337,203,685,477.5807");
    default: return QStringLiteral("-1.79E+308 to 1.79E+308");
    }
}

QString OutOfRange(const QString &caption, double value, zv::VarType column)
{
    if (zv::Fits(value, column))
        return QString();
    return caption + QStringLiteral(" is out of range. Please enter a number from ") + RangeText(column) +
           QStringLiteral(".");
}

namespace {

// A box's number: the text whole when it is a number ("$1,250.00"), else its leading number; nothing
// for an empty box, infinity beyond a Double.
std::optional<double> BoxNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    try {
        const zv::Variant v(trimmed);
        return zv::IsNumeric(v) ? zv::CDbl(v) : zv::Val(trimmed);
    } catch (const zv::Error &) {
        return std::numeric_limits<double>::infinity();
    }
}

QString Figure(double value)
{
    return QLocale(QLocale::English).toString(value, 'f', value == std::floor(value) ? 0 : 2);
}

} // namespace

QString OutOfRange(const QString &caption, const QString &text, zv::VarType column)
{
    const std::optional<double> value = BoxNumber(text);
    return value ? OutOfRange(caption, *value, column) : QString();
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
    if (!box || std::isnan(*box))
        return QString();
    const double value = *box;
    const bool aboveLow = bounds.lowIncluded ? value >= bounds.low : value > bounds.low;
    const bool belowHigh = bounds.highIncluded ? value <= bounds.high : value < bounds.high;
    if (aboveLow && belowHigh)
        return QString();
    return caption + QStringLiteral(" is out of range. Please enter a number ") + BoundsText(bounds) +
           QStringLiteral(".");
}

} // namespace common
