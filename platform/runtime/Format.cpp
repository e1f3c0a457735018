#include "runtime/Format.h"
#include "runtime/Error.h"
#include "runtime/Internal.h"
#include "runtime/Regional.h"

namespace zv {

namespace {

const char *const MonthLong[] = {"January", "February", "March", "April", "May", "June", "July",
                                 "August", "September", "October", "November", "December"};
const char *const DayLong[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

QString MonthName(int m, bool abbreviated)
{
    QString s = QLatin1String(MonthLong[m - 1]);
    return abbreviated ? s.left(3) : s;
}

QString DayName(int weekday, bool abbreviated)
{
    QString s = QLatin1String(DayLong[weekday - 1]);
    return abbreviated ? s.left(3) : s;
}

QString Two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

int RunLength(const QString &f, qsizetype i)
{
    qsizetype j = i;
    while (j < f.size() && f[j] == f[i])
        ++j;
    return static_cast<int>(j - i);
}

struct Parts {
    int year, month, day, hour, minute, second, weekday;
};

Parts PartsOf(Date d)
{
    long day = 0;
    int secs = 0;
    detail::SplitSerial(d.Serial(), day, secs);
    QDate q = QDate::fromJulianDay(day + 2415019);
    return {q.year(), q.month(), q.day(), secs / 3600, secs / 60 % 60, secs % 60, q.dayOfWeek() % 7 + 1};
}

} // namespace

QString FormatPicture(const Variant &value, const QString &fmt)
{
    if (value.IsNull() || value.IsEmpty())
        return QString(QLatin1String(""));
    const QString f = fmt.isEmpty() ? RegionalSettings::Current().shortDate : fmt;
    Parts p = PartsOf(CDate(value));
    // "h"/"hh" count twelve hours only beside an AM/PM marker, as the picker shows them
    const bool twelve = f.contains(QLatin1Char('t'));
    QString out;
    for (qsizetype i = 0; i < f.size();) {
        QChar c = f[i];
        int n = RunLength(f, i);
        switch (c.unicode()) {
        case 'd':
            if (n == 1) out += QString::number(p.day);
            else if (n == 2) out += Two(p.day);
            else out += DayName(p.weekday, n == 3);
            break;
        case 'M':
            if (n == 1) out += QString::number(p.month);
            else if (n == 2) out += Two(p.month);
            else out += MonthName(p.month, n == 3);
            break;
        case 'y':
            if (n == 1) out += QString::number(p.year % 10);
            else if (n == 2) out += Two(p.year % 100);
            else out += QString::number(p.year);
            break;
        case 'h':
        case 'H': {
            int h = p.hour;
            if (c == QLatin1Char('h') && twelve)
                h = h % 12 == 0 ? 12 : h % 12;
            out += n >= 2 ? Two(h) : QString::number(h);
            break;
        }
        case 'm': out += n >= 2 ? Two(p.minute) : QString::number(p.minute); break;
        case 's': out += n >= 2 ? Two(p.second) : QString::number(p.second); break;
        case 't':
            out += p.hour < 12 ? (n >= 2 ? QStringLiteral("AM") : QStringLiteral("A"))
                               : (n >= 2 ? QStringLiteral("PM") : QStringLiteral("P"));
            break;
        case '\'': {
            qsizetype j = f.indexOf(QLatin1Char('\''), i + 1);
            if (j < 0)
                j = f.size();
            out += f.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        default:
            out += f.mid(i, n);
            break;
        }
        i += n;
    }
    return out;
}

} // namespace zv
