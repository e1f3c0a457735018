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
// while the regional settings stay as they were. Totals are read on several threads: each thread keeps
// its own.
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

} // namespace

bool ReadNumber(const QString &text, double &value)
{
    if (text.isEmpty())
        return false;
    thread_local NumberCache cache;
    const auto &rs = zv::RegionalSettings::Current();
    if (zv::TryParsePlainNumber(text, value))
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
        // A text read in place (a view of the grid's storage) is copied into the cache.
        cache.values.insert(QString(text.constData(), text.size()), v);
    }
    if (std::isnan(v))
        return false;
    value = v;
    return true;
}

// The parsers take a QString: the grid's texts are lent to them in place, never kept.
static QString Lent(QStringView text)
{
    return QString::fromRawData(text.data(), text.size());
}

bool ReadNumber(QStringView text, double &value)
{
    return !text.isEmpty() && ReadNumber(Lent(text), value);
}

bool ReadDate(QStringView text, double &serial)
{
    if (text.isEmpty())
        return false;
    zv::Date d;
    if (!zv::TryParseDate(Lent(text), d))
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
    // The totals' usual format, without reading the format's name again for every total.
    if (std::isfinite(value) && format.compare(QLatin1String("currency"), Qt::CaseInsensitive) == 0)
        return zv::FormatCurrency(zv::Variant(value), zv::RegionalSettings::Current().currencyDigits);
    return zv::Format(zv::Variant(value), format);
}

QString FormatDateSerial(double serial, const QString &format)
{
    return zv::Format(zv::Variant(zv::Date(serial)), format);
}

bool IsDatePicture(const QString &format)
{
    bool datePart = false;
    for (const QChar c : format) {
        switch (c.toLower().unicode()) {
        case 'd':
        case 'y': datePart = true; break;
        case 'm':
        case 'h':
        case 'n':
        case 's':
        case 'w':
        case 'q':
        case 't':
        case 'a':
        case 'p':
        case '/':
        case '.':
        case '-':
        case ':':
        case ',':
        case ' ': break;
        default: return false;
        }
    }
    return datePart;
}

bool ReadsTrue(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.isEmpty() || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    double v = 0;
    return ReadNumber(t, v) && v != 0;
}

} // namespace zv::controls::detail
