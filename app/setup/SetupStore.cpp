/*
 * Supplies the preferences window with fixed presets for the market-data link, the paths of layout
 * files, a check for typed decimals and the address of an information page. The folder functions
 * feed the file functions: StaleLayoutFiles joins bare names to both folders, and
 * DeleteStaleLayoutFiles walks that list. Apart from that deletion, nothing here changes a file or
 * a setting.
 */
#include "setup/SetupStore.h"

#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/modFunctions.h"
#include "runtime/Error.h"

#include <QFile>
#include <QRegularExpression>

namespace setup {

namespace {

// An empty path stays empty on purpose: adding a slash would turn the relative "Layouts/" into
// "/Layouts/" at the root. A path that already ends in a slash is not given a second.
QString folder(const QString &path)
{
    return path.isEmpty() || path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// Fields follow the grid's rows, Last to Pre Close: the fifth preset has "Lw" in fourth place, for
// Low. The size 6 is part of the type; an entry too few would leave a preset of null pointers.
const std::array<DdePreset, 6> &DdePresets()
{
    static const std::array<DdePreset, 6> presets = {{
        {"Bourse Data",
         "Bourse Data",
         "BDA|VAL",
         "[code]_[topic]",
         "[code]_[topic]",
         "1000",
         {"C", "O", "H", "L", "V", "C", "C", "C"}},
        {"Phoenix AI",
         "PhoenixAI",
         "MISDATA|[topic]",
         "[code].ASX",
         "[code].AOM",
         "0",
         {"LAST", "OPEN", "HIGH", "LOW", "VOLUME", "BID", "ASK", "PREVIOUSCLOSE"}},
        {"Pulse",
         "Pulse",
         "ppuSecurity|[topic]",
         "[code]",
         "[code]",
         "0",
         {"LAST", "OPEN", "HIGH", "LOW", "VOLUME", "BID", "ASK", "LAST"}},
        {"Infotec MarketMap",
         "Infotec MarketMap",
         "IT|Price",
         "[code],[topic]",
         "[code],[topic]",
         "0",
         {"LAST", "OPEN", "HIGH", "LOW", "VOLUME", "BID", "ASK", "LAST"}},
        {"Desktop IRESS",
         "IRESS",
         "IRESS|Quotes",
         "[code]_ASX.[topic]",
         "[code]_ASX.[topic]",
         "100",
         {"L", "O", "H", "Lw", "vo", "bP", "aP", "PC"}},
        {"Think or Swim",
         "Think or Swim",
         "TOS|[topic]",
         "[code]",
         "[code]",
         "0",
         {"LAST", "OPEN", "HIGH", "LOW", "VOLUME", "BID", "ASK", "LAST"}},
    }};
    return presets;
}

QStringList DdePresetEntries()
{
    // The prompt takes index 0, which shifts the presets by one: list index 3 is DdePresets()[2].
    QStringList entries{QStringLiteral("Select one...")};
    for (const DdePreset &p : DdePresets())
        entries << QString::fromLatin1(p.entry);
    return entries;
}

QString SharedLayoutsFolder()
{
    return folder(WorkingPath) + QStringLiteral("Layouts/");
}

QString PortfolioLayoutsFolder()
{
    return Globals::PortfolioFolder(PortfolioFolders::Own::Layouts);
}

QString DdeGridFile()
{
    return SharedLayoutsFolder() + QStringLiteral("DDESettings.zsf");
}

QStringList StaleLayoutFiles()
{
    // The shared layouts of the windows whose grids carry the tax and clearing-house captions; the
    // watch list's and the link's own layouts hold neither and stay.
    QStringList files;
    for (const char *name : {"Trade.zsf", "Income.zsf", "Reconcile.zsf", "Banking.zsf"})
        files << SharedLayoutsFolder() + QLatin1String(name);
    // Names are appended directly, so the folder must end in a slash. Banking.zsf is listed for
    // both folders, as two separate files.
    for (const char *name :
         {"Sharesgrid.zsf", "Optionsgrid.zsf", "Strategygrid.zsf", "Opengrid.zsf", "Reconcilegrid.zsf", "Banking.zsf"})
        files << PortfolioLayoutsFolder() + QLatin1String(name);
    return files;
}

void DeleteStaleLayoutFiles()
{
    for (const QString &file : StaleLayoutFiles()) {
        // A layout that was never saved is no error. This also lets a run that stopped halfway be
        // repeated: files already deleted are passed over.
        if (!FileExists(file))
            continue;
        QFile f(file);
        // Raising here ends the loop, and the files deleted before it stay deleted.
        if (!f.remove())
            zv::Raise(75, QStringLiteral("Path/File access error: ") + file);
    }
}

bool ReadDecimals(const QString &text, int &places)
{
    // Exactly one digit is accepted: " 3 " gives 3, while "9", "10", "08", "2.0" and "" are
    // refused. On refusal places keeps the value the caller had.
    static const QRegularExpression whole(QStringLiteral("^\\s*([0-8])\\s*$"));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch())
        return false;
    places = m.captured(1).toInt();
    return true;
}

QString BourseDataPage()
{
    const QString host = Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("BourseDataURL"),
                                               QStringLiteral("https://www.boursedata.com.au"));
    QString base = host.trimmed();
    // Trailing slashes go so that the page's path, which brings its own, does not follow a double
    // one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/bourse_data_charting_software.asp");
}

} // namespace setup
