/*
 * Builds a private environment for each shell test and tears it down again: temporary folders, a
 * registry root of its own, a fixed date, and recorders for exits and desktop requests. Helpers
 * create portfolio files through the database library, read back what the program stored, and
 * install a substitute upgrade class that is steered by environment variables and reports through
 * a log file. Much of this state is process-wide, so SetUp resets it and TearDown first closes the
 * program, while the recorders and test registry are still in place. A test may call TearDown and
 * SetUp again to restart the program; files in the temporary folder survive that.
 */
#include "ShellFixture.h"

#include "com/Com.h"
#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/modForms.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "dblib/schema/NewDBInterface.h"
#include "registry/Registry.h"
#include "runtime/Clock.h"
#include "runtime/Regional.h"
#include "shell/mdiMain.h"
#include "shell/modMain.h"
#include "ui/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {
// Ends in a backslash, so a section name is appended directly.
const QString kApp = QStringLiteral("Software\\Zorvane Software\\Zorvane\\");
}

void ShellTest::SetUp()
{
    QDir().mkpath(Docs());
    QDir().mkpath(dir.file("data"));
    QDir().mkpath(dir.file("share"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.file("share")));
    zv::reg::SetRoot(dir.file("registry"));
    zv::ui::SetFolderPath(zv::ui::Folder::Program, QStringLiteral(ZV_BIN_DIR));
    zv::ui::SetFolderPath(zv::ui::Folder::Documents, Docs());
    zv::ui::SetFolderPath(zv::ui::Folder::Data, dir.file("data"));
    zv::ui::SetProgramTitle(QStringLiteral("Zorvane"));
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    // Backup ages in MakePortfolio count back from this date, so they do not depend on the day of
    // the run.
    zv::Clock::SetFixed(zv::Date::FromYMD(2026, 3, 20));
    // New recorders on each SetUp, so a restarted program begins with an empty list of exits.
    exits = std::make_unique<zv::ui::ExitRecorder>();
    desktop = std::make_unique<zv::ui::DesktopRecorder>();
    qputenv("ZVTEST_UPDATE_LOG", QFile::encodeName(dir.file("update.log")));
    // Environment variables last for the whole process; a plan or move left by an earlier test
    // would steer this one.
    qunsetenv("ZVTEST_UPDATE_PLAN");
    qunsetenv("ZVTEST_UPDATE_MOVE");
    PortfolioPath.clear();
    ProgramState::ResetPortfolioSettings();
}

void ShellTest::TearDown()
{
    ShutDownProgram();
    desktop.reset();
    exits.reset();
    zv::Clock::UseSystem();
    zv::reg::SetRoot(QString());
    zv::ui::ResetFolderPaths();
    zv::ui::ClearExitRequest();
}

void ShellTest::ShutDownProgram()
{
    // Start-up may have failed or never run, so there may be no main window.
    if (mdiMain *main = mdiMain::Instance())
        main->MDIForm_Unload(0);
    Forms::UnloadAll();
    // Windows are really destroyed here, before the connection, log and registry that their
    // destructors might still use are released.
    Drain();
    PortfolioConnection.reset();
    AppLog.reset();
    AppRegistry.reset();
    modMain::ReleaseProgramObjects();
}

void ShellTest::Drain()
{
    // Deferred deletes are sent explicitly because processEvents alone can leave them queued.
    // Handling one event may post another, hence several rounds; a chain deeper than three is not
    // fully drained.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QString ShellTest::Working() const
{
    return Docs() + QStringLiteral("/My Zorvane Portfolio/");
}

QString ShellTest::MakeForeignDatabase(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    zv::db::Catalog cat;
    cat.Create(path);
    zv::db::Table notes;
    notes.Name = QStringLiteral("notes");
    notes.Columns = {zv::db::Column(QStringLiteral("id"), zv::db::adInteger),
                     zv::db::Column(QStringLiteral("body"), zv::db::adVarWChar)};
    cat.AppendTable(notes);
    cat.Close();
    return path;
}

QString ShellTest::MakePortfolio(const QString &path, const Global &global, int accountId)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVdbFunctions.so"), true);
    {
        // The inner block releases the creating object before the file is opened below.
        auto newDB = zv::com::CreateObject<_clsNewDB>(zv::com::CLSID_clsNewDB);
        EXPECT_EQ(newDB->CreateMDB(path), 0);
    }
    zv::db::Connection c;
    c.Open(path);
    if (global.withRow) {
        // A null QVariant becomes a database Null, while an empty string is stored as an empty
        // string; tests depend on the difference.
        const zv::Variant version =
            global.version.isNull() ? zv::Variant::Null() : zv::Variant(global.version.toString());
        // Serials count days, so 10 days ago on the fixed date of 20 March 2026 stores 10 March
        // 2026.
        const zv::Variant backup = global.lastBackupDaysAgo
                                       ? zv::Variant(zv::Date(zv::Clock::Today().Serial() - *global.lastBackupDaysAgo))
                                       : zv::Variant::Null();
        const zv::Variant tax = global.taxName.isNull() ? zv::Variant::Null() : zv::Variant(global.taxName.toString());
        c.Execute(
            QStringLiteral("INSERT INTO tblGlobal (Global_ID, db_version, YourName, IncludeFees, LastBackup, Taxname) "
                           "VALUES (1, ?, ?, ?, ?, ?)"),
            {version, zv::Variant(global.owner), zv::Variant(global.includeFees), backup, tax});
    }
    // Without this row the portfolio has no default account, which ConnectDB shows as account 0.
    if (accountId > 0)
        c.Execute(QStringLiteral("INSERT INTO tblAccount (Account_ID, Accountname, Account_Type_ID, Active, [Default]) "
                                 "VALUES (?, ?, 1, True, True)"),
                  {zv::Variant(accountId), zv::Variant(QStringLiteral("Main"))});
    c.Close();
    return path;
}

QString ShellTest::StoredVersion(const QString &path)
{
    zv::db::Connection c;
    c.Open(path);
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT db_version FROM tblGlobal"), c);
    const QString v = rs.Eof() ? QString() : zv::CStr(rs("db_version"));
    rs.Close();
    c.Close();
    return v;
}

QString ShellTest::Setting(const QString &section, const QString &name) const
{
    // The marker tells a value that does not exist from one that is stored empty.
    return zv::reg::GetString(zv::reg::Hive::CurrentUser, kApp + section, name).value_or(QStringLiteral("<none>"));
}

void ShellTest::SetSetting(const QString &section, const QString &name, const QString &value)
{
    zv::reg::SetString(zv::reg::Hive::CurrentUser, kApp + section, name, value);
}

void ShellTest::RegisterFakeUpdate(const QString &plan, const QString &moveTo)
{
    modMain::RegisterComponentFiles();
    // Must come after the real libraries, which register the same class id; in the other order the
    // real upgrade class would take over.
    ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_FAKE_UPDATE), true));
    qputenv("ZVTEST_UPDATE_PLAN", plan.toUtf8());
    // An empty moveTo does not clear an earlier move; that stays in force until the next SetUp.
    if (!moveTo.isEmpty())
        qputenv("ZVTEST_UPDATE_MOVE", QFile::encodeName(moveTo));
}

QStringList ShellTest::UpdateCalls() const
{
    QFile f(dir.file("update.log"));
    // The log is created by the first upgrade call, so no file means no calls.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList ShellTest::Messages() const
{
    QStringList out;
    for (const auto &r : ui.Requests())
        if (r.kind == zv::ui::RequestKind::Message)
            out << r.text;
    return out;
}
