/*
 * Shared helpers that open and close recordsets, replace Null or blank database values, test and
 * create files, and read, write and round dates and numbers. Values read from a field pass through
 * the Null replacements, and typed text is converted back by the opposite helper before it is
 * stored. Many routines catch the program's own errors, report them and return an empty value,
 * while others let errors reach the caller, so check which kind you are calling. Some take their
 * text by reference and change the caller's copy.
 */
#include "common/modFunctions.h"

#include "common/Globals.h"
#include "common/LoggerAndMessages.h"
#include "common/NumberRange.h"
#include "registry/Registry.h"
#include "runtime/Clock.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "ui/Paths.h"
#include "ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>

namespace {
const QString kModule = QStringLiteral("modFunctions");
}

// ---- recordsets, fields, lists

std::unique_ptr<zv::db::Recordset> OpenRS(const QString &sql, int cursorType, int lockType, int options,
                                          const std::vector<zv::Variant> &params)
{
    // Set before the open, so the shared text still holds the statement when opening it fails.
    SqlText = sql;
    auto rs = std::make_unique<zv::db::Recordset>();
    try {
        rs->Open(sql, Globals::Portfolio(), cursorType, lockType, options, params);
    } catch (const zv::Error &e) {
        common::ReportOrRaise(kModule, QStringLiteral("OpenRS"), e);
    }
    // When the error above was reported and not raised, the caller still gets a non-null
    // recordset, but one whose open failed.
    return rs;
}

// Errors while closing are swallowed so that the pointer is always released and null afterwards. A
// null pointer is accepted, so a second call does nothing.
void CloseRS(std::unique_ptr<zv::db::Recordset> &rs)
{
    if (rs) {
        try {
            if (rs->IsOpen())
                rs->Close();
        } catch (...) {
        }
    }
    rs.reset();
}

// Only Null becomes an empty string; an Empty value passes through unchanged, unlike in
// FieldValue, which turns both into 0.
zv::Variant Nullfield(const zv::Variant &value)
{
    return value.IsNull() ? zv::Variant(QString()) : value;
}

QString NullfieldText(const zv::Variant &value)
{
    return zv::CStr(Nullfield(value));
}

zv::Variant Nullfield(const zv::db::Field &field)
{
    try {
        return Nullfield(field.Value());
    } catch (const zv::Error &e) {
        common::ReportOrRaise(kModule, QStringLiteral("Nullfield"), e);
        return zv::Variant();
    }
}

// Null, Empty and zero-length text become a 16-bit 0 so that arithmetic can go on. Other text,
// even a single blank, is returned as it is.
zv::Variant FieldValue(const zv::Variant &value)
{
    if (value.IsNull() || value.IsEmpty())
        return zv::Variant(std::int16_t(0));
    if (value.Type() == zv::VarType::String && value.AsString().isEmpty())
        return zv::Variant(std::int16_t(0));
    return value;
}

// Nothing is caught here, so an error reading the field goes to the caller, whereas the field form
// of Nullfield handles it itself.
zv::Variant FieldValue(const zv::db::Field &field)
{
    return FieldValue(field.Value());
}

// The way back to the database: empty text is stored as Null, or as 0 for a numeric column. The
// test is for zero length, so a text of blanks is not turned into Null.
zv::Variant NullIt(const QString &text, bool numeric)
{
    try {
        if (text.isEmpty())
            return numeric ? zv::Variant(std::int16_t(0)) : zv::Variant::Null();
        if (numeric)
            return zv::Variant(zv::Val(text));
        return zv::Variant(text);
    } catch (const zv::Error &e) {
        common::ReportOrRaise(kModule, QStringLiteral("NullIt"), e);
        return zv::Variant();
    }
}

// ---- files

QString StripIlligalChars(const QString &text, const QString &chars)
{
    // Characters are compared one by one with case counting: "a/b:c" with "/:" to strip gives
    // "abc".
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!chars.contains(c))
            kept += c;
    return kept;
}

QString fGetTempFile(const QString &extension)
{
    try {
        const QString folder = zv::ui::TempFolder();
        if (!QFileInfo(folder).isDir())
            zv::Raise(zv::err::PathNotFound);
        // A slash in the extension would place the file outside the temp folder, and a null
        // character cannot be part of a file name.
        if (extension.contains(QLatin1Char('/')) || extension.contains(QChar(0)))
            zv::Raise(zv::err::InvalidCall);
        for (int attempt = 0; attempt < 16; ++attempt) {
            // The reserving file is made with a random part and refused when it exists, so no other
            // program can predict or plant the name.
            QTemporaryFile reserve(folder + QStringLiteral("/jjrXXXXXX.TMP"));
            reserve.setAutoRemove(false);
            if (!reserve.open())
                zv::Raise(zv::err::FileAccess);
            const QString reserved = reserve.fileName();
            reserve.close();
            const QString title = QFileInfo(reserved).completeBaseName();
            const QString path = folder + QLatin1Char('/') + title + QLatin1Char('.') + extension;
            QFile result(path);
            // NewOnly makes the open fail if the name is already taken, so an existing file is
            // never overwritten. The reserving file is then removed and another random title
            // tried, up to sixteen times.
            if (result.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                result.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                result.close();
                return path;
            }
            QFile::remove(reserved);
        }
        zv::Raise(zv::err::FileAccess);
    } catch (const zv::Error &e) {
        common::Report(kModule, QStringLiteral("fGetTempFile"), e);
    }
    return QString();
}

bool FileExists(const QString &path)
{
    // A path ending in a slash names no file, so the answer is false even when that folder exists.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return false;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    // Wildcards work in the last part of the path only. Without a slash the current folder is
    // searched, and for "/x*" the root, because cutting at slash 0 would leave an empty folder
    // name.
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
        QDir dir(folder);
        return !dir.entryList({name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    }
    // Folders count as existing too. QFileInfo follows links, so a link whose target is gone is
    // found only by the second test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// ---- dates and numbers

QString StorageDate(const zv::Date &date)
{
    // Year first and without leading zeros, whatever the regional settings: 7 March 2024 gives
    // 2024/3/7.
    return QStringLiteral("%1/%2/%3").arg(date.Year()).arg(date.Month()).arg(date.Day());
}

namespace {
QString ShortDateText(const zv::Date &date)
{
    return zv::FormatPicture(zv::Variant(date), zv::RegionalSettings::Current().shortDate);
}
} // namespace

QString FormatDate(QString &dateText, bool display)
{
    try {
        // The caller's own text is changed: "7.3.2024" and "7-3-2024" both become "7/3/2024", and
        // it stays so after the return.
        dateText.replace(QLatin1Char('.'), QLatin1Char('/'));
        dateText.replace(QLatin1Char('-'), QLatin1Char('/'));
        if (dateText.trimmed().size() <= 1)
            return QString();
        zv::Date date;
        if (!zv::TryParseDate(dateText, date)) {
            const QString today = ShortDateText(zv::Clock::Today());
            common::Message(QStringLiteral("Invaild date: The date entered ") + dateText +
                                QStringLiteral(" has been set to ") + today,
                            zv::ui::buttons::OK, zv::ui::icon::Information);
            return today;
        }
        // 7 March 2024 gives "7-3-2024" for display and "2024/3/7" for storage.
        if (display)
            return QStringLiteral("%1-%2-%3").arg(date.Day()).arg(date.Month()).arg(date.Year());
        return StorageDate(date);
    } catch (const zv::Error &e) {
        common::Report(kModule, QStringLiteral("FormatDate"), e);
        return QString();
    }
}

// Tries the exact display format first and looser parsing second. It shows no message;
// NotADateMessage builds the text for a caller that wants to tell the user.
bool ReadTypedDate(const QString &typed, zv::Date &out)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return false;
    const QDate date = QDate::fromString(text, DateFormat);
    if (date.isValid()) {
        out = zv::Date::FromQDate(date);
        return true;
    }
    // Numbers alone are read in the order the dates are shown in.
    const qsizetype day = DateFormat.indexOf(QLatin1Char('d')), month = DateFormat.indexOf(QLatin1Char('M'));
    // With dd/MM/yyyy the day stands at 0 and the month at 3, so the day is read first. A format
    // lacking either letter leaves the order to the parser's default.
    return day >= 0 && month >= 0 ? zv::TryParseDate(text, out, day < month) : zv::TryParseDate(text, out);
}

QString NotADateMessage(const QString &box, const QString &typed)
{
    return QStringLiteral("\"") + typed.trimmed() + QStringLiteral("\" in ") + box +
           QStringLiteral(" is not a date.\r\nPlease type the date as ") + DateFormat.toLower() +
           QStringLiteral(" (for example ") + zv::FormatPicture(zv::Variant(zv::Clock::Today()), DateFormat) +
           QStringLiteral(") or pick it from the calendar.");
}

zv::Date LastOfMonth(QString &dateText)
{
    try {
        if (dateText.isEmpty())
            dateText = ShortDateText(zv::Clock::Today());
        const zv::Date date = zv::CDate(zv::Variant(dateText));
        // Going a month ahead and then back by that day number lands on the last day of the
        // starting month: 31 January 2024 goes to 29 February, and 29 days earlier is 31 January.
        // The time of day is kept.
        QDate next = date.ToQDate().addMonths(1); // a shorter month cuts the day back
        next = next.addDays(-next.day());
        return zv::Date::FromYMDHMS(next.year(), next.month(), next.day(), date.Hour(), date.Minute(), date.Second());
    } catch (const zv::Error &e) {
        common::Report(QStringLiteral("FUNCTIONS_MODULE"), QStringLiteral("LastOfMonth"), e);
        return zv::Date();
    }
}

double RoundNumber(double value, double places)
{
    // The decimal type that carried the sum ends near 7.9e28; beyond it the result is 0.
    constexpr double kDecimalMax = 7.9228162514264337593543950335e28;
    const double factor = std::pow(10.0, places);
    const double sum = value * factor + 0.5;
    if (!std::isfinite(factor) || !std::isfinite(sum) || std::fabs(sum) >= kDecimalMax)
        return 0;
    // Fifteen significant digits absorb the double's representation error (1.005 is a tie).
    const double decimal = QString::number(sum, 'g', 15).toDouble();
    return std::floor(decimal) / factor;
}

// The percent sign is removed from the caller's text as well. Ties go away from zero here, so
// -12.5 without decimals gives -13, where RoundNumber gives -12.
double PercentValue(QString &text, std::int16_t decimals)
{
    text.remove(QLatin1Char('%'));
    // Read whole as a box is: "130,50" with a decimal point is no 13,050.
    const double value = common::NumberOrZero(text);
    return value == 0 ? 0 : zv::Round(value, decimals, zv::Rounding::HalfAwayFromZero);
}

// Dividing by zero gives 0 and no error. A quotient too large for a double, such as 1e300 / 1e-10,
// is raised as an overflow to the caller.
double SafeDivide(double dividend, double divisor)
{
    if (dividend == 0 || divisor == 0)
        return 0;
    const double quotient = dividend / divisor;
    if (!std::isfinite(quotient))
        zv::Raise(zv::err::Overflow);
    return quotient;
}

QString DatabasePassword()
{
    return zv::reg::ConfigString(QStringLiteral("DatabasePassword"), QStringLiteral("kelptowerquailz"));
}
