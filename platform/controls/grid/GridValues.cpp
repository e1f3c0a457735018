#include "controls/grid/GridValues.h"

#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "runtime/Value.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace zv::controls::detail {

namespace {

// Totals, sorts and drawing read the same texts again and again; each distinct text is parsed once
// while the regional settings stay as they were. Only the user-interface thread draws and totals.
struct NumberCache {
    QHash<QString, double> values; // NaN: the text is no number
    QString decimal, grouping, symbol, negative;

    bool Current(const zv::RegionalSettings &rs) const
    {
        return rs.decimal == decimal && rs.grouping == grouping && rs.currencySymbol == symbol &&
               rs.negativeCurrency == negative;
    }
};

constexpr qsizetype kCacheLimit = 200000;

// The texts the program writes itself ("-$1,234.56", "1,234.5678", "12"): an optional minus, an optional
// currency symbol, whole digits grouped between digits, an optional regional decimal and fraction, no
// more than 15 digits. Their value is the digits over a power of ten, which is the nearest double to the
// decimal as the full reader makes it. False for any other text, which the full reader then reads.
bool ReadPlainNumber(const QString &text, const zv::RegionalSettings &rs, double &value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const QChar *p = text.constData(), *end = p + text.size();
    const bool negative = p < end && *p == QLatin1Char('-');
    if (negative)
        ++p;
    const QString &symbol = rs.currencySymbol;
    if (!symbol.isEmpty() && end - p > symbol.size() && QStringView(p, symbol.size()) == symbol)
        p += symbol.size();
    const QChar decimal = rs.decimal.size() == 1 ? rs.decimal[0] : QLatin1Char('.');
    const QChar grouping = rs.grouping.size() == 1 ? rs.grouping[0] : QChar();
    if (!rs.decimal.isEmpty() && rs.decimal.size() != 1)
        return false;
    if (!rs.grouping.isEmpty() && (rs.grouping.size() != 1 || grouping == decimal))
        return false;
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false, any = false;
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        if (c >= u'0' && c <= u'9') {
            if (mantissa != 0 || c != u'0')
                ++digits;
            mantissa = mantissa * 10 + (c - u'0');
            if (point)
                ++fraction;
            any = true;
            if (digits > 15 || fraction > 15)
                return false;
        } else if (*p == decimal && !point) {
            point = true;
        } else if (!grouping.isNull() && *p == grouping && !point && any && p + 1 < end && p[1].isDigit() &&
                   p[1].unicode() <= u'9') {
        } else {
            return false;
        }
    }
    if (!any)
        return false;
    value = double(mantissa) / kPowers[fraction];
    if (negative && mantissa != 0)
        value = -value;
    return true;
}

} // namespace

bool ReadNumber(const QString &text, double &value)
{
    if (text.isEmpty())
        return false;
    static NumberCache cache;
    const auto &rs = zv::RegionalSettings::Current();
    if (ReadPlainNumber(text, rs, value))
        return true;
    if (!cache.Current(rs) || cache.values.size() > kCacheLimit) {
        cache.values.clear();
        cache.decimal = rs.decimal;
        cache.grouping = rs.grouping;
        cache.symbol = rs.currencySymbol;
        cache.negative = rs.negativeCurrency;
    }
    const auto it = cache.values.constFind(text);
    double v = 0;
    if (it != cache.values.constEnd()) {
        v = *it;
    } else {
        if (!zv::TryParseNumber(text, v))
            v = std::numeric_limits<double>::quiet_NaN();
        cache.values.insert(text, v);
    }
    if (std::isnan(v))
        return false;
    value = v;
    return true;
}

bool ReadDate(const QString &text, double &serial)
{
    if (text.isEmpty())
        return false;
    zv::Date d;
    if (!zv::TryParseDate(text, d))
        return false;
    serial = d.Serial();
    return true;
}

QString FormatNumber(double value, const QString &format)
{
    if (format.compare(QLatin1String("number"), Qt::CaseInsensitive) == 0) {
        QString text = zv::Format(zv::Variant(value), QStringLiteral("#,##0.####"));
        const QString decimal = zv::RegionalSettings::Current().decimal;
        if (!decimal.isEmpty() && text.endsWith(decimal))
            text.chop(decimal.size());
        return text;
    }
    if (format.isEmpty())
        return zv::CStr(zv::Variant(value));
    return zv::Format(zv::Variant(value), format);
}

QString FormatDateSerial(double serial, const QString &format)
{
    return zv::Format(zv::Variant(zv::Date(serial)), format);
}

bool ReadsTrue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.isEmpty() || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    double v = 0;
    return ReadNumber(t, v) && v != 0;
}

} // namespace zv::controls::detail
