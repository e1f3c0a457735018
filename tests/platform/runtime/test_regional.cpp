#include "CLocale.h"
#include "QStringPrinter.h"
#include "RegionalGuard.h"
#include "runtime/Format.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace zv;

namespace {

// 5 March 2024: the day and the month differ, so a date read the wrong way round shows.
const Date March5 = Date::FromYMD(2024, 3, 5);

struct LocaleCase {
    const char *name;
    const char *positive, *negative; // 1234.56 and -1234.56 as "Currency"
    const char *number; // 1234.5678 as "#,##0.00##"
    const char *shortDate; // 5 March 2024 as "Short Date"
    const char *typed; // 5 March 2024 as a user of the locale types it
};

// Qt's locale data: de_DE "1.234,56 €" with "dd.MM.yy"; en_US "$1,234.56" (its bracketed negative is the
// accountants' form) with "M/d/yy"; en_GB "£" with "dd/MM/yyyy"; en_AU "d/M/yy"; fr_FR a narrow
// no-break space between thousands. Days and months are written with two digits, years with four.
const LocaleCase kLocales[] = {
    {"de_DE.UTF-8", "1.234,56 €", "-1.234,56 €", "1.234,5678", "05.03.2024", "5.3.2024"},
    {"en_US.UTF-8", "$1,234.56", "-$1,234.56", "1,234.5678", "03/05/2024", "3/5/2024"},
    {"en_GB.UTF-8", "£1,234.56", "-£1,234.56", "1,234.5678", "05/03/2024", "5/3/2024"},
    {"en_AU.UTF-8", "$1,234.56", "-$1,234.56", "1,234.5678", "05/03/2024", "5/3/2024"},
    {"fr_FR.UTF-8", "1\u202F234,56 €", "-1\u202F234,56 €", "1\u202F234,5678", "05/03/2024", "5/3/2024"},
    {"C", "$1,234.56", "-$1,234.56", "1,234.5678", "05/03/2024", "5/3/2024"},
    {"POSIX", "$1,234.56", "-$1,234.56", "1,234.5678", "05/03/2024", "5/3/2024"},
    {"C.UTF-8", "$1,234.56", "-$1,234.56", "1,234.5678", "05/03/2024", "5/3/2024"},
};

} // namespace

TEST(RegionalFromLocale, EachLocaleWritesItsFormsAndReadsThemBack)
{
    for (const LocaleCase &c : kLocales) {
        SCOPED_TRACE(c.name);
        RegionalGuard guard(RegionalSettings::FromLocale(QString::fromLatin1(c.name)));
        EXPECT_EQ(Format(Variant(1234.56), "Currency"), QString::fromUtf8(c.positive));
        EXPECT_EQ(FormatCurrency(Variant(-1234.56)), QString::fromUtf8(c.negative));
        EXPECT_EQ(Format(Variant(1234.5678), "#,##0.00##"), QString::fromUtf8(c.number));
        EXPECT_EQ(Format(Variant(March5), "Short Date"), QString::fromUtf8(c.shortDate));
        EXPECT_EQ(FormatPicture(Variant(March5), RegionalSettings::Current().shortDate),
                  QString::fromUtf8(c.shortDate));
        for (const char *written : {c.positive, c.negative, c.number}) {
            double back = 0;
            ASSERT_TRUE(TryParseNumber(QString::fromUtf8(written), back)) << written;
            EXPECT_DOUBLE_EQ(std::abs(back), written == c.number ? 1234.5678 : 1234.56) << written;
            EXPECT_EQ(back < 0, written == c.negative) << written;
        }
        for (const char *written : {c.shortDate, c.typed}) {
            Date back;
            ASSERT_TRUE(TryParseDate(QString::fromUtf8(written), back)) << written;
            EXPECT_EQ(back, March5) << written;
        }
    }
}

TEST(RegionalFromLocale, NoRegionalSettingsGiveTheDefaults)
{
    const RegionalSettings d = RegionalSettings::Defaults();
    for (const char *name : {"C", "POSIX", "C.UTF-8", "", "xx_YY", "en_AU.UTF-8", "en_AU"}) {
        SCOPED_TRACE(name);
        const RegionalSettings r = RegionalSettings::FromLocale(QString::fromLatin1(name));
        EXPECT_EQ(r.currencySymbol, d.currencySymbol);
        EXPECT_EQ(r.negativeCurrency, d.negativeCurrency);
        EXPECT_EQ(r.decimal, d.decimal);
        EXPECT_EQ(r.grouping, d.grouping);
        EXPECT_EQ(r.shortDate, d.shortDate);
        EXPECT_EQ(r.dayFirst, d.dayFirst);
    }
}

TEST(RegionalFromLocale, MonthFirstAndYearFirstOrders)
{
    const struct {
        const char *name, *shortDate;
        bool dayFirst;
    } cases[] = {
        {"en_US", "MM/dd/yyyy", false}, {"de_DE", "dd.MM.yyyy", true},  {"sv_SE", "yyyy-MM-dd", false},
        {"nl_NL", "dd-MM-yyyy", true},  {"ja_JP", "yyyy/MM/dd", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RegionalSettings r = RegionalSettings::FromLocale(QString::fromLatin1(c.name));
        EXPECT_EQ(r.shortDate, QString::fromLatin1(c.shortDate));
        EXPECT_EQ(r.dayFirst, c.dayFirst);
    }
    // Typed with no year: "3/5" is 5 March month-first, 3 May day-first (the clock's year, 2024).
    {
        RegionalGuard guard(RegionalSettings::FromLocale(QStringLiteral("en_US")));
        Date d;
        ASSERT_TRUE(TryParseDate(QStringLiteral("3/5"), d));
        EXPECT_EQ(d, March5);
    }
    RegionalGuard guard(RegionalSettings::FromLocale(QStringLiteral("en_GB")));
    Date d;
    ASSERT_TRUE(TryParseDate(QStringLiteral("3/5"), d));
    EXPECT_EQ(d, Date::FromYMD(2024, 5, 3));
}

TEST(RegionalFromEnvironment, EachPartFollowsItsVariableAndLcAllWins)
{
    const struct {
        std::vector<std::pair<const char *, const char *>> env;
        const char *symbol, *decimal, *shortDate;
    } cases[] = {
        {{}, "$", ".", "dd/MM/yyyy"},
        {{{"LANG", "de_DE.UTF-8"}}, "€", ",", "dd.MM.yyyy"},
        // Money from LC_MONETARY, numbers and dates from LANG.
        {{{"LANG", "en_US.UTF-8"}, {"LC_MONETARY", "de_DE.UTF-8"}}, "€", ".", "MM/dd/yyyy"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}, {"LC_TIME", "en_GB.UTF-8"}}, "$", ",", "dd/MM/yyyy"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}, {"LC_MONETARY", "de_DE.UTF-8"}}, "£", ".", "dd/MM/yyyy"},
        // An empty variable is no setting; C in LC_ALL is the defaults whatever else is set.
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}}, "€", ",", "dd.MM.yyyy"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C.UTF-8"}}, "$", ".", "dd/MM/yyyy"},
    };
    for (const auto &c : cases) {
        QProcessEnvironment env(QProcessEnvironment::InheritFromParent);
        env.clear();
        for (const auto &[name, value] : c.env)
            env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        SCOPED_TRACE(env.toStringList().join(' ').toStdString());
        const RegionalSettings r = RegionalSettings::FromEnvironment(env);
        EXPECT_EQ(r.currencySymbol, QString::fromUtf8(c.symbol));
        EXPECT_EQ(r.decimal, QString::fromLatin1(c.decimal));
        EXPECT_EQ(r.shortDate, QString::fromLatin1(c.shortDate));
    }
}

// Month and day names, and the long date, in the language of the locale that sets the dates: a month
// named alone as a heading names it ("grudzień 2026"), one beside its day as a date does ("5 grudnia").
TEST(RegionalFromLocale, MonthsAndDaysAreNamedInTheLocalesLanguage)
{
    const Date december5 = Date::FromYMD(2026, 12, 5); // a Saturday
    const struct {
        const char *name;
        const char *heading; // "mmmm yyyy"
        const char *shortMonth; // "mmm yy": the short name standing alone ("Dez", beside a day "Dez.")
        const char *longDate; // "Long Date"
        const char *picture; // "ddd dd MMM yyyy"
    } cases[] = {
        {"de_DE", "Dezember 2026", "Dez 26", "Samstag, 5. Dezember 2026", "Sa. 05 Dez. 2026"},
        {"fr_FR", "décembre 2026", "déc. 26", "samedi 5 décembre 2026", "sam. 05 déc. 2026"},
        {"pl_PL", "grudzień 2026", "gru 26", "sobota, 5 grudnia 2026", "sob. 05 gru 2026"},
        {"en_US", "December 2026", "Dec 26", "Saturday, December 5, 2026", "Sat 05 Dec 2026"},
        {"C", "December 2026", "Dec 26", "Saturday, 5 December 2026", "Sat 05 Dec 2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RegionalGuard guard(RegionalSettings::FromLocale(QString::fromLatin1(c.name)));
        EXPECT_EQ(Format(Variant(december5), "mmmm yyyy"), QString::fromUtf8(c.heading));
        EXPECT_EQ(Format(Variant(december5), "mmm yy"), QString::fromUtf8(c.shortMonth));
        EXPECT_EQ(Format(Variant(december5), "Long Date"), QString::fromUtf8(c.longDate));
        EXPECT_EQ(FormatPicture(Variant(december5), "ddd dd MMM yyyy"), QString::fromUtf8(c.picture));
        // Each reads back as the date it was written from.
        for (const char *written : {c.longDate, c.picture}) {
            Date back;
            ASSERT_TRUE(TryParseDate(QString::fromUtf8(written), back)) << written;
            EXPECT_EQ(back, december5) << written;
        }
    }
}

// A date typed with its month named in the user's language, whole, shortened or without its accents, or
// in English; a name of another language is no month.
TEST(RegionalFromLocale, ADateTypedWithAMonthNameInTheUsersLanguageIsRead)
{
    const struct {
        const char *locale, *typed;
        int month; // of 5 ... 2026; 0: not a date
    } cases[] = {
        {"de_DE", "5 März 2026", 3},      {"de_DE", "5. März 2026", 3},     {"de_DE", "5 Marz 2026", 3},
        {"de_DE", "5 MÄR 2026", 3},       {"de_DE", "5. Okt. 2026", 10},    {"de_DE", "5 Mai 2026", 5},
        {"de_DE", "5 March 2026", 3},     {"de_DE", "5 mars 2026", 0},      {"fr_FR", "5 mars 2026", 3},
        {"fr_FR", "5 décembre 2026", 12}, {"fr_FR", "5 decembre 2026", 12}, {"fr_FR", "5 févr. 2026", 2},
        {"fr_FR", "5 juil. 2026", 7},     {"fr_FR", "5 jui 2026", 0}, // juin or juillet
        {"fr_FR", "5 März 2026", 0},      {"fr_FR", "5 May 2026", 5},       {"es_ES", "5 de mayo de 2026", 5},
        {"C", "5 März 2026", 0},          {"C", "5 Mar 2026", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        RegionalGuard guard(RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        Date read;
        const bool isDate = TryParseDate(QString::fromUtf8(c.typed), read);
        EXPECT_EQ(isDate, c.month != 0);
        if (isDate && c.month) {
            EXPECT_EQ(read, Date::FromYMD(2026, c.month, 5));
        }
    }
}

// Lakhs and crores where the locale groups so, in money and numbers alike, read back as written.
TEST(RegionalFromLocale, TheIndianGroupingIsWrittenAndRead)
{
    RegionalGuard guard(RegionalSettings::FromLocale(QStringLiteral("en_IN")));
    EXPECT_EQ(FormatCurrency(Variant(-12345678.9)), QString::fromUtf8("-₹1,23,45,678.90"));
    EXPECT_EQ(FormatNumber(Variant(123456.78), 2), "1,23,456.78");
    EXPECT_EQ(Format(Variant(1234567.0), "#,##0"), "12,34,567");
    EXPECT_EQ(Format(Variant(999.5), "#,##0.00"), "999.50");
    EXPECT_EQ(Format(Variant(1000.0), "#,##0"), "1,000");
    double back = 0;
    ASSERT_TRUE(TryParseNumber(QStringLiteral("12,34,567"), back));
    EXPECT_EQ(back, 1234567);
}

// A user's own decimal or grouping symbol over the locale's: a number has one meaning, so one symbol set to
// the other's takes the pair, and both set alike are refused, the locale's pair kept.
TEST(RegionalOverride, OneSymbolSetAsTheOtherTakesThePairAndBothAlikeAreRefused)
{
    const struct {
        const char *locale, *decimal, *grouping; // the user's ("" none)
        bool taken;
        const char *shown; // -1234.56 as money
        const char *typed; // 1234.56 as the user now types it
    } cases[] = {
        {"en_US", ",", "", true, "-$1.234,56", "1.234,56"},
        {"en_US", "", ".", true, "-$1.234,56", "1.234,56"},
        {"de_DE", ".", "", true, "-1,234.56 €", "1,234.56"},
        {"de_DE", "", ",", true, "-1,234.56 €", "1,234.56"},
        {"en_US", ",", " ", true, "-$1 234,56", "1 234,56"},
        {"en_US", ".", "", true, "-$1,234.56", "1,234.56"}, // the locale's own
        {"en_US", ",", ",", false, "-$1,234.56", "1,234.56"},
        {"de_DE", ".", ".", false, "-1.234,56 €", "1.234,56"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " decimal \"" + c.decimal + "\" grouping \"" + c.grouping + "\"");
        RegionalSettings r = RegionalSettings::FromLocale(QString::fromLatin1(c.locale));
        EXPECT_EQ(r.OverrideNumberSymbols(QString::fromLatin1(c.decimal), QString::fromLatin1(c.grouping)), c.taken);
        RegionalGuard guard(r);
        EXPECT_EQ(FormatCurrency(Variant(-1234.56)), QString::fromUtf8(c.shown));
        double read = 0;
        ASSERT_TRUE(TryParseNumber(QString::fromLatin1(c.typed), read));
        EXPECT_DOUBLE_EQ(read, 1234.56);
    }
}

// A process started in a decimal-comma locale, as the program and its tools are: the regional settings take
// the locale's decimal, while the C library's conversions (what a spreadsheet writer prints into its cells,
// what a reader of a file's numbers takes) keep the point and the characters stay the locale's.
TEST(RegionalProcess, TheCLibraryKeepsThePointInEveryLocale)
{
    const struct {
        const char *name, *decimal;
    } cases[] = {{"de_DE.UTF-8", ","}, {"fr_FR.UTF-8", ","}, {"en_US.UTF-8", "."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto env = zvtest::LocaleEnvironment(QString::fromLatin1(c.name));
        if (!env)
            GTEST_SKIP() << c.name << " is not generated and localedef cannot build it";
        QProcess probe;
        probe.setProcessEnvironment(*env);
        probe.start(QStringLiteral(ZV_LOCALE_PROBE), {});
        ASSERT_TRUE(probe.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()),
                  QStringLiteral("39.32 read %1 %2\n").arg(QLatin1String(c.decimal), QLatin1String(c.name)));
    }
}
