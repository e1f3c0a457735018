#include "controls/grid/GridValues.h"

#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "runtime/Value.h"

#include <cmath>

namespace zv::controls::detail {

namespace {

// Only a text with a decimal digit, or a radix literal ("&H1F"), can be a number: words, dashes and empty
// figures are passed over without the full reader.
bool MayBeNumber(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            return true;
        if (c == QLatin1Char('&'))
            return true;
    }
    return false;
}

} // namespace

// The program's own texts, money in every regional form included, take the runtime's short cut. Nothing is
// kept per text: the grid holds each text already, and a copy of every one past the short cut, on each thread
// that read it, cost a large German grid a hundred megabytes.
bool ReadNumber(const QString &text, double &value)
{
    if (text.isEmpty())
        return false;
    if (zv::TryParsePlainNumber(text, value))
        return true;
    double v = 0;
    if (!MayBeNumber(text) || !zv::TryParseNumber(text, v))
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
