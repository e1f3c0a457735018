#pragma once
// Regional settings: one object for the process. Nothing reads QLocale::system(); start-up loads the
// values from the registry's "Config" section, tests pin them.
#include <QString>

namespace zv {

struct RegionalSettings {
    bool dayFirst = true; // dates typed and read day-first
    QString shortDate = QStringLiteral("dd/MM/yyyy"); // picture dialect (MM month, mm minute)
    QString currencySymbol = QStringLiteral("$");
    QString negativeCurrency = QStringLiteral("-$1.00"); // the sample form: "-$1.00", "($1.00)", "$-1.00", "-1.00$" ...
    QString grouping = QStringLiteral(",");
    QString decimal = QStringLiteral(".");
    int twoDigitYearStart = 1930; // "29" is 2029, "30" is 1930
    QString longTime = QStringLiteral("h:mm:ss tt"); // picture dialect; the time part of a date as text
    QString longDate = QStringLiteral("dddd, d MMMM yyyy"); // picture dialect
    int currencyDigits = 2; // decimals of "Currency" and FormatCurrency's default
    int numberDigits = 2; // decimals of FormatNumber's default

    static const RegionalSettings &Current();
    static void SetCurrent(const RegionalSettings &settings);
    static RegionalSettings Defaults() { return RegionalSettings(); }
};

} // namespace zv
