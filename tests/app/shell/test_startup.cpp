/*
 * Runs the program's start-up from end to end against a fixture that supplies folders, stored
 * settings, scripted replies to messages and a record of exit codes. A typical test stores
 * settings and files, queues its replies, calls Startup with a command line, and then reads the
 * outcome from the main window, the messages, the settings and the globals PortfolioPath and
 * PortfolioConnection. Replies and password steps have to be in place before Startup is called,
 * because its modal windows are answered while that call is still running. The globals outlive one
 * start, so tests that start repeatedly shut the program down between rounds.
 */
#include "ShellFixture.h"

#include "com/ClassIds.h"
#include "com/Com.h"
#include "common/DirectRegistrySettings.h"
#include "common/Globals.h"
#include "common/capplog.h"
#include "common/modForms.h"
#include "common/modPassword.h"
#include "db/Connection.h"
#include "db/Files.h"
#include "registry/Registry.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "shell/Register.h"
#include "shell/mdiMain.h"
#include "shell/modMain.h"
#include "ui/Paths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <memory>

using zv::ui::Reply;
namespace result = zv::ui::result;

namespace {

// Compared as a whole with the message shown, so the line break counts as much as the words.
const QString kNotFound = QStringLiteral("The Data File you are trying to open could not be found.\r\n"
                                         "Please locate your portfolio to continue.");

} // namespace

TEST_F(ShellTest, FirstStartRegistersLibrariesAndOpensTheShippedPortfolioPutInPlace)
{
    modMain::Startup(QString());

    EXPECT_FALSE(zv::com::RegisteredLibrary(zv::com::CLSID_clsReg).isEmpty());
    EXPECT_FALSE(zv::com::RegisteredLibrary(zv::com::CLSID_clsNewDB).isEmpty());
    const QString expected = Working() + "Zvdata/Zvdata.zvd";
    EXPECT_EQ(Setting("Settings", "DefaultPortfolio"), expected);
    // A copy of the program folder's own, opened at once.
    QFile placed(expected), shipped(QStringLiteral(ZV_BIN_DIR "/Zvdata.zvd"));
    // Both files must open before their sizes are compared: QFile gives size 0 for a file that
    // does not exist, so two missing files would pass as equal.
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(placed.size(), shipped.size());
    ASSERT_TRUE(mdiMain::Instance());
    EXPECT_EQ(PortfolioPath, expected);
    EXPECT_TRUE(PortfolioConnection && PortfolioConnection->IsOpen());
    EXPECT_FALSE(Messages().contains(kNotFound));
    EXPECT_TRUE(exits->Codes().isEmpty());
}

TEST_F(ShellTest, LibrariesRegisteredFromAnotherProgramFolderAreRegisteredFromThisOne)
{
    // Another copy of the program (a build folder, or an older install) registered its own files.
    const QString other = File("other copy/ZorvaneAddon.so");
    QDir().mkpath(File("other copy"));
    // A real copy, so the old registration names a library that exists. Replacing only
    // registrations whose file has gone would not pass this test.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_BIN_DIR "/ZorvaneAddon.so"), other));
    // COM keeps the library's path in the default value of InprocServer32, which is why the value
    // is written without a name.
    const QString key = "CLSID\\" + zv::com::CLSID_clsReg.ToString() + "\\InprocServer32";
    ASSERT_TRUE(zv::reg::SetString(zv::reg::Hive::ClassesRoot, key, QString(), other));

    modMain::RegisterComponentFiles();
    // SameFile compares the files and not the text, so another spelling of the same path still
    // passes.
    EXPECT_TRUE(zv::db::SameFile(zv::com::RegisteredLibrary(zv::com::CLSID_clsReg),
                                 QStringLiteral(ZV_BIN_DIR "/ZorvaneAddon.so")));
    // Only clsReg was given a registration above, so this class must have been registered by the
    // call itself.
    EXPECT_FALSE(zv::com::RegisteredLibrary(zv::com::CLSID_clsCheckDB).isEmpty());
}

TEST_F(ShellTest, MissingPortfolioIsToldThenLocatedAndCancelCloses)
{
    // A stored portfolio that is gone is not replaced by the shipped one.
    const QString gone = File("moved away/Mine.zvd");
    SetSetting("Settings", "DefaultPortfolio", gone);
    // Used in this order: OK closes the not-found message, then Cancel leaves the file dialog that
    // follows it.
    ui.Reply(result::OK).Push(Reply::Cancel());
    modMain::Startup(QString());

    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_FALSE(QFileInfo::exists(Working() + "Zvdata/Zvdata.zvd"));
    // The stored path survives the cancel, so a portfolio on a folder that comes back later is
    // found again at the next start.
    EXPECT_EQ(Setting("Settings", "DefaultPortfolio"), gone);
    EXPECT_TRUE(QDir(Working()).exists());
    // An assertion that ends the test, since the lines below index the first two requests.
    ASSERT_GE(ui.Requests().size(), 2u);
    EXPECT_EQ(ui.Requests()[0].text, kNotFound);
    EXPECT_EQ(ui.Requests()[0].icon, 2);
    EXPECT_EQ(ui.Requests()[1].kind, zv::ui::RequestKind::Open);
    EXPECT_EQ(ui.Requests()[1].filter, "Zorvane Portfolios|*.zvd");
    EXPECT_EQ(ui.Requests()[1].initialDir, Working());
    EXPECT_EQ(exits->Codes(), QList<int>{0});
    EXPECT_FALSE(PortfolioConnection);
}

TEST_F(ShellTest, StoredWorkingPathEndingInSlashGetsOneSeparator)
{
    EXPECT_EQ(modMain::WorkingFolderFor("/home/a/"), "/home/a/My Zorvane Portfolio/");
    EXPECT_EQ(modMain::WorkingFolderFor("/home/a"), "/home/a/My Zorvane Portfolio/");
    // The program name is dropped, the pieces split at spaces are joined again with a space, and
    // the quotes around the whole are removed.
    EXPECT_EQ(modMain::CommandLinePath({"Zorvane", "\"/tmp/My", "Folder/a b.zvd\""}), "/tmp/My Folder/a b.zvd");
}

TEST_F(ShellTest, QuotedCommandLinePathWithSpacesOpensWithoutTouchingTheDefault)
{
    const QString path = MakePortfolio(File("My Folder/a b.zvd"));
    modMain::Startup("\"" + path + "\"");

    ASSERT_TRUE(mdiMain::Instance());
    EXPECT_TRUE(exits->Codes().isEmpty());
    EXPECT_EQ(PortfolioPath, path);
    EXPECT_TRUE(PortfolioConnection && PortfolioConnection->IsOpen());
    EXPECT_EQ(Setting("Settings", "DefaultPortfolio"), "<none>");
    EXPECT_EQ(mdiMain::Instance()->windowTitle(), "a b  -  Zorvane Software");
    EXPECT_EQ(mdiMain::Instance()->Panel(3)->text(), "Portfolio owner : Pat Example");
    EXPECT_EQ(Setting("MRUFiles", "1"), path);
    EXPECT_EQ(Setting("Settings", "LastCheckForUpdate"), "2026/3/20");
    EXPECT_TRUE(mdiMain::Instance()->mnuFile[11]->isEnabled());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
    // The portfolio's own folder takes the file name without its extension, so "a b.zvd" gives "a
    // b", below the working folder and not beside the file.
    EXPECT_TRUE(QDir(Working() + "a b/Screen Shots").exists());
}

TEST_F(ShellTest, CommandLineThatIsNoPortfolioIsRefusedAndLeftAsItWas)
{
    QDir().mkpath(File("folder.zvd"));
    // The second content begins with a zero byte, so its length is given as 20 (4 bytes, 15
    // letters and spaces, 1 closing zero). Without the length QByteArray would stop at the first
    // zero and be empty.
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"notes.zvd", QByteArray("just some text\n")},
        {"old.zvd", QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2000, '\x7f')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = File(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        // More replies than may be needed, because the test checks that something is said and not
        // how many messages it takes.
        for (int i = 0; i < 4; ++i)
            ui.Reply(result::OK);
        modMain::Startup(path);
        EXPECT_FALSE(Messages().isEmpty()) << Messages().join("|").toStdString();
        EXPECT_EQ(exits->Codes().size(), 1);
        // Read back after the refusal to show that the attempt to open the file wrote nothing into
        // it.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.content);
        f.close();
        EXPECT_EQ(Setting("MRUFiles", "1"), "<none>");
        ShutDownProgram();
        // Leftover replies and old messages must go, or the next case could pass on the messages
        // of this one.
        ui.Clear();
        // Released first on purpose: a plain assignment would build the new recorder while the old
        // one still exists, and destroy the old one afterwards.
        exits.reset();
        exits = std::make_unique<zv::ui::ExitRecorder>();
    }
    for (int i = 0; i < 4; ++i)
        ui.Reply(result::OK);
    modMain::Startup(File("folder.zvd"));
    EXPECT_FALSE(Messages().isEmpty());
    EXPECT_EQ(exits->Codes().size(), 1);
}

TEST_F(ShellTest, ForeignDatabaseOnTheCommandLineIsSaidToBeNoPortfolio)
{
    const QString foreign = MakeForeignDatabase(File("other program.db"));
    ui.Reply(result::OK);
    modMain::Startup(foreign);
    EXPECT_EQ(Messages(), QStringList{"The file " + foreign + " is not a Zorvane portfolio and can not be opened."});
    EXPECT_EQ(exits->Codes().size(), 1);
    EXPECT_EQ(Setting("MRUFiles", "1"), "<none>");
}

TEST_F(ShellTest, MissingDocumentsFolderIsMadeWithItsParentsAndStartUpGoesOn)
{
    // Neither the folder nor its parents exist yet, so creating only the last level would fail.
    const QString docs = File("home/someone/Documents");
    zv::ui::SetFolderPath(zv::ui::Folder::Documents, docs);
    const QString path = MakePortfolio(File("p.zvd"));
    modMain::Startup(path);
    ASSERT_TRUE(mdiMain::Instance());
    EXPECT_TRUE(exits->Codes().isEmpty());
    EXPECT_TRUE(QDir(docs + "/My Zorvane Portfolio/p/Screen Shots").exists());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
}

TEST_F(ShellTest, DocumentsFolderThatCannotBeMadeIsToldAndStartUpEnds)
{
    // A plain file stands where the parent folder should be. Creating a folder below it fails for
    // any user, which a test based on permissions could not promise.
    QFile blocker(File("not a folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    zv::ui::SetFolderPath(zv::ui::Folder::Documents, File("not a folder/Documents"));
    ui.Reply(result::OK);
    modMain::Startup(MakePortfolio(File("p.zvd")));
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith("The folder " + File("not a folder/Documents") + " does not exist"));
    EXPECT_EQ(exits->Codes().size(), 1);
    EXPECT_FALSE(mdiMain::Instance());
}

TEST_F(ShellTest, SecondInstanceEndsAndLeavesTheRunningOneAlone)
{
    // The second process gets the same "config" folder as XDG_CONFIG_HOME below, so both instances
    // work on one settings store.
    zv::reg::SetRoot(File("config/Zorvane Software"));
    const QString path = MakePortfolio(Working() + "Zvdata/Zvdata.zvd");
    // Folder paths set inside this process do not reach another one, so the documents folder is
    // passed on through the stored settings.
    SetSetting("Settings", "WorkingPath", Docs());
    modMain::Startup(QString());
    ASSERT_TRUE(mdiMain::Instance());

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", File("config"));
    env.insert("XDG_DATA_HOME", File("share"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(ZV_BIN_DIR "/Zorvane"), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    // Waits in slices of 50 ms so that the running instance goes on handling its events; one long
    // wait would freeze it. After 30 seconds the loop gives up and the assertion below fails.
    while (second.state() != QProcess::NotRunning && t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        second.waitForFinished(50);
    }
    ASSERT_EQ(second.state(), QProcess::NotRunning);
    // An exit code means something only after a normal exit, so this is checked along with it.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(mdiMain::Instance() && mdiMain::Instance()->isVisible());
    EXPECT_EQ(PortfolioPath, path);
    EXPECT_EQ(Setting("MRUFiles", "1"), path);
    EXPECT_EQ(Setting("MRUFiles", "2"), "<none>");
}

// Answers the password window once it is up: each step types a text and presses a button.
struct PasswordStep {
    QString typed; // typed before the button is pressed
    const char *button; // "cmdLogin" or "cmdCancel"
};

// `shown` counts the times the window was up while a main window or the portfolio's connection was.
static void DrivePassword(const QList<PasswordStep> &steps, std::shared_ptr<int> shown = std::make_shared<int>(0))
{
    // The timer's handler runs after this function has returned, so the steps are copied into a
    // shared list that the handler keeps alive.
    auto remaining = std::make_shared<QList<PasswordStep>>(steps);
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, remaining, shown] {
        QWidget *w = QApplication::activeModalWidget();
        // Ticks with no modal window, or with a different one, use up no step; the script waits
        // for the password window.
        if (!w || w->objectName() != QLatin1String("frmPassword"))
            return;
        if ((mdiMain::Instance() && mdiMain::Instance()->isVisible()) ||
            (PortfolioConnection && PortfolioConnection->IsOpen()))
            ++*shown;
        if (remaining->isEmpty()) {
            timer->deleteLater();
            return;
        }
        const PasswordStep step = remaining->takeFirst();
        // The text goes in before the click, because click() runs the button's handlers before it
        // returns.
        w->findChild<QLineEdit *>("txtPassword")->setText(step.typed);
        w->findChild<QPushButton *>(step.button)->click();
    });
    timer->start(20);
}

TEST_F(ShellTest, StartupPasswordLetsInOnlyTheRightPassword)
{
    MakePortfolio(Working() + "Zvdata/Zvdata.zvd");
    {
        // The settings object exists only while the password is stored and is released again, so
        // Startup begins without one.
        AppRegistry = std::make_unique<DirectRegistrySettings>();
        ASSERT_TRUE(modPassword::SetPassword("s3cret"));
        AppRegistry.reset();
    }
    EXPECT_FALSE(Setting("Settings", "Password").contains("s3cret"));
    ui.Reply(result::OK);
    auto shown = std::make_shared<int>(0);
    // The first try differs only in case and must fail, giving the single message that the queued
    // OK answers; the second try is exact and lets the user in.
    DrivePassword({{"S3CRET", "cmdLogin"}, {"s3cret", "cmdLogin"}}, shown);
    modMain::Startup(QString());
    ASSERT_EQ(Messages(), QStringList{"Your password did not match your set password."});
    EXPECT_EQ(*shown, 0); // asked before any window shows the portfolio
    ASSERT_TRUE(mdiMain::Instance());
    EXPECT_EQ(mdiMain::Instance()->windowTitle(), "Zvdata  -  Zorvane Software");
    EXPECT_TRUE(exits->Codes().isEmpty());
}

TEST_F(ShellTest, LeavingFromThePasswordWindowShutsDownBeforeTheLaterSteps)
{
    MakePortfolio(Working() + "Zvdata/Zvdata.zvd");
    {
        AppRegistry = std::make_unique<DirectRegistrySettings>();
        ASSERT_TRUE(modPassword::SetPassword("s3cret"));
        AppRegistry.reset();
    }
    // No returns to the password window, where the second cancel asks again; Yes then ends the
    // program. Hence two steps and two equal messages.
    ui.Reply(result::No).Reply(result::Yes);
    DrivePassword({{"typed", "cmdCancel"}, {"typed", "cmdCancel"}});
    modMain::Startup(QString());
    EXPECT_EQ(Messages(), QStringList({"Do you wish to exit Zorvane without logging in?",
                                       "Do you wish to exit Zorvane without logging in?"}));
    EXPECT_EQ(exits->Codes(), QList<int>{0});
    // No date was written, which shows that the steps after the password did not run.
    EXPECT_EQ(Setting("Settings", "LastCheckForUpdate"), "<none>");
    EXPECT_FALSE(PortfolioConnection);
}

TEST_F(ShellTest, UpdateCheckRunsAfterMoreThanEightDaysAndTheDateIsRewritten)
{
    MakePortfolio(Working() + "Zvdata/Zvdata.zvd");
    // Today is 20 March 2026 here: the 12th is 8 days back and brings no check, the 11th is 9 days
    // back and does. Text that is no date counts as due.
    const struct {
        const char *stored;
        bool checks;
    } cases[] = {{"2026/3/12", false}, {"2026/3/11", true}, {"x", true}, {"2026/3/20", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        SetSetting("Settings", "LastCheckForUpdate", c.stored);
        int calls = 0;
        modMain::SetUpdateCheck([&calls] {
            ++calls;
            return false;
        });
        modMain::Startup(QString());
        EXPECT_EQ(calls, c.checks ? 1 : 0);
        // The date is rewritten at each start, whether or not a check was made.
        EXPECT_EQ(Setting("Settings", "LastCheckForUpdate"), "2026/3/20");
        // The callback holds a reference to `calls`, which ends with this round, so it must be
        // taken out before then.
        modMain::SetUpdateCheck({});
        ShutDownProgram();
        zv::ui::ClearExitRequest();
    }
}

// "Show alarms at startup" ticked: every start shows the alarms, also once a placement that shows the
// window while it loads is stored, and nothing is shown or logged as an error.
TEST_F(ShellTest, AlarmsAtStartUpOpenAtEveryStartWithNothingLogged)
{
    shell::Register();
    MakePortfolio(Working() + "Zvdata/Zvdata.zvd");
    SetSetting("Settings", "ShowAlarms", "1");
    SetSetting("Settings", "LastCheckForUpdate", "2026/3/20");
    // The first start has no stored visibility; the second and third load the window with the
    // value written at the end of the round before.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        modMain::Startup(QString());
        Drain();
        ASSERT_TRUE(IsFormLoaded(QStringLiteral("frmAlarm")));
        EXPECT_TRUE(LoadedForm->isVisible());
        ASSERT_TRUE(AppLog);
        EXPECT_TRUE(AppLog->HistoryLog().isEmpty()) << AppLog->HistoryLog().toStdString();
        // The name is taken while the log object is in use, and the file is looked for after
        // shutdown, so errors logged while closing count too.
        const QString errorLog = AppLog->LogFilename();
        // Stored as the user leaves it: shown, so that the next load shows it before its lines.
        SetSetting("Window Startup\\frmAlarm", "Visible", "True");
        ShutDownProgram();
        zv::ui::ClearExitRequest();
        EXPECT_FALSE(QFile::exists(errorLog));
    }
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

TEST_F(ShellTest, RegionalSettingsComeFromTheLocaleAndAStoredValueWins)
{
    // Starts empty and not from the system's environment, so locale variables of the machine
    // running the test can not change the result.
    QProcessEnvironment env;
    env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    AppRegistry = std::make_unique<DirectRegistrySettings>();
    modMain::LoadRegionalSettings(env);
    // de_DE: "-1.234,56 €", day-first "dd.MM.yyyy".
    EXPECT_EQ(zv::FormatCurrency(zv::Variant(-1234.56)), "-1.234,56 €");
    EXPECT_EQ(zv::Format(zv::Variant(zv::Date::FromYMD(2026, 3, 5)), "Short Date"), "05.03.2026");

    // Each stored value overrides its own setting; the rest still follow the locale.
    SetSetting("Config", "CurrencySymbol", "EUR");
    SetSetting("Config", "ShortDate", "yyyy-MM-dd");
    SetSetting("Config", "DayFirst", "False");
    modMain::LoadRegionalSettings(env);
    EXPECT_EQ(zv::FormatCurrency(zv::Variant(-1234.56)), "-1.234,56 EUR");
    EXPECT_EQ(zv::Format(zv::Variant(zv::Date::FromYMD(2026, 3, 5)), "Short Date"), "2026-03-05");
    zv::Date typed;
    // Read month first this is 5 March; the locale's day-first order would make it 3 May.
    ASSERT_TRUE(zv::TryParseDate("3.5.2026", typed));
    EXPECT_EQ(typed, zv::Date::FromYMD(2026, 3, 5)); // month-first by the stored choice
    // The regional settings are shared by the whole process, so the defaults are put back for the
    // tests that follow.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// A decimal symbol stored alone as the locale's grouping takes the pair; stored alike with the grouping it is
// refused with a line in the error log, and amounts keep the locale's symbols.
TEST_F(ShellTest, AStoredDecimalSymbolHasOneMeaning)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    AppRegistry = std::make_unique<DirectRegistrySettings>();
    AppLog = std::make_unique<capplog>();
    SetSetting("Config", "DecimalSymbol", ",");
    modMain::LoadRegionalSettings(env);
    EXPECT_EQ(zv::FormatCurrency(zv::Variant(-1234.56)), "-$1.234,56");
    EXPECT_TRUE(AppLog->HistoryLog().isEmpty()) << AppLog->HistoryLog().toStdString();

    // The decimal symbol is still "," from the step above, so both symbols are now the same and
    // the amount returns to the locale's form.
    SetSetting("Config", "DigitGrouping", ",");
    modMain::LoadRegionalSettings(env);
    EXPECT_EQ(zv::FormatCurrency(zv::Variant(-1234.56)), "-$1,234.56");
    EXPECT_TRUE(AppLog->HistoryLog().contains("MODMAIN  LOADREGIONALSETTINGS")) << AppLog->HistoryLog().toStdString();
    QFile log(AppLog->LogFilename());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains("The DecimalSymbol and the DigitGrouping set under Config are both \",\""));
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}
