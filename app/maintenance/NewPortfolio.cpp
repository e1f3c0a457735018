#include "maintenance/NewPortfolio.h"

#include "common/modFile.h"
#include "common/modFunctions.h"
#include "db/Connection.h"
#include "db/Files.h"
#include "dblib/schema/NewDBInterface.h"
#include "maintenance/PortfolioFiles.h"
#include "runtime/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unistd.h>

namespace maintenance {

namespace {

// The database's general failure: what a file the library could not complete gives.
constexpr long CreationFailed = -2147467259;
constexpr long PermissionDenied = 70;
constexpr long BadFileName = 52;

// Copied whatever the user chose, in this order.
const char *const kAlwaysCopied[] = {"tblReports",
                                     "tblExchanges",
                                     "tblInstruments",
                                     "tblSector",
                                     "tblType_Account",
                                     "tblType_Dividend",
                                     "tblType_Dividend_Status",
                                     "tblType_Income",
                                     "tblType_Payment_Type",
                                     "tblType_Transaction",
                                     "tblGlobal"};

// Makes the folder and any missing above it with the search bits matching the open portfolio's mode,
// adding each one made to `made`, outermost first.
void MakeFolder(const QString &folder, unsigned mode, QStringList &made)
{
    if (QFileInfo(folder).isDir())
        return;
    if (QFileInfo::exists(QDir::cleanPath(folder)))
        zv::Raise(CreationFailed, QStringLiteral("A file stands where the folder %1 is to go.").arg(folder));
    zv::db::MakeFolders(folder, mode, &made);
}

// Removes the folders a failed creation made, innermost first; one that holds anything stays.
void RemoveFolders(const QStringList &made)
{
    for (auto d = made.crbegin(); d != made.crend(); ++d)
        QDir().rmdir(*d);
}

// The steps of a creation: the folders, the empty file, each table copied and the rename.
class Steps {
public:
    Steps(const std::function<void(int, int)> &progress, int steps) : progress_(progress), steps_(steps) {}
    void Done()
    {
        if (progress_)
            progress_(std::min(++done_, steps_), steps_);
        QCoreApplication::processEvents();
    }

private:
    const std::function<void(int, int)> &progress_;
    int steps_;
    int done_ = 0;
};

void AddDefaultRows(zv::db::Connection &db, const CopyChoice &choice)
{
    using zv::Variant;
    if (!choice.finance)
        db.Execute(
            QStringLiteral("INSERT INTO tblFinance (FinancerName, Long_percent, Short_Percent, DaysInYear, "
                           "Default_Finance, Active, Long_credit, Short_credit) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {Variant(QStringLiteral("Default Finance")), Variant(5.5), Variant(2.5), Variant(365), Variant(true),
             Variant(true), Variant(false), Variant(true)});
    if (!choice.systems)
        db.Execute(QStringLiteral("INSERT INTO tblSystem (SystemName, Active, [Default]) VALUES (?, ?, ?)"),
                   {Variant(QStringLiteral("Default System")), Variant(true), Variant(true)});
    if (!choice.accounts)
        db.Execute(QStringLiteral("INSERT INTO tblAccount (Accountname, CompanyName, Account_Number, Account_Type_ID, "
                                  "Active, [Default]) VALUES (?, ?, ?, ?, ?, ?)"),
                   {Variant(QStringLiteral("Default Account")), Variant(QString()), Variant(QString()), Variant(1),
                    Variant(true), Variant(true)});
}

void Fill(const QString &work, const QString &source, const CopyChoice &choice, const QString &password, Steps &steps)
{
    zv::db::Connection db;
    db.SetProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=") + password);
    db.SetConnectionString(work);
    db.SetCursorLocation(3);
    db.SetMode(3);
    db.Open();
    const struct {
        bool copy;
        const char *table;
    } chosen[] = {{choice.codes, "tblCodes"},     {choice.brokers, "tblBroker"}, {choice.rules, "tblRule"},
                  {choice.finance, "tblFinance"}, {choice.systems, "tblSystem"}, {choice.accounts, "tblAccount"}};
    for (const auto &group : chosen) {
        if (group.copy)
            db.CopyRowsFrom(source, QString::fromLatin1(group.table));
        steps.Done();
    }
    AddDefaultRows(db, choice);
    for (const char *table : kAlwaysCopied) {
        db.CopyRowsFrom(source, QString::fromLatin1(table));
        steps.Done();
    }
    db.Close();
}

} // namespace

QString NameCharactersRemoved()
{
    return QStringLiteral("#!%^~`*/()-+,;^\"'~") + QChar(0x00A8) + QStringLiteral(" ");
}

QString PortfolioNameOf(const QString &typed)
{
    return StripIlligalChars(typed, NameCharactersRemoved());
}

namespace {

// The ending closes the name in any letter case: "Alpha.ZVD" is the portfolio "Alpha", in "Alpha.zvd".
QString FileNameOf(const QString &name)
{
    const bool ended = name.right(4).compare(QStringLiteral(".ZVD"), Qt::CaseInsensitive) == 0;
    return (ended ? name.left(name.size() - 4) : name) + QStringLiteral(".zvd");
}

// The longest name the program gives a file of the portfolio: the new file's work file's journal,
// "<folder>/.<name>.zvd.<pid>.creating-journal", with room for the longest process id.
QString LongestWorkFile(const QString &target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".1234567.creating-journal");
}

// The nearest folder of `path` that exists, and the rest of the path below it.
QString ExistingFolderOf(const QString &path, QString *rest = nullptr)
{
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo(folder).isDir() && folder.size() > 1)
        folder = QFileInfo(folder).absolutePath();
    if (rest)
        *rest = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).mid(folder.size());
    return folder;
}

long LongestFileName(const QString &path)
{
    const long limit = ::pathconf(QFile::encodeName(ExistingFolderOf(path)).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : 255;
}

// The bytes of the path the database opens for `path`: links in the folders that exist resolved, as the
// database resolves them.
qsizetype OpenedPathBytes(const QString &path)
{
    QString rest;
    const QString folder = ExistingFolderOf(path, &rest);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return QFile::encodeName((canonical.isEmpty() ? folder : canonical) + rest).size();
}

// The longest bytes of one name among the target's own components (its folder's name and the work file's).
qsizetype LongestComponentBytes(const QString &target)
{
    const QFileInfo work(LongestWorkFile(target));
    return std::max(QFile::encodeName(work.fileName()).size(), QFile::encodeName(work.dir().dirName()).size());
}

QString CharacterFault(const QString &name)
{
    if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return QStringLiteral("The portfolio name holds a tab, a line break or another control character, which "
                              "cannot be part of a file name. Please type the name without it.");
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("The portfolio name holds a backslash (\\), which cannot be part of a portfolio name. "
                              "Please type the name without it.");
    return {};
}

// The portfolio's folder is named after the file without its ending.
QString FolderNameOf(const QString &name)
{
    const QString fileName = FileNameOf(name);
    return fileName.left(fileName.size() - 4);
}

} // namespace

NewPortfolioPlace NewPortfolioPlaceFor(const QString &workingPath, const QString &name)
{
    NewPortfolioPlace place;
    place.fileName = FileNameOf(name);
    QString root = workingPath;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    place.folder = root + FolderNameOf(name) + QLatin1Char('/');
    place.path = place.folder + place.fileName;
    return place;
}

bool IsUsablePortfolioName(const QString &name)
{
    // ".zvd", "..zvd" and "...zvd" would name the working folder itself or its parent; any other name
    // that starts with a dot makes a hidden folder that the open dialog does not show.
    const QString folder = FolderNameOf(name);
    return !name.isEmpty() && !folder.isEmpty() && !folder.startsWith(QLatin1Char('.')) &&
           !folder.contains(QLatin1Char('/'));
}

QString PortfolioNameFault(const QString &workingPath, const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("What is the name of the portfolio that you wish to create.");
    if (QString fault = CharacterFault(name); !fault.isEmpty())
        return fault;
    const QString folder = FolderNameOf(name);
    if (folder.isEmpty())
        return QStringLiteral("\"%1\" is only the ending every portfolio file is given. Please type a name before it.")
            .arg(name);
    if (folder.startsWith(QLatin1Char('.')))
        return QStringLiteral("The portfolio name starts with a full stop (.), which would make its folder hidden, or "
                              "name the working folder or the one above it. Please type the name without it.");
    if (folder.contains(QLatin1Char('/')))
        return QStringLiteral("The portfolio name holds a slash (/), which cannot be part of a portfolio name. Please "
                              "type the name without it.");
    // The name is in the path twice (the folder and the file); every other byte is fixed.
    const QString target = NewPortfolioPlaceFor(workingPath, name).path;
    const qsizetype nameBytes = QFile::encodeName(folder).size();
    const qsizetype others = LongestComponentBytes(target) - nameBytes;
    const qsizetype fixed = OpenedPathBytes(LongestWorkFile(target)) - 2 * nameBytes;
    const qsizetype room =
        std::min<qsizetype>(LongestFileName(target) - others, (zv::db::LongestDatabasePath() - fixed) / 2);
    if (nameBytes <= room)
        return {};
    if (room < 1)
        return QStringLiteral("The working folder %1 lies too deep for a portfolio to be made in it: its path is too "
                              "long for the files a portfolio is kept in.")
            .arg(workingPath);
    const bool plain = std::all_of(folder.cbegin(), folder.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (plain)
        return QStringLiteral("The portfolio name is too long for the files a portfolio is kept in here. Please type a "
                              "name of at most %1 characters.")
            .arg(room);
    return QStringLiteral(
               "The portfolio name is too long for the files a portfolio is kept in here: it takes %1 bytes, "
               "where at most %2 fit (a plain letter or digit takes one byte, an accented letter such as "
               "\u00e9 two). Please type a shorter name.")
        .arg(nameBytes)
        .arg(room);
}

void CreatePortfolio(const QString &target, const QString &source, const CopyChoice &choice, const QString &password,
                     const std::function<void(int done, int steps)> &progress)
{
    const QFileInfo info(target);
    // Refused before anything is made, whoever calls: a name no portfolio file can have, or one whose files
    // the database could not open.
    if (QString fault = CharacterFault(info.absoluteDir().dirName() + info.fileName()); !fault.isEmpty())
        zv::Raise(BadFileName, QStringLiteral("Bad file name: %1 %2").arg(target, fault));
    if (const QString longest = LongestWorkFile(target); OpenedPathBytes(longest) > zv::db::LongestDatabasePath() ||
                                                         LongestComponentBytes(target) > LongestFileName(target))
        zv::Raise(BadFileName,
                  QStringLiteral("Bad file name: %1 is too long for the files a portfolio is kept in.").arg(target));
    // The folders, the empty file, six chosen groups, the tables always copied and the rename.
    Steps steps(progress, 2 + 6 + int(std::size(kAlwaysCopied)) + 1);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    // The new portfolio is as private as the one it is made from, whatever the umask says.
    const unsigned mode = zv::db::FileModeOf(source);
    QStringList made;
    const QString work = WorkFileName(folder, info.fileName(), "creating");
    try {
        MakeFolder(folder, mode, made);
        MakeFolder(folder + QStringLiteral("Screen Shots/"), mode, made);
        MakeFolder(folder + QStringLiteral("Strategies/"), mode, made);
        steps.Done();

        QFile::remove(work);
        auto newDB = zv::com::CreateObject<_clsNewDB>(zv::com::CLSID_clsNewDB);
        const long failed = newDB->CreateMDB(work);
        steps.Done();
        if (failed != 0 || !QFileInfo::exists(work))
            zv::Raise(CreationFailed, QStringLiteral("The new portfolio file could not be created (%1).").arg(failed));
        zv::db::SetFileMode(work, mode);
        Fill(work, source, choice, password, steps);
        // rename(2) replaces an existing portfolio in one step.
        if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(target).constData()) != 0)
            zv::Raise(PermissionDenied, QStringLiteral("Permission denied: %1").arg(target));
        steps.Done();
    } catch (...) {
        QFile::remove(work);
        QFile::remove(work + QStringLiteral("-journal"));
        RemoveFolders(made);
        throw;
    }
}

} // namespace maintenance
