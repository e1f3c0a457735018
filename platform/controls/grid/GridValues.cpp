#include "controls/grid/GridValues.h"

#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "runtime/Value.h"

namespace zv::controls::detail {

bool ReadNumber(const QString &text, double &value)
{
    if (text.isEmpty())
        return false;
    return zv::TryParseNumber(text, value);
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

static QString NamedFormat(const QString &format)
{
    static const char *const names[] = {"General Number", "Currency", "Fixed", "Standard", "Percent", "Scientific",
                                        "General Date", "Long Date", "Medium Date", "Short Date", "Long Time",
                                        "Medium Time", "Short Time", "Yes/No", "True/False", "On/Off"};
    for (const char *name : names)
        if (format.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(name);
    return format;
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
    return zv::Format(zv::Variant(value), NamedFormat(format));
}

QString FormatDateSerial(double serial, const QString &format)
{
    return zv::Format(zv::Variant(zv::Date(serial)), NamedFormat(format));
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
