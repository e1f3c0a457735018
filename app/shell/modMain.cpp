#include "shell/modMain.h"
#include "common/PortfolioFolders.h"

#include "com/ClassIds.h"
#include "com/Com.h"
#include "common/Application.h"
#include "common/Globals.h"
#include "common/Look.h"
#include "common/PrintReport.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/faces/frmUpdateFace.h"
#include "common/frmMessage.h"
#include "common/modFile.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Files.h"
#include "db/Recordset.h"
#include "dblib/upgrade/UpdateInterface.h"
#include "registry/Registry.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "shell/AddonSettings.h"
#include "shell/frmLogin.h"
#include "shell/frmLoginFace.h"
#include "shell/frmMenu.h"
#include "shell/frmMenuFace.h"
#include "shell/frmPassword.h"
#include "shell/frmSplash.h"
#include "shell/mdiMain.h"
#include "ui/Beside.h"
#include "ui/Exit.h"
#include "ui/Paths.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

namespace modMain {
namespace {

constexpr int CurrentVersion = 47;

// Start-up has no portfolio to fall back on while it opens its first one.
bool startingUp = false;

const QString kSettings = QStringLiteral("Settings");

QString setting(const QString &name, const QString &fallback)
{
    return Settings().GetSetting(kSettings, name, fallback);
}

void yield()
{
    QCoreApplication::processEvents();
}

bool stopped()
{
    return zv::ui::ExitRequested() || !AppLog;
}

void logMain(const zv::Error &e)
{
    if (AppLog)
        AppLog->LogError(capplog::Module, QStringLiteral("modMain"), QStringLiteral("Main"), e, true);
}

} // namespace

void ShutDown()
{
    if (mdiMain *main = mdiMain::Instance()) {
        main->MDIForm_Unload(0);
        return;
    }
    Forms::UnloadAll();
    PortfolioConnection.reset();
    AppLog.reset();
    AppRegistry.reset();
    ReleaseProgramObjects();
    zv::ui::Exit(0);
}

namespace {

void shutDown()
{
    ShutDown();
}

void openConnection(const QString &path)
{
    if (!PortfolioConnection)
        PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->SetProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=") +
                                     DatabasePassword());
    PortfolioConnection->SetConnectionString(path);
    PortfolioConnection->SetCursorLocation(3);
    PortfolioConnection->SetMode(3);
    PortfolioConnection->Open();
}

void closeConnection()
{
    try {
        if (PortfolioConnection && PortfolioConnection->IsOpen())
            PortfolioConnection->Close();
    } catch (const zv::Error &) {
    }
}

void openGlobal(zv::db::Recordset &rs)
{
    rs.Open(QStringLiteral("tblGlobal"), *PortfolioConnection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly,
            zv::db::adCmdTable);
}

// Null and "" read as 0; a text that is no number is error 13.
int versionOf(const zv::db::Recordset &rs)
{
    const zv::Variant v = rs("db_version");
    if (v.IsNull() || v.IsEmpty() || zv::CStr(v).trimmed().isEmpty())
        return 0;
    return zv::CInt(v);
}

bool asBool(const zv::Variant &v)
{
    return !v.IsNull() && !v.IsEmpty() && zv::CBool(v);
}

zv::Variant fieldValue(const zv::Variant &v)
{
    if (v.IsNull() || v.IsEmpty() || (v.Type() == zv::VarType::String && zv::CStr(v).isEmpty()))
        return zv::Variant(0);
    return v;
}

QString textOr(const zv::Variant &v, const QString &whenNull)
{
    return v.IsNull() ? whenNull : zv::CStr(v);
}

void copySettings(const zv::db::Recordset &rs)
{
    IncludeFees = asBool(rs("IncludeFees"));
    askNotes = asBool(rs("AskNotes"));
    Save_as_BMP = asBool(rs("Save_as_BMP"));
    Include_fess_in_PL = asBool(rs("Include_fess_in_PL"));
    Enforce_rules = asBool(rs("Enforce_rules"));
    Default_Exchange = zv::CLng(fieldValue(rs("Default_Exchange")));
    Default_update = zv::CInt(fieldValue(rs("Default_update")));
    Yourname = textOr(rs("YourName"), QString());
    IncludeOpenPositions = asBool(rs("IncludeOpenPositions"));
    TaxName = textOr(rs("Taxname"), QStringLiteral("GST"));
    DateFormat = DateFormatOr(textOr(rs("DateFormat"), QString()));
    CurrencySymbol = zv::Format(zv::Variant(0), QStringLiteral("Currency")).remove(QLatin1Char('0')).trimmed();
    {
        // The regional currency symbol with its decimals taken off: "$0.00" gives "$".
        QString sym = zv::RegionalSettings::Current().currencySymbol;
        if (CurrencySymbol.contains(sym))
            CurrencySymbol = sym;
    }
    ClearingHouseName = textOr(rs("ClearingHouseName"), QStringLiteral("ACH"));
    MaxLoss = zv::CDbl(fieldValue(rs("MaxLoss")));
    trailing_stop = zv::CDbl(fieldValue(rs("trailing_stop")));
    TargetProfit = zv::CDbl(fieldValue(rs("TargetProfit")));
    ShortTarget = zv::CDbl(fieldValue(rs("ShortTarget")));
    Notifications = asBool(rs("Notifications"));
    Notifications_Close = asBool(rs("Notifications_Close"));
}

void readDefaultId(const QString &sql, const char *column, std::int32_t &target)
{
    zv::db::Recordset rs;
    rs.Open(sql, *PortfolioConnection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
    if (!rs.Eof())
        target = zv::CLng(fieldValue(rs(column)));
    rs.Close();
}

// The last level only, as the folder object makes it. A folder of the portfolio's own takes the
// search bits of its mode, so a private portfolio's pictures and strategies stay private.
void makeFolder(const QString &path, std::optional<unsigned> portfolioMode = std::nullopt)
{
    if (QFileInfo(path).isDir())
        return;
    bool made = QFileInfo(QFileInfo(path).absolutePath()).isDir();
    if (made && portfolioMode) {
        try {
            zv::db::MakeFolders(path, *portfolioMode);
        } catch (const zv::Error &) {
            made = false;
        }
    } else if (made) {
        made = QDir().mkdir(path);
    }
    if (!made)
        zv::Raise(zv::db::err::PathNotFound, QStringLiteral("Path not found"));
}

QString pickFile(const QString &filter, const QString &initialDir, const QString &title)
{
    zv::ui::FileRequest request;
    request.filter = filter;
    request.initialDir = initialDir;
    request.title = title;
    request.owner = mdiMain::Instance();
    return zv::ui::ShowOpen(request).fileName;
}

void showOk(const QString &text, const QString &footer = QString())
{
    MessageText = text;
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information, QString(), QString(), footer);
}

QString supportAddress()
{
    return App::SupportEmail();
}

// Clears a read-only mark the file may carry; nothing else of it changes.
void clearAttributes(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
}

void showPortfolio()
{
    mdiMain *main = mdiMain::Instance();
    if (!main)
        return;
    main->SetPanelText(1, QStringLiteral("Current portfolio : ") + MakePathShort(PortfolioPath, 50));
    main->SetPanelTag(1, PortfolioPath);
    main->Panel(1)->setToolTip(QStringLiteral("Click to open in explorer"));
    main->SetPanelText(3, QStringLiteral("Portfolio owner : ") + Yourname);
    main->setWindowTitle(GetFileTitle(PortfolioPath) + QStringLiteral("  -   ") + App::Title() +
                         QStringLiteral(" Software"));
    if (!PortfolioConnection || !PortfolioConnection->IsOpen())
        return;
    main->SetPanelText(5, mdiMain::FeesText(IncludeFees));
    // Only ever set here: a later portfolio with fees included keeps the picture.
    if (!IncludeFees)
        main->SetFeesWarning(true);
}

// After an upgrade moved the file, the settings that named the old place name the new one.
void portfolioMoved(const QString &from, const QString &to)
{
    if (setting(QStringLiteral("DefaultPortfolio"), QString()).compare(from, Qt::CaseInsensitive) == 0)
        Settings().SaveSetting(kSettings, QStringLiteral("DefaultPortfolio"), to);
    if (mdiMain *main = mdiMain::Instance()) {
        main->RecentFiles().Remove(from);
        main->RecentFiles().SaveList();
        main->ShowRecentFiles();
    }
}

// The upgrade engine, repeated until the file is current or a call changes nothing.
void upgrade(int version, QString &path, zv::db::Recordset &rs)
{
    for (;;) {
        rs.Close();
        closeConnection();
        {
            auto update = zv::com::CreateObject<_clsUpdate>(zv::com::CLSID_clsUpdate);
            std::int16_t next = static_cast<std::int16_t>(version + 1);
            const QString before = path;
            update->UpdateDB(next, path);
            yield();
            if (path.isEmpty())
                path = before;
            if (path != before) {
                PortfolioPath = path;
                portfolioMoved(before, path);
            }
            openConnection(path);
            openGlobal(rs);
            yield();
        }
        if (rs.Eof())
            return;
        const int reached = versionOf(rs);
        // Short of its chain's end the chain stopped at a failed step, which has shown its error once.
        if (reached >= CurrentVersion || reached < upgrade::ChainEnd(version + 1, CurrentVersion) || reached < 27)
            return;
        version = reached;
    }
}

enum class Outcome { Opened, Refused, Failed };

// A database that is no portfolio of ours: it has no settings table.
struct NotPortfolio {};

QString notPortfolioText(const QString &path)
{
    return QStringLiteral("The file ") + path + QStringLiteral(" is not a ") + App::Title() +
           QStringLiteral(" portfolio and can not be opened.");
}

QString pickPortfolio()
{
    return pickFile(QStringLiteral("Database Files|*.zvd"), zv::ui::ProgramFolder(),
                    QStringLiteral("Select portfolio to open"));
}

// Opens the portfolio the user picked in place of this one; that open reports its own failures.
Outcome openInstead(const QString &chosen, QString &Path, bool &handedOver)
{
    PortfolioPath = chosen;
    handedOver = true;
    QString next = PortfolioPath;
    const bool ok = ConnectDB(next);
    Path = next;
    return ok ? Outcome::Opened : Outcome::Refused;
}

Outcome open(QString &Path, bool &handedOver)
{
    // Step 1 never reaches here: the caller checked the file.
    PortfolioPath = Path;
    clearAttributes(Path);
    if (PortfolioConnection && PortfolioConnection->IsOpen()) {
        PortfolioConnection->Close();
        yield();
    }
    openConnection(Path);
    ProgramState::ResetPortfolioSettings();

    if (!zv::db::Catalog(*PortfolioConnection).HasTable(QStringLiteral("tblGlobal")))
        throw NotPortfolio{};
    zv::db::Recordset rs;
    openGlobal(rs);
    if (!rs.Eof()) {
        const int version = versionOf(rs);
        if (version > CurrentVersion) {
            showOk(
                QStringLiteral("The portfolio you're using is designed for a newer version of the software (portfolio "
                               "version %1). You will need to update your software to continue using this portfolio.")
                    .arg(version));
            rs.Close();
            closeConnection();
            shutDown();
            return Outcome::Refused;
        }
        bool doUpgrade = version >= 27 && version < CurrentVersion;
        if (version == 26) {
            MessageText =
                QStringLiteral(
                    "You are about to upgrade your portfolio to version %1. Once the upgrade is complete you will not "
                    "be "
                    "able "
                    "to use a previous version of Zorvane.\r\n\r\nPlease note it is highly recommended that you "
                    "complete a "
                    "full backup before proceeding. If you do not have a current backup you must complete one before "
                    "proceeding.\r\n\r\nDo you wish to continue with the upgrade?")
                    .arg(App::Major());
            if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Warning) == zv::ui::result::Yes) {
                doUpgrade = true;
            } else {
                rs.Close();
                closeConnection();
                const QString chosen = pickPortfolio();
                if (chosen.isEmpty()) {
                    shutDown();
                    return Outcome::Refused;
                }
                return openInstead(chosen, Path, handedOver);
            }
        } else if (version < 26) {
            showOk(
                QStringLiteral("This portfolio needs to be upgraded to the current version 3 portfolio before updating "
                               "to version %1.\r\n\r\nPlease download and run the current version 3 Zorvane before "
                               "upgrading to version %1.")
                    .arg(App::Major()));
            rs.Close();
            closeConnection();
            QString chosen;
            for (;;) {
                chosen = pickPortfolio();
                if (!chosen.isEmpty())
                    break;
                showOk(QStringLiteral("Please select a portfolio to open."));
            }
            return openInstead(chosen, Path, handedOver);
        }
        if (doUpgrade)
            upgrade(version, Path, rs);
        yield();
        if (!rs.Eof()) {
            copySettings(rs);
            Decimals = zv::CInt(zv::Variant(setting(QStringLiteral("Decimals"), DefaultDecimals)));
        }
    }
    rs.Close();

    readDefaultId(QStringLiteral("SELECT * FROM tblAccount WHERE tblAccount.Default = True"), "Account_ID",
                  DefaultAccountId);
    readDefaultId(QStringLiteral("SELECT * FROM tblSystem WHERE tblSystem.Default = True"), "System_ID",
                  DefaultSystemId);
    readDefaultId(QStringLiteral("SELECT * FROM tblInstruments WHERE tblInstruments.Default = True"), "Instrument_ID",
                  DefaultInstrumentId);
    readDefaultId(QStringLiteral("SELECT * FROM tblBroker WHERE tblBroker.Default = True"), "Broker_ID",
                  DefaultBrokerId);
    readDefaultId(QStringLiteral("SELECT * FROM tblFinance WHERE tblFinance.Default_Finance = True"), "Finance_ID",
                  DefaultFinanceId);

    PortfolioFolderName = GetFileTitle(PortfolioPath);
    const QString working = WorkingPath.endsWith(QLatin1Char('/')) ? WorkingPath.chopped(1) : WorkingPath;
    makeFolder(working);
    const unsigned mode = zv::db::FileModeOf(PortfolioPath);
    makeFolder(Globals::PortfolioFolder().chopped(1), mode);
    makeFolder(Globals::PortfolioFolder(PortfolioFolders::Own::ScreenShots).chopped(1), mode);
    makeFolder(Globals::PortfolioFolder(PortfolioFolders::Own::Strategies).chopped(1), mode);
    makeFolder(WorkingPath + QStringLiteral("Layouts"));
    Path = PortfolioPath;
    showPortfolio();
    return Outcome::Opened;
}

} // namespace

QString CommandLinePath(const QStringList &arguments)
{
    QString line = arguments.mid(1).join(QLatin1Char(' '));
    line.remove(QLatin1Char('"'));
    return line;
}

QString WorkingFolderFor(const QString &storedWorkingPath)
{
    return PortfolioFolders::WorkingFolderFor(storedWorkingPath);
}

void RegisterComponentFiles()
{
    // The newest class each file carries; the file is registered when that class is not, or is registered
    // with another file than this program folder's (another copy of the program, or one since removed).
    const struct {
        const char *file;
        zv::com::Guid clsid;
    } files[] = {
        {"ZVdbFunctions.so", zv::com::CLSID_clsCheckDB},
        {"ZorvaneAddon.so", zv::com::CLSID_clsReg},
        {"ZVPriceDownloader.so", zv::com::CLSID_clsWebPriceUpdate},
    };
    const QString folder = zv::ui::ProgramFolder();
    // Every library's classes in one write of the settings store.
    zv::reg::Batch batch;
    for (const QString &name : zv::com::ComponentFiles()) {
        const QString file = folder + QLatin1Char('/') + name;
        bool missing = true;
        for (const auto &f : files) {
            if (name == QLatin1String(f.file)) {
                const QString registered = zv::com::RegisteredLibrary(f.clsid);
                missing = registered.isEmpty() || !zv::db::SameFile(registered, file);
            }
        }
        if (missing)
            zv::com::RegisterComponent(file, true);
    }
}

void LoadRegionalSettings(const QProcessEnvironment &env)
{
    zv::RegionalSettings r = zv::RegionalSettings::FromEnvironment(env);
    auto text = [](const char *name, QString &target) {
        const QString v = Settings().GetSetting(QStringLiteral("Config"), QString::fromLatin1(name), QString());
        if (!v.isEmpty())
            target = v;
    };
    auto number = [](const char *name, int &target) {
        bool ok = false;
        const int v = Settings().GetSetting(QStringLiteral("Config"), QString::fromLatin1(name), QString()).toInt(&ok);
        if (ok)
            target = v;
    };
    const QString dayFirst = Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("DayFirst"), QString());
    if (!dayFirst.isEmpty())
        r.dayFirst =
            dayFirst != QLatin1String("0") && dayFirst.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    text("ShortDate", r.shortDate);
    text("CurrencySymbol", r.currencySymbol);
    text("NegativeCurrency", r.negativeCurrency);
    QString decimal, grouping;
    text("DecimalSymbol", decimal);
    text("DigitGrouping", grouping);
    if (!r.OverrideNumberSymbols(decimal, grouping) && AppLog)
        AppLog->LogValues(capplog::Module, QStringLiteral("modMain"), QStringLiteral("LoadRegionalSettings"),
                          zv::err::InvalidCall,
                          QStringLiteral("The DecimalSymbol and the DigitGrouping set under Config are both \"%1\": "
                                         "a number would read two ways, so the locale's \"%2\" and \"%3\" are "
                                         "kept.")
                              .arg(decimal, r.decimal, r.grouping),
                          false);
    text("LongTime", r.longTime);
    text("LongDate", r.longDate);
    number("TwoDigitYearStart", r.twoDigitYearStart);
    number("CurrencyDigits", r.currencyDigits);
    number("NumberDigits", r.numberDigits);
    zv::RegionalSettings::SetCurrent(r);
}

namespace {
UpdateCheck updateCheck;
}

void SetUpdateCheck(UpdateCheck check)
{
    updateCheck = std::move(check);
}

bool CheckForUpdate()
{
    // A copy: the check may put another in its place while it runs.
    const UpdateCheck check = updateCheck;
    return check ? check() : false;
}

void ReleaseProgramObjects()
{
    WaitForAssociation();
    AppHelp.Reset();
    // The report holds a printer, which must go before the application object.
    CurrentReport.reset();
}

bool ConnectDB(QString &Path)
{
    if (!FileExists(Path)) {
        showOk(QStringLiteral("The file you are trying to open could not be found.\r\n"
                              "The file may have been moved form this location."));
        return false;
    }
    const QString previous = (PortfolioConnection && PortfolioConnection->IsOpen()) ? PortfolioPath : QString();
    bool handedOver = false;
    try {
        return open(Path, handedOver) == Outcome::Opened;
    } catch (const NotPortfolio &) {
        showOk(notPortfolioText(Path));
        closeConnection();
        ProgramState::ResetPortfolioSettings();
        if (startingUp) {
            shutDown();
        } else if (!previous.isEmpty() && previous != Path) {
            QString back = previous;
            ConnectDB(back);
        } else {
            PortfolioPath = previous;
        }
        return false;
    } catch (const zv::Error &e) {
        if (handedOver)
            return false;
        const long n = e.Number();
        const QString installation = QStringLiteral(
            "There was a problem with the program istallation. Some of the required files for this program to operate "
            "have not been installed.");
        switch (n) {
        case zv::db::err::ProviderMissing:
            showOk(installation +
                   QStringLiteral("Please conatact support for ionformation on how to fix this problem."));
            shutDown();
            return false;
        case -2147024769:
            showOk(installation +
                   QStringLiteral("Please conatact support for information on how to fix this problem."));
            shutDown();
            return false;
        case zv::db::err::ConnectionClosed:
            try {
                closeConnection();
                openConnection(PortfolioPath);
                QString again = PortfolioPath;
                bool inner = false;
                if (PortfolioConnection->IsOpen() && open(again, inner) == Outcome::Opened) {
                    Path = again;
                    return true;
                }
            } catch (...) {
            }
            showOk(App::Title() + QStringLiteral(" was unable to connect to ") + PortfolioPath +
                       QStringLiteral("\r\nPlease contact ") + supportAddress() +
                       QStringLiteral(" for further assistance."),
                   supportAddress());
            closeConnection();
            zv::ui::Exit(1);
            return false;
        case zv::db::err::PathNotFound:
            showOk(QStringLiteral("The path ") + WorkingPath + QStringLiteral(" was not found.\r\n") +
                   QStringLiteral("Please contact Zorvane support for further assistance"));
            closeConnection();
            shutDown();
            return false;
        case zv::db::err::ItemNotFound:
            showOk(
                QStringLiteral("There was a problem opening the portfolio. This portfolio may be an old version that "
                               "has not been upgraded to the new version.") +
                QStringLiteral("Please contact support for information on how to fix this problem."));
            closeConnection();
            zv::ui::Exit(1);
            return false;
        case zv::db::err::FileAccess:
            showOk(QStringLiteral("There was a problem opening the portfolio. The portfolio may be located on a CD/DVD "
                                  "drive that Zorvane can not write to correctly.") +
                   QStringLiteral("Please move the portfolio to a fixed hard drive before opening the portfolio."));
            closeConnection();
            shutDown();
            return false;
        default: break;
        }
        if (AppLog)
            AppLog->LogValues(capplog::Module, QStringLiteral("modMain"), QStringLiteral("ConnectDB"), n,
                              e.Description() + QStringLiteral("Data Path ") + PortfolioPath, true, e.Line());
        if (!AppLog || zv::ui::ExitRequested())
            return false;
        // A half-open portfolio is never worked on: back to the one that was open, or refuse at start-up.
        closeConnection();
        ProgramState::ResetPortfolioSettings();
        if (!startingUp && !previous.isEmpty() && previous != Path) {
            QString back = previous;
            ConnectDB(back);
        } else if (startingUp) {
            // The logger may say nothing of it: the refusal is said here.
            showOk(QStringLiteral("The portfolio ") + Path + QStringLiteral(" could not be opened.\r\n") +
                   e.Description());
            shutDown();
        } else {
            PortfolioPath = previous;
        }
        return false;
    }
}

namespace {

// The year/month/day form of a date text without leading zeros; "" for one character or less; a text
// that is no date gives today after saying so.
QString queryDate(QString text)
{
    text.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('/'));
    if (text.trimmed().length() <= 1)
        return QString();
    zv::Date d;
    if (!zv::TryParseDate(text, d)) {
        const zv::Date today = zv::Clock::Today();
        showOk(QStringLiteral("Invaild date: The date entered ") + text + QStringLiteral(" has been set to ") +
               zv::FormatPicture(zv::Variant(today), zv::RegionalSettings::Current().shortDate));
        d = today;
    }
    return QStringLiteral("%1/%2/%3").arg(d.Year()).arg(d.Month()).arg(d.Day());
}

// The association writes the desktop's files and runs its cache tools, which the main window need not
// wait for: it runs beside it, on a settings object of its own, and the program waits for it before it
// ends (WaitForAssociation), so a program closed at once still leaves it whole.
std::unique_ptr<QThread> associating;

void associateFileType()
{
    WaitForAssociation();
    zv::com::ComPtr<_clsReg> reg;
    try {
        reg = zv::com::CreateObject<_clsReg>(zv::com::CLSID_clsReg);
    } catch (const zv::Error &e) {
        logMain(e);
        return;
    }
    reg->SetCompany(QStringLiteral("Zorvane Software"));
    reg->SetAppName(App::Title());
    const QString folder = zv::ui::ProgramFolder();
    associating.reset(QThread::create([reg = std::move(reg), folder]() mutable {
        reg->Associate(QStringLiteral("Zorvane"), QStringLiteral(".zvd"), QStringLiteral("Zorvane Data File"),
                       folder + QStringLiteral("/Icons/ZorvaneData.ico"), QString(),
                       folder + QStringLiteral("/Zorvane"));
        reg.Reset();
    }));
    associating->start();
}

// The default portfolio the program folder ships, put where start-up looks for it when nothing is
// there yet, as an installer would; a portfolio already there is never replaced.
void placeDefaultPortfolio()
{
    const QString shipped = zv::ui::ProgramFolder() + QStringLiteral("/Zvdata.zvd");
    if (PortfolioPath != Globals::PortfolioFolder() + QStringLiteral("Zvdata.zvd") || FileExists(PortfolioPath) ||
        !QFileInfo(shipped).isFile())
        return;
    try {
        zv::db::InstallPortfolio(shipped, PortfolioPath);
    } catch (const zv::Error &e) {
        // The user is asked to locate a portfolio next; the log says why none was put in place.
        if (AppLog)
            AppLog->LogError(capplog::Module, QStringLiteral("modMain"), QStringLiteral("Main"), e, false);
    }
}

} // namespace

void WaitForAssociation()
{
    if (associating) {
        associating->wait();
        associating.reset();
    }
}

void Startup(const QString &commandLine)
{
    zv::ui::ClearExitRequest();
    AppLog = std::make_unique<capplog>();
    capplog::SetShutdown([] { shutDown(); });
    int step = 3;
    try {
        // Our own libraries first: without them the settings class below cannot be created.
        RegisterComponentFiles();
        AppRegistry = std::make_unique<AddonSettings>(QStringLiteral("Zorvane Software"), App::Title());
        LoadRegionalSettings();
        printreport::WatchPrintWorkFiles();

        step = 6;
        // The documents folder is made with its parents when it is missing; the user is told when it cannot be.
        QString stored = setting(QStringLiteral("WorkingPath"), QString());
        if (stored.isEmpty())
            stored = GetSpecialFolder(csidl::Personal);
        if (stored.isEmpty()) {
            // Already told; a working folder at the root of the disk is no place to go on with.
            shutDown();
            return;
        }
        WorkingPath = WorkingFolderFor(stored);
        makeFolder(WorkingPath.chopped(1));

        step = 7;
        // The first window: its icon has been drawing beside the steps above.
        Look::InstallProgramIcon();
        auto *splash = new frmSplash();
        splash->LoadLogo();
        splash->show();
        splash->raise();
        yield();

        step = 8;
        PortfolioFolderName = QStringLiteral("Zvdata/");

        step = 9;
        if (!commandLine.isEmpty()) {
            PortfolioPath = QString(commandLine).remove(QLatin1Char('"'));
        } else {
            PortfolioPath = setting(QStringLiteral("DefaultPortfolio"), QString());
            if (PortfolioPath.isEmpty()) {
                PortfolioPath = Globals::PortfolioFolder() + QStringLiteral("Zvdata.zvd");
                Settings().SaveSetting(kSettings, QStringLiteral("DefaultPortfolio"), PortfolioPath);
            }
            placeDefaultPortfolio();
        }

        step = 14;
        // Before any window holds the portfolio: the password locks the program, the file itself is not
        // locked by it.
        if (!setting(QStringLiteral("Password"), QString()).isEmpty()) {
            auto *password = new frmPassword(); // the splash closes itself on a timer: no owner
            password->SetShutdown([] { shutDown(); });
            yield();
            password->exec();
            const bool left = password->LeftProgram();
            if (!left)
                password->deleteLater();
            if (left || stopped())
                return;
        }

        step = 10;
        if (FileExists(PortfolioPath)) {
            auto *main = new mdiMain();
            if (!main->MDIForm_Load()) {
                Forms::Unload(main);
                return;
            }
            main->show();
        } else {
            step = 11;
            MessageText = QStringLiteral("The Data File you are trying to open could not be found.\r\n"
                                         "Please locate your portfolio to continue.");
            ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
            auto *main = new mdiMain();
            if (!main->MDIForm_Load()) {
                Forms::Unload(main);
                return;
            }
            main->show();
            yield();
            zv::ui::FileRequest request;
            request.filter = QStringLiteral("Zorvane Portfolios|*.zvd");
            request.initialDir = WorkingPath;
            request.owner = main;
            const QString chosen = zv::ui::ShowOpen(request).fileName;
            if (chosen.isEmpty()) {
                main->MDIForm_Unload(0);
                return;
            }
            PortfolioPath = chosen;
            Settings().SaveSetting(kSettings, QStringLiteral("DefaultPortfolio"), PortfolioPath);
        }

        step = 12;
        PortfolioConnection = std::make_unique<zv::db::Connection>();
        startingUp = true;
        QString path = PortfolioPath;
        const bool opened = ConnectDB(path);
        startingUp = false;
        if (stopped())
            return;
        mdiMain *main = mdiMain::Instance();
        if (!opened) {
            // Nothing to work on: a portfolio that did not open is refused.
            if (main)
                main->MDIForm_Unload(0);
            else
                shutDown();
            return;
        }
        main->RecentFiles().AddFile(PortfolioPath);
        main->RecentFiles().SaveList();
        main->ShowRecentFiles();

        step = 13;
        main->show();
        // The keyboard is the program's from the start; without a window manager no one else would give it.
        main->activateWindow();

        step = 15;
        associateFileType();
        yield();

        step = 16;
        if (QWidget *menu = Forms::LoadForm(frmMenuFace::Name)) {
            modWindows::ShowWindow(menu);
            modWindows::PlacementFrame(menu)->raise();
        }
        yield();

        step = 17;
        OpenLayouts();
        if (stopped())
            return;

        step = 18;
        {
            bool show = true;
            try {
                show = zv::CBool(zv::Variant(setting(QStringLiteral("ShowAlarms"), QStringLiteral("False"))));
            } catch (const zv::Error &e) {
                if (e.Number() != zv::err::TypeMismatch)
                    throw;
            }
            if (show)
                if (QWidget *alarm = Forms::LoadForm(QStringLiteral("frmAlarm")))
                    modWindows::ShowWindow(alarm);
        }
        yield();

        step = 19;
        main->mnuFile[11]->setEnabled(true);

        step = 20;
        {
            const zv::Date today = zv::Clock::Today();
            const QString t = setting(QStringLiteral("LastCheckForUpdate"),
                                      zv::FormatPicture(zv::Variant(today), zv::RegionalSettings::Current().shortDate));
            const QString d1 = queryDate(t);
            zv::Date last;
            // One character or less counts as long ago.
            const bool due = d1.isEmpty() || !zv::TryParseDate(d1, last) || today.Serial() - last.Serial() > 8;
            if (due && CheckForUpdate()) {
                MessageText = QStringLiteral(
                    "There is an update available to download. Would you like to update your software now?");
                if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information) ==
                    zv::ui::result::Yes) {
                    yield();
                    if (QWidget *update = Forms::LoadForm(frmUpdateFace::Name)) {
                        frmUpdateFace::CheckForUpdate(update);
                        yield();
                        modWindows::ShowWindow(update);
                    }
                }
            }
            Settings().SaveSetting(kSettings, QStringLiteral("LastCheckForUpdate"),
                                   QStringLiteral("%1/%2/%3").arg(today.Year()).arg(today.Month()).arg(today.Day()));
        }
        if (stopped())
            return;

        step = 21;
        main->setWindowTitle(GetFileTitle(PortfolioPath) + QStringLiteral("  -  ") + App::Title() +
                             QStringLiteral(" Software"));

        step = 22;
        try {
            AppHelp = zv::com::CreateObject<_clsHelp>(zv::com::CLSID_clsHelp);
        } catch (const zv::Error &e) {
            logMain(e);
        }
        HelpFilePath = zv::ui::ProgramFolder() + QStringLiteral("/Zorvane.chm");
        if (AppHelp)
            AppHelp->SetCHMFile(HelpFilePath);

        step = 23;
        {
            int showLogin = 0;
            try {
                showLogin = zv::CInt(zv::Variant(setting(QStringLiteral("ShowLogin"), QStringLiteral("0"))));
            } catch (const zv::Error &e) {
                if (e.Number() != zv::err::TypeMismatch)
                    throw;
            }
            if (IsFormLoaded(frmLoginFace::Name)) {
                if (showLogin == 0)
                    modWindows::ShowInFront(LoadedForm);
                else
                    Forms::Unload(LoadedForm);
            } else if (showLogin == 0) {
                // In front of the windows the layout reopened, which are there before it.
                if (QWidget *login = Forms::LoadForm(frmLoginFace::Name))
                    modWindows::ShowInFront(login);
            }
        }

        // Asking the print system for its default printer loads it and may reach a print server: the
        // window is drawn first (the first pass of the event loop), the printer named in the pass after.
        QTimer::singleShot(0, main, [main] { QTimer::singleShot(0, main, [main] { main->ShowDefaultPrinter(); }); });
    } catch (const zv::Error &e) {
        startingUp = false;
        if (AppLog)
            AppLog->LogValues(capplog::Module, QStringLiteral("modMain"), QStringLiteral("Main"), e.Number(),
                              e.Description(), true, step);
    }
}

int Main(int argc, char **argv)
{
    Application app(argc, argv);
    // The first picture read (the menu bar's and every document window's standard icons, well before the
    // main window is up) has Qt load each image plugin to ask whether it reads that picture's format;
    // they are loaded beside the start instead, on a thread that is finished before the program ends.
    // The splash's picture, the program icon's sizes and the start windows' pictures are drawn beside too, while
    // the settings are read.
    struct Drawings {
        ~Drawings()
        {
            frmSplash::AwaitLogo();
            Look::AwaitPictures();
        }
    } drawings;
    zv::ui::Beside imagePlugins;
    imagePlugins.Start([] { QImageReader::supportedImageFormats(); });
    frmSplash::StartLogo();
    Look::DrawStartPictures(frmMenu::Pictures() + frmLogin::Pictures());
    // However the program ends, the file association started at start-up is finished first.
    struct AssociationWaiter {
        ~AssociationWaiter() { WaitForAssociation(); }
    } waitForAssociation;
    QApplication::setApplicationName(QStringLiteral("Zorvane"));
    QApplication::setOrganizationName(QStringLiteral("Zorvane Software"));
    zv::ui::SetProgramTitle(App::Title());
    frmMessage::Install();
    Startup(CommandLinePath(QCoreApplication::arguments()));
    if (zv::ui::ExitRequested())
        return zv::ui::ExitCode();
    // The start-up benchmark (bench/startup) and the package's check measure up to here: the main window
    // is up and idle. They are told by the exit code whether it came up.
    const bool quitAfterStart = qEnvironmentVariableIsSet("ZV_QUIT_AFTER_START");
    mdiMain *main = mdiMain::Instance();
    // Start-up stopped without a main window (an error before it opened): nothing to wait for.
    if (!main && !frmSplash::Current())
        return quitAfterStart ? 3 : 0;
    QApplication::setQuitOnLastWindowClosed(true);
    if (quitAfterStart)
        QTimer::singleShot(0, &app, [] {
            mdiMain *shown = mdiMain::Instance();
            std::printf("zv-window-up %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()) * 1000);
            std::fflush(stdout);
            const int code = shown && shown->isVisible() ? 0 : 3;
            // Closed as File > Exit closes it, so the next start finds what a closed program leaves (no
            // single-instance lock of a program that is gone).
            if (shown)
                shown->MDIForm_Unload(0);
            QCoreApplication::exit(code);
        });
    return app.exec();
}

} // namespace modMain
