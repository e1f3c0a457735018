#include "runtime/Regional.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <atomic>
#include <clocale>
#include <cstring>

namespace zv {

namespace {
RegionalSettings &Store()
{
    static RegionalSettings s;
    return s;
}

std::atomic<std::uint64_t> generation{1};

// The locale a name stands for; nothing for C, POSIX and names Qt does not know.
bool LocaleOf(const QString &name, QLocale &out)
{
    QString n = name.trimmed();
    // "de_DE.UTF-8@euro": the codeset and modifier say nothing of the forms.
    n = n.left(n.indexOf(QLatin1Char('@'))).left(n.indexOf(QLatin1Char('.')));
    if (n.isEmpty() || n == QLatin1String("C") || n == QLatin1String("POSIX"))
        return false;
    out = QLocale(n);
    return out.language() != QLocale::C;
}

// Spaces that only keep a number and its symbol together are written as plain ones, so the text reads
// back as typed; marks that only steer the direction of the text are left out.
QString Plain(QString text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QChar(0x00A0) || c == QChar(0x202F))
            out += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Format)
            out += c;
    }
    return out;
}

// The locale's negative money as the sample form the formatter reads ("-$1.00", "-1.00 $", "$ -1.00").
// The bracketed form is the accountants' one; the locale's own money writes a minus in its place. A form
// that cannot be told apart (digits of another script) keeps the default.
QString NegativeFormOf(const QLocale &l, const QString &fallback)
{
    QString form = Plain(l.toCurrencyString(-1.0, QStringLiteral("$"), 2));
    const QString sign = Plain(l.negativeSign());
    if (!sign.isEmpty() && sign != QLatin1String("-"))
        form.replace(sign, QStringLiteral("-"));
    form.replace(Plain(l.toString(1.0, 'f', 2)), QStringLiteral("1.00"));
    if (form.startsWith(QLatin1Char('(')) && form.endsWith(QLatin1Char(')')))
        form = QLatin1Char('-') + form.mid(1, form.size() - 2);
    if (form.count(QLatin1String("1.00")) != 1 || form.count(QLatin1Char('$')) != 1 ||
        form.count(QLatin1Char('-')) != 1)
        return fallback;
    return form;
}

// The locale's order of day, month and year with its separator, written with two-digit days and months
// and four-digit years: a two-digit year is no year in a record that spans decades, and even widths keep
// a column of dates aligned.
bool ShortDateOf(const QLocale &l, QString &picture, bool &dayFirst)
{
    const QString f = l.dateFormat(QLocale::ShortFormat);
    QString order, separator;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
            if (!order.contains(c))
                order += c;
        } else if (order.size() == 1 && c.category() != QChar::Other_Format) {
            separator += c;
        }
    }
    separator = Plain(separator);
    if (order.size() != 3 || separator.isEmpty() || separator.contains(QLatin1Char('\'')))
        return false;
    picture.clear();
    for (const QChar c : order) {
        if (!picture.isEmpty())
            picture += separator;
        picture += c == QLatin1Char('d')   ? QStringLiteral("dd")
                   : c == QLatin1Char('M') ? QStringLiteral("MM")
                                           : QStringLiteral("yyyy");
    }
    dayFirst = order.indexOf(QLatin1Char('d')) < order.indexOf(QLatin1Char('M'));
    return true;
}

// The size of the groups above the lowest one, as the locale writes a large number: 3 for most, 2 where
// lakhs and crores are grouped ("12,34,56,789").
int UpperGroupsOf(const QLocale &l)
{
    const QString grouping = l.groupSeparator();
    if (grouping.isEmpty())
        return 3;
    const QStringList groups = l.toString(qlonglong(123456789)).split(grouping);
    return groups.size() >= 3 && groups[groups.size() - 2].size() == 2 ? 2 : 3;
}

void AtApplicationStart()
{
    KeepCNumberConversions();
}

} // namespace

// Right after the application object has put the process into the environment's locale.
Q_COREAPP_STARTUP_FUNCTION(AtApplicationStart)

void KeepCNumberConversions()
{
    // Asking is harmless beside other threads' conversions; only a change writes the process's locale.
    const char *now = std::setlocale(LC_NUMERIC, nullptr);
    if (!now || std::strcmp(now, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
}

// Set once at start-up (and by tests) on the user-interface thread, before anything formats.
const RegionalSettings &RegionalSettings::Current()
{
    return Store();
}

void RegionalSettings::SetCurrent(const RegionalSettings &settings)
{
    KeepCNumberConversions();
    Store() = settings;
    generation.fetch_add(1, std::memory_order_release);
}

std::uint64_t RegionalSettings::Generation()
{
    return generation.load(std::memory_order_acquire);
}

RegionalSettings RegionalSettings::FromLocales(const QString &monetary, const QString &numeric, const QString &time)
{
    RegionalSettings r;
    QLocale l;
    if (LocaleOf(monetary, l)) {
        const QString symbol = Plain(l.currencySymbol(QLocale::CurrencySymbol)).trimmed();
        if (!symbol.isEmpty())
            r.currencySymbol = symbol;
        r.negativeCurrency = NegativeFormOf(l, r.negativeCurrency);
    }
    if (LocaleOf(numeric, l)) {
        const QString decimal = l.decimalPoint(), grouping = l.groupSeparator();
        // Both or neither: a number must read one way.
        if (!decimal.isEmpty() && decimal != grouping) {
            r.decimal = decimal;
            r.grouping = grouping;
            r.upperGroups = UpperGroupsOf(l);
        }
    }
    if (LocaleOf(time, l)) {
        ShortDateOf(l, r.shortDate, r.dayFirst);
        r.longDate = Plain(l.dateFormat(QLocale::LongFormat));
        r.dateNames = l;
    }
    return r;
}

bool RegionalSettings::OverrideNumberSymbols(const QString &userDecimal, const QString &userGrouping)
{
    if (!userDecimal.isEmpty() && !userGrouping.isEmpty()) {
        if (userDecimal == userGrouping)
            return false;
        decimal = userDecimal;
        grouping = userGrouping;
    } else if (!userDecimal.isEmpty()) {
        if (userDecimal == grouping)
            grouping = decimal;
        decimal = userDecimal;
    } else if (!userGrouping.isEmpty()) {
        if (userGrouping == decimal)
            decimal = grouping;
        grouping = userGrouping;
    }
    return true;
}

RegionalSettings RegionalSettings::FromEnvironment(const QProcessEnvironment &env)
{
    auto name = [&env](const char *category) {
        for (const QString &variable :
             {QStringLiteral("LC_ALL"), QString::fromLatin1(category), QStringLiteral("LANG")}) {
            const QString value = env.value(variable);
            if (!value.isEmpty())
                return value;
        }
        return QString();
    };
    return FromLocales(name("LC_MONETARY"), name("LC_NUMERIC"), name("LC_TIME"));
}

} // namespace zv
