#include "common/NumberRange.h"

#include "runtime/Error.h"

#include <limits>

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

QString OutOfRange(const QString &caption, const QString &text, zv::VarType column)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    double value = 0;
    try {
        const zv::Variant v(trimmed);
        value = zv::IsNumeric(v) ? zv::CDbl(v) : zv::Val(trimmed);
    } catch (const zv::Error &) {
        // Beyond a Double: no column holds it.
        return OutOfRange(caption, std::numeric_limits<double>::infinity(), column);
    }
    return OutOfRange(caption, value, column);
}

} // namespace common
