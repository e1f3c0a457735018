/*
 * Keeps the strategy templates as pairs of files and supplies the entries of the strategy list. A
 * list position selects either a preset, turned into leg types by PresetTypes, or a template file
 * found in the folder. DetailsFileText and ParseDetailsFile are the two directions of one file
 * format, and DetailNumber and DetailBoxText the two directions of one number field, so either
 * pair has to be changed together.
 */
#include "options/StrategyTemplates.h"

#include "common/Globals.h"
#include "common/NumberRange.h"
#include "common/modFunctions.h"

#include "runtime/Value.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>

namespace options {

QString StrategiesFolder()
{
    return Globals::PortfolioFolder(PortfolioFolders::Own::Strategies);
}

// A folder name of "Main/" loses its slash and gives "MainStrategies/" beside the portfolio's
// folder. An empty result makes MoveTemplates do nothing, which keeps a folder from being moved
// into itself.
QString MisplacedStrategiesFolder()
{
    QString name = PortfolioFolderName;
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const QString misplaced =
        PortfolioFolders::PortfolioFolderIn(WorkingPath, QString()) + name + QStringLiteral("Strategies/");
    return misplaced == StrategiesFolder() ? QString() : misplaced;
}

// Both paths must end with "/", as file names are appended to them directly.
void MoveTemplates(const QString &from, const QString &to)
{
    QDir source(from);
    // An empty path has to be caught by itself, because QDir takes it as the current directory,
    // which exists.
    if (from.isEmpty() || !source.exists())
        return;
    // A set of names without the four-character extension, so a grid and its details are handled
    // once and as a pair.
    QSet<QString> names;
    for (const QString &file : source.entryList({QStringLiteral("*.zsl"), QStringLiteral("*.zef")}, QDir::Files))
        names.insert(file.left(file.size() - 4));
    QDir().mkpath(to);
    for (const QString &name : names) {
        const QString grid = name + QStringLiteral(".zsl"), details = name + QStringLiteral(".zef");
        // One existing file is enough to leave the pair behind; otherwise a grid could end up
        // beside another template's details.
        if (QFile::exists(to + grid) || QFile::exists(to + details))
            continue;
        for (const QString &file : {grid, details})
            if (source.exists(file))
                QFile::rename(from + file, to + file);
    }
    source.rmdir(from); // only when empty
}

// One separator, twelve presets and a second separator fill positions 0 to 13, so templates start
// at 14. The position constants and PresetTypes depend on this order.
QStringList StrategyListEntries(const QString &folder)
{
    QStringList entries{QStringLiteral("-----------Preset Strategies----------")};
    for (const char *preset : {"Long Call", "Long Put", "Short Call", "Short Put", "Bear Call Credit Spread",
                               "Bull Put Credit Spread", "Long Condor Calls", "Long Condor Puts", "Long Straddle",
                               "Long Strangle", "Short Straddle", "Short Strangle"})
        entries << QString::fromLatin1(preset);
    entries << QStringLiteral("------------Saved Strategies----------");
    // A folder listing has no order of its own here: by name, as the trader would look for them.
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.zsl")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files)
        entries << file.left(file.size() - 4);
    return entries;
}

// Element 0 is series 1, and elements not listed stay empty, which means a blank leg. Position 7
// gives two short calls, two long calls and one blank. Straddles and strangles share their types
// since they differ only in strikes; separators and templates give blanks throughout.
std::array<QString, kLastLeg> PresetTypes(int position)
{
    const QString sc = QStringLiteral("Short Call"), sp = QStringLiteral("Short Put");
    const QString lc = QStringLiteral("Long Call"), lp = QStringLiteral("Long Put");
    switch (position) {
    case 1: return {lc};
    case 2: return {lp};
    case 3: return {sc};
    case 4: return {sp};
    case 5: return {sc, lc};
    case 6: return {sp, lp};
    case 7: return {sc, sc, lc, lc};
    case 8: return {sp, sp, lp, lp};
    case 9:
    case 10: return {lc, lp};
    case 11:
    case 12: return {sc, sp};
    default: return {};
    }
}

QString TemplateFileName(const QString &typed)
{
    return StripIlligalChars(typed, QStringLiteral("*/()-+,.;:^\"'~\u00A8"));
}

QString DetailNumber(const QString &text)
{
    // Fifteen significant digits drop binary noise: 0.1 + 0.2 is written as 0.3.
    return QString::number(common::NumberOrZero(text), 'g', 15);
}

QString DetailBoxText(const QString &field)
{
    bool number = false;
    const double value = QLocale::c().toDouble(field.trimmed(), &number);
    return number ? zv::CStr(zv::Variant(value)) : field;
}

// The fields are joined as they are, so none may contain a form feed or a line break.
QByteArray DetailsFileText(const QStringList &fields, const QString &notes)
{
    QString body = notes;
    // Existing CRLF pairs are reduced first, or the last replacement would turn them into CR CR
    // LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\f'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return (fields.join(QLatin1Char('\f')) + QStringLiteral("\r\n") + body + QStringLiteral("\r\n")).toUtf8();
}

namespace {

// Blanks only: a form feed at either end is a field separator.
QString TrimBlanks(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == QLatin1Char(' '))
        ++from;
    while (to > from && text[to - 1] == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

} // namespace

TemplateDetails ParseDetailsFile(const QByteArray &bytes)
{
    TemplateDetails d;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Asked after the conversion to text, since the decoder only knows of bad bytes once it has
    // read them.
    d.damaged = utf8.hasError();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the closing line break ends the last line
    // An empty file ends here with no fields, so callers must check the count before indexing.
    if (lines.isEmpty())
        return d;
    // Empty fields are kept, so "A", two form feeds and "B" give three fields and each keeps its
    // position.
    d.fields = TrimBlanks(lines.takeFirst()).split(QLatin1Char('\f'));
    for (const QString &line : lines)
        d.notes += TrimBlanks(line) + QStringLiteral("\r\n");
    return d;
}

} // namespace options
