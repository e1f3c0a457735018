#pragma once
// Regional settings: one object for the process. Nothing reads QLocale::system(); start-up loads the
// values from the user's locale, found by its name in the environment, then lets the registry's "Config"
// section override each; tests pin them.
#include <QLocale>
#include <QProcessEnvironment>
#include <QString>
#include <cstdint>

namespace zv {

struct RegionalSettings {
    bool dayFirst = true; // dates typed and read day-first
    QString shortDate = QStringLiteral("dd/MM/yyyy"); // picture dialect (MM month, mm minute)
    QString currencySymbol = QStringLiteral("$");
    QString negativeCurrency = QStringLiteral("-$1.00"); // the sample form: "-$1.00", "($1.00)", "$-1.00", "-1.00$" ...
    QString grouping = QStringLiteral(",");
    int upperGroups = 3; // digits in each group left of the lowest three: 2 writes 12,34,567.89
    QString decimal = QStringLiteral(".");
    int twoDigitYearStart = 1930; // "29" is 2029, "30" is 1930
    QString longTime = QStringLiteral("h:mm:ss tt"); // picture dialect; the time part of a date as text
    QString longDate = QStringLiteral("dddd, d MMMM yyyy"); // picture dialect
    int currencyDigits = 2; // decimals of "Currency" and FormatCurrency's default
    int numberDigits = 2; // decimals of FormatNumber's default
    QLocale dateNames = QLocale::c(); // month and day names, read and written; the C locale's are English

    static const RegionalSettings &Current();
    static void SetCurrent(const RegionalSettings &settings);
    // Counts the calls of SetCurrent: what is worked out from the settings is worked out again when it moves.
    static std::uint64_t Generation();
    static RegionalSettings Defaults() { return RegionalSettings(); }

    // The settings of the locales named for money (LC_MONETARY), numbers (LC_NUMERIC) and dates
    // (LC_TIME), each through Qt's own locale data, so a locale the system has not generated works too.
    // C, POSIX, an empty name and a name Qt does not know keep the defaults of that part.
    static RegionalSettings FromLocales(const QString &monetary, const QString &numeric, const QString &time);
    static RegionalSettings FromLocale(const QString &name) { return FromLocales(name, name, name); }
    // Each part's locale as the C library finds it: LC_ALL, else the part's own LC_ variable, else LANG.
    static RegionalSettings FromEnvironment(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

    // A user's own decimal and grouping symbols over these (an empty one leaves its symbol as it is). A number
    // reads one way only: one symbol set to what the other is takes the pair, the other swapped in ("," alone
    // under en_US gives "1.234,56"); both set alike are refused, the pair kept as it was, and false returned.
    bool OverrideNumberSymbols(const QString &userDecimal, const QString &userGrouping);
};

// The C library's own number conversions (printf, strtod and the libraries built on them: the spreadsheet
// writer's cells) keep the point and no grouping whatever the user's locale, so what goes into or comes
// out of a file is in the file's form. Qt puts the process into the environment's locale as its
// application starts: every process linking this library has its numbers put back then, and SetCurrent
// does it again. The other parts (the characters above all) stay as the locale has them.
void KeepCNumberConversions();

} // namespace zv
