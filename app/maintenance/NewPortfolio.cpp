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

namespace maintenance {

namespace {

// The database's general failure: what a file the library could not complete gives.
constexpr long CreationFailed = -2147467259;
constexpr long PermissionDenied = 70;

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

// Made with the search bits matching the open portfolio's mode.
void MakeFolder(const QString &folder, unsigned mode)
{
    if (QFileInfo(folder).isDir())
        return;
    if (QFileInfo::exists(QDir::cleanPath(folder)))
        zv::Raise(CreationFailed, QStringLiteral("A file stands where the folder %1 is to go.").arg(folder));
    zv::db::MakeFolders(folder, mode);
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

QString FileNameOf(const QString &name)
{
    return name.right(4).toUpper() == QStringLiteral(".ZVD") ? name : name + QStringLiteral(".zvd");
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
    // ".zvd", "..zvd" and "...zvd" would name the working folder itself or its parent.
    const QString folder = FolderNameOf(name);
    return !name.isEmpty() && !folder.isEmpty() && folder != QStringLiteral(".") && folder != QStringLiteral("..") &&
           !folder.contains(QLatin1Char('/'));
}

void CreatePortfolio(const QString &target, const QString &source, const CopyChoice &choice, const QString &password,
                     const std::function<void(int done, int steps)> &progress)
{
    // The folders, the empty file, six chosen groups, the tables always copied and the rename.
    Steps steps(progress, 2 + 6 + int(std::size(kAlwaysCopied)) + 1);
    const QFileInfo info(target);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    // The new portfolio is as private as the one it is made from, whatever the umask says.
    const unsigned mode = zv::db::FileModeOf(source);
    MakeFolder(info.absolutePath() + QLatin1Char('/'), mode);
    MakeFolder(folder + QStringLiteral("Screen Shots/"), mode);
    MakeFolder(folder + QStringLiteral("Strategies/"), mode);
    steps.Done();

    const QString work = WorkFileName(folder, info.fileName(), "creating");
    QFile::remove(work);
    try {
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
        throw;
    }
}

} // namespace maintenance
