/*
 * Tests the error logger through the global AppLog, which the fixture builds anew for each test.
 * An error goes in by Log or LogValues and is looked for where it comes out: the log file, the
 * history and last-error summaries, the messages caught by the test backend, and the report window
 * that Forms builds by name. Log also writes back to its caller's variables, so tests of those use
 * Log. Errors that start a self repair end the program, which ExitRecorder notes while the test
 * runs on. Clock, portfolio path, registered windows and connection are global, so TearDown undoes
 * them.
 */
#include "AppEnvironment.h"
#include "com/ClassIds.h"
#include "com/Com.h"
#include "common/Globals.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "runtime/Clock.h"
#include "ui/Exit.h"
#include "ui/TestBackend.h"

#include "FileSizeLimit.h"
#include "QStringPrinter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// These texts are compared whole, so spelling, double spaces and the mixed line ends (\r\n here, a
// single \n in kCorrupt, \r\r in kLost) have to match the logger's exactly. A correction made only
// here makes its case fail.
const QString kInstallation =
    "There is a problem with the program installation.\r\n"
    "Zorvane will now try to self repair. After this completes  reopen Zorvane to see if the problem is still "
    "present.\r\n\r\n"
    "If the problem persists please backup all your Zorvane portfolio's and then reinstall the program.";
const QString kMemory = "There is a problem with the memory for your computer or your system is running low on "
                        "memory.\r\nIt is recommend that you reboot your computer to reset your system memory.";
const QString kCorrupt = "The portfolio has become corrupt  or someone has the portfolio open exclusive and it can "
                         "not be opened by another user.  If you know no one else has it open then it will need to "
                         "be repaired.\nIt is recomended that you do a backup and then compact your portfolio.";
const QString kLost = "The connection to the portfolio was lost or the portfolio your're trying to open is not a "
                      "vaild Zorvane portfolio.\r\rIt is recommed that you close Zorvane and reopen the program to "
                      "reconnect to the portfolio or open another Zorvane portfolio..";

// Stand-ins for the error report and backup windows, with the members the logger reaches by name.
class frmUpdate : public QWidget {
public:
    // What counts are the object names, the frames and the top bar, because the logger fills the
    // window through them. It starts out as an update window: another caption, the error frame
    // hidden and the update frame not, so the test sees the logger turn each of these round.
    frmUpdate()
    {
        Forms::Enter(this, "frmUpdate");
        auto *bar = new ctlTopBar(this);
        bar->setCaption("Check For Updates");
        auto *error = new QFrame(this);
        error->setObjectName("fraError");
        auto *update = new QFrame(this);
        update->setObjectName("fraUpdate");
        error->hide();
        auto *text = new QPlainTextEdit(error);
        text->setObjectName("txtError");
        for (const char *name : {"lblVersion", "lblSubject"}) {
            auto *l = new QLabel(this);
            l->setObjectName(name);
            l->hide();
        }
    }
    // Reads a text box and a label alike: a class with a plainText property is read by that,
    // otherwise by text. The name must be one the constructor gave, as the found object is used
    // unchecked.
    QString member(const char *name) const
    {
        QObject *o = findChild<QObject *>(name);
        return o->property(o->metaObject()->indexOfProperty("plainText") >= 0 ? "plainText" : "text").toString();
    }
    // Asks whether the frame itself was hidden, so the answer does not depend on the window being
    // on the screen.
    bool frameShown(const char *name) const { return !findChild<QWidget *>(name)->isHidden(); }
};

class frmBackup : public QWidget {
public:
    frmBackup() { Forms::Enter(this, "frmBackup"); }
    // Static because the logger has the window built and it may be gone when the test looks. SetUp
    // resets this count.
    static inline int shownModal = 0;
    // How many messages had been shown when the backup window came up; -1 until one has. A test
    // that reads it sets it back first.
    static inline int messagesBefore = -1;
};

class LoggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The clock stands still before the logger is made, so each time it reads is this one,
        // which the tests expect as "14/03/2026 9:26:53 AM".
        zv::Clock::SetFixed(zv::Date::FromYMDHMS(2026, 3, 14, 9, 26, 53));
        PortfolioPath = "/home/trader/Zvdata/Zvdata.zvd";
        AppLog = std::make_unique<capplog>();
        frmBackup::shownModal = 0;
    }
    void TearDown() override
    {
        AppLog.reset();
        for (QWidget *w : Forms::Loaded())
            delete w;
        // The backup factory holds a pointer to this fixture, so it must not stay registered after
        // the test.
        Forms::unregisterForm("frmUpdate");
        Forms::unregisterForm("frmBackup");
        PortfolioPath.clear();
        zv::Clock::UseSystem();
    }

    void registerWindows()
    {
        // Registering builds nothing; the window is made when the logger asks for it by name.
        Forms::registerForm("frmUpdate", [] { return new frmUpdate; });
        Forms::registerForm("frmBackup", [this] {
            auto *w = new frmBackup;
            // The backup window is modal: it closes itself once it is up and the test notes it.
            QTimer::singleShot(0, w, [this, w] {
                // Runs inside the modal run and ends it by hiding the window; without that the
                // test would hang. The window is also the timer's context, so the function is
                // dropped if the window is deleted first. The count goes up only if it was really
                // shown modally.
                if (QApplication::activeModalWidget() == w)
                    ++frmBackup::shownModal;
                frmBackup::messagesBefore = int(ui.Messages().size());
                w->hide();
            });
            return w;
        });
    }

    frmUpdate *reportWindow()
    {
        // IsFormLoaded leaves the window it found in LoadedForm, so the two belong together with
        // no other lookup between them. The cast holds because registerWindows builds a frmUpdate
        // under this name.
        return IsFormLoaded("frmUpdate") ? static_cast<frmUpdate *>(LoadedForm.data()) : nullptr;
    }

    QStringList logLines()
    {
        QFile f(AppLog->LogFilename());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << AppLog->LogFilename().toStdString();
        const QString all = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(all.endsWith("\r\n"));
        // Each line ends in \r\n, so the split gives one empty piece too many: "a\r\nb\r\n"
        // becomes "a", "b" and "", and the last is dropped. The check above makes sure that it is
        // that empty piece and not a cut-off line.
        QStringList lines = all.split("\r\n");
        lines.removeLast();
        return lines;
    }

    zvtest::AppEnvironment env;
    // Stands in for the screen: it records messages and answers them with what Reply has queued,
    // so a test expecting a message queues its answer before logging.
    zv::ui::TestBackend ui;
};

QString machine()
{
    QString m;
    // NameOfPC hands its result back through the argument; the padding it may carry is trimmed, as
    // the log shows the bare name.
    AppLog->NameOfPC(m);
    return m.trimmed();
}

} // namespace

TEST_F(LoggerTest, WritesTheLabelledBlockToTheUsersDataFolder)
{
    EXPECT_EQ(AppLog->LogFilename(), env.DataFolder() + "/Zorvane Software/Zorvane/ERROR.Log");
    AppLog->LogValues(capplog::Module, "modFunctions", "OpenRS", 3021, "Either BOF or EOF is True", false, 120);

    const QStringList lines = logLines();
    // Eleven lines make a block; the line number given here, 120, adds the twelfth.
    ASSERT_EQ(lines.size(), 12);
    // Kind, module and procedure, the names in capitals, each followed by two spaces, and so is
    // the closing "Run-Time Error".
    EXPECT_EQ(lines[0], "Error in           : Module  MODFUNCTIONS  OPENRS  Run-Time Error  ");
    EXPECT_TRUE(QRegularExpression("^Date of Error      : 14/03/2026 9:26:53 AM Time running : \\d{3}$")
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], "Version #          : " + App::Version());
    EXPECT_EQ(lines[3], "Err number         : 3021");
    EXPECT_EQ(lines[4], "Error Description  : Either BOF or EOF is True");
    EXPECT_EQ(lines[5], "Line number        : 120");
    EXPECT_EQ(lines[6], "Terminal name      : " + machine());
    EXPECT_EQ(lines[7], "User               : " + AppLog->UserName());
    EXPECT_EQ(lines[8], "OS System          : " + AppLog->GetOS());
    EXPECT_EQ(lines[9], "EXE Path           : " + env.ProgramFolder());
    EXPECT_EQ(lines[10], "Portfolio Name     : /home/trader/Zvdata/Zvdata.zvd");
    EXPECT_EQ(lines[11], QString(78, '_'));
    // An empty name would satisfy the terminal line above without proving anything.
    EXPECT_FALSE(machine().isEmpty());
    // Display was false, so the user is asked and shown nothing.
    EXPECT_TRUE(ui.Requests().empty());
}

TEST_F(LoggerTest, AppendsBlocksAndKeepsTheSummaries)
{
    registerWindows();
    AppLog->LogValues(capplog::Form, "frmBackup", "Form_Load", 3021, "No current record", false, 0);
    // Number 0 with no description is an action: "Exit", never a window, whatever the caller asks.
    long number = 0;
    QString description;
    bool display = true, send = true;
    long line = 0;
    AppLog->Log(capplog::Class, "capplog", "Class_Initialize", number, description, display, send, line);
    EXPECT_EQ(description, "Exit");
    // 4 is none of the known kinds. Its label stays empty, so the line starts with the two spaces
    // that would have followed it.
    AppLog->LogValues(4, "modFile", "MakePathShort", -5, "Odd kind", false, 0);

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 3 * 11); // no line-number lines
    EXPECT_EQ(lines[0], "Error in           : Form  FRMBACKUP  FORM_LOAD  Run-Time Error  ");
    EXPECT_FALSE(lines.join('\n').contains("Line number"));
    EXPECT_EQ(lines[11], "Error in           : Class  CAPPLOG  CLASS_INITIALIZE  Action  ");
    EXPECT_EQ(lines[15], "Error Description  : Exit");
    EXPECT_EQ(lines[22], "Error in           :   MODFILE  MAKEPATHSHORT  Run-Time Error  ");
    EXPECT_EQ(lines[25], "Err number         : -5");
    // One line for each error, oldest first: the block's first line without its label. The
    // last-error values below keep only the newest.
    EXPECT_EQ(AppLog->HistoryLog(), "Form  FRMBACKUP  FORM_LOAD  Run-Time Error  \r\n"
                                    "Class  CAPPLOG  CLASS_INITIALIZE  Action  \r\n"
                                    "  MODFILE  MAKEPATHSHORT  Run-Time Error  \r\n");
    EXPECT_EQ(AppLog->LastErrNumber(), -5);
    EXPECT_EQ(AppLog->LastErrDescription(), "Odd kind");
    // The second call asked for a window and the factories are registered, so only the rule for
    // actions kept it away.
    EXPECT_FALSE(IsFormLoaded("frmUpdate"));
}

TEST_F(LoggerTest, TheErrorReportWindowGetsTheReport)
{
    registerWindows();
    AppLog->LogValues(capplog::Form, "frmTrade", "cmdSave_Click", 3021, "Either BOF or EOF is True", true, 57);
    frmUpdate *w = reportWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->frameShown("fraError"));
    EXPECT_FALSE(w->frameShown("fraUpdate"));
    EXPECT_EQ(w->findChild<ctlTopBar *>()->Caption(), "Error Report");
    EXPECT_EQ(w->member("lblVersion"), App::Version());
    EXPECT_EQ(w->member("lblSubject"), "Either BOF or EOF is True");
    const QString os = AppLog->GetOS();
    // The text box holds the report's lines (it keeps them as paragraphs, without the CR).
    QString shown = w->member("txtError");
    // The \r\n are put back so that the text can be compared as the logger wrote it. "Connection
    // State : 0" is what it reports here, where no connection was opened; the portfolio fixture
    // expects 1.
    EXPECT_EQ(shown.replace("\n", "\r\n"), "When Occurred: 14/03/2026 9:26:53 AM\r\n"
                                           "Error in : Form  FRMTRADE  CMDSAVE_CLICK  Run-Time Error  \r\n"
                                           "Date of Error : 14/03/2026 9:26:53 AM\r\n"
                                           "Version : " +
                                               App::Version() +
                                               "\r\n"
                                               "Err number : 3021\r\n"
                                               "Error Description  : Either BOF or EOF is True\r\n"
                                               "OS :" +
                                               os +
                                               "\r\n"
                                               "Line number : 57\r\n"
                                               "Connection State : 0\r\n"
                                               "EXE Path : " +
                                               env.ProgramFolder() +
                                               "\r\n"
                                               "Portfolio Name : /home/trader/Zvdata/Zvdata.zvd\r\n");

    // A second error replaces the report in the same window and brings it up again.
    w->hide();
    // Line number 0 means none, so the new report must lack that line, which also shows that the
    // old text was replaced and not added to.
    AppLog->LogValues(capplog::Module, "modFile", "CopyFile", 75, "Path/File access error", true, 0);
    EXPECT_EQ(reportWindow(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->member("lblSubject"), "Path/File access error");
    EXPECT_FALSE(w->member("txtError").contains("Line number"));
    EXPECT_EQ(Forms::Loaded().size(), 1);
}

// Runs each special number through Log and checks its message, what becomes of the caller's
// display and send, and whether it ends in a repair. 3021 stands for the ordinary errors, which
// leave both flags as they were.
TEST_F(LoggerTest, NumbersWithATreatmentOfTheirOwn)
{
    struct Case {
        long number;
        bool displayIn;
        QString message; // empty: none
        QString title;
        QString footer;
        // Compared only where no repair follows, since a repair leaves no window to look for.
        bool report;
        // display and send as Log leaves them in the caller's variables. Number 7 turns display on
        // though the caller passed false; 5 and 91 turn it off though the caller passed true; only
        // the lost connection turns send off.
        bool displayOut;
        bool sendOut;
        bool repair;
    };
    const QString support = "support@zorvanesoftware.com";
    const Case cases[] = {
        {5, true, "", "", "", false, false, true, false},
        {91, true, "", "", "", false, false, true, false},
        {7, false, kMemory, "Error number 7", "", true, true, true, false},
        {372, true, kInstallation, "Error number 372", "", false, false, true, true},
        {429, true, kInstallation, "Error number 429", support, false, false, true, true},
        {3706, true, kInstallation, "Error number 3706", "", false, false, true, true},
        {440, true, "", "", "", true, true, true, true},
        {440, false, "", "", "", false, false, true, true},
        {capplog::LostConnection, true, kLost, "Zorvane", "", false, false, false, false},
        {3021, true, "", "", "", true, true, true, false},
        {3021, false, "", "", "", false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " display " << c.displayIn);
        registerWindows();
        // All cases share one fixture, so the messages of the case before are cleared first;
        // otherwise the count below would include them.
        ui.Clear();
        // Made anew in each pass, so the codes it holds are this case's alone.
        zv::ui::ExitRecorder exits;
        if (!c.message.isEmpty())
            ui.Reply(zv::ui::result::OK);
        long number = c.number;
        QString description = "Something failed";
        bool display = c.displayIn, send = true;
        long line = 0;
        AppLog->Log(capplog::Form, "frmTrade", "cmdSave_Click", number, description, display, send, line);

        const auto messages = ui.Messages();
        ASSERT_EQ(messages.size(), c.message.isEmpty() ? 0u : 1u);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(messages[0].title, c.title);
            EXPECT_EQ(messages[0].footer, c.footer);
            EXPECT_EQ(messages[0].buttons, 0);
            EXPECT_EQ(messages[0].icon, 2);
            EXPECT_EQ(messages[0].dontShowKey, "");
        }
        EXPECT_EQ(display, c.displayOut);
        EXPECT_EQ(send, c.sendOut);
        // A repair ends the program once, with code 0; the other numbers do not end it.
        EXPECT_EQ(exits.Codes(), c.repair ? QList<int>{0} : QList<int>{});
        if (c.repair) {
            // The shut-down unloads every window; none is left to show a report in.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(Forms::Loaded().isEmpty());
        } else {
            EXPECT_EQ(IsFormLoaded("frmUpdate"), c.report);
        }
        // Special treatment does not keep an error out of the summary, not even 5 and 91, which
        // show nothing.
        EXPECT_EQ(AppLog->LastErrNumber(), c.number);
        // A report window left open would make the next case find one it did not cause.
        for (QWidget *w : Forms::Loaded())
            delete w;
    }
}

// Order matters here: the message explains first, then the backup window opens modally, and the
// report window is there afterwards.
TEST_F(LoggerTest, ACorruptPortfolioTakesTheUserToTheBackupWindowThenTheReport)
{
    registerWindows();
    ui.Reply(zv::ui::result::OK);
    frmBackup::messagesBefore = -1;
    AppLog->LogValues(capplog::Module, "modFunctions", "OpenRS", capplog::CorruptPortfolio, "Database is locked", true);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, kCorrupt);
    EXPECT_EQ(ui.Messages()[0].title, "Zorvane");
    EXPECT_EQ(frmBackup::shownModal, 1);
    EXPECT_EQ(frmBackup::messagesBefore, 1); // the message came first
    EXPECT_NE(reportWindow(), nullptr);
}

TEST_F(LoggerTest, SelfRepairRegistersTheProgramFoldersLibrariesAndEndsTheProgram)
{
    // The built program folder: its libraries find the platform libraries beside them.
    zv::ui::SetFolderPath(zv::ui::Folder::Program, ZV_BIN_DIR);
    const QString library = QString(ZV_BIN_DIR) + "/ZVPriceDownloader.so";
    // Checked before the repair, so that the registration found afterwards can only come from it.
    EXPECT_EQ(zv::com::RegisteredLibrary(zv::com::CLSID_clsWebPriceUpdate), "");

    zv::ui::ExitRecorder exits;
    ui.Reply(zv::ui::result::OK);
    // 429 is one of the numbers that start the self repair, after a message that needs the reply
    // queued above.
    AppLog->LogValues(capplog::Module, "modMain", "Main", 429, "ActiveX component can't create object", true);
    EXPECT_EQ(zv::com::RegisteredLibrary(zv::com::CLSID_clsWebPriceUpdate), library);
    EXPECT_EQ(exits.Codes(), QList<int>{0});
    EXPECT_EQ(ui.Messages()[0].footer, "support@zorvanesoftware.com");
}

// When the program has set its own shut-down, the repair calls that in place of the plain exit.
// The function may destroy the logger while its Log is still running, so the logger must not touch
// its members once it returns.
TEST_F(LoggerTest, TheProgramsOwnShutDownEndsTheSelfRepairAndMayReleaseTheLogger)
{
    int shutdowns = 0;
    capplog::SetShutdown([&] {
        ++shutdowns;
        AppLog.reset();
    });
    zv::ui::ExitRecorder exits;
    // 440 with display off repairs without a message, so no reply has to be queued.
    AppLog->LogValues(capplog::Module, "modMain", "Main", 440, "Automation error", false);
    // Cleared before shutdowns leaves the scope, since the function holds it by reference and the
    // setting is shared by all loggers.
    capplog::SetShutdown({});
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(AppLog, nullptr);
    EXPECT_TRUE(exits.Codes().isEmpty());
}

TEST_F(LoggerTest, ALogThatCannotBeWrittenSaysSoOncePerSession)
{
    // A plain file where the path needs a folder makes the log impossible to create, whatever
    // rights the test runs with.
    QFile blocker(env.file("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppLog->setLogFilename(env.file("not-a-folder/ERROR.Log"));
    // One reply for two errors: the second failed write has to stay silent.
    ui.Reply(zv::ui::result::OK);
    AppLog->LogValues(capplog::Module, "modFile", "A", 75, "first", false);
    AppLog->LogValues(capplog::Module, "modFile", "B", 76, "second", false);
    const auto messages = ui.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Class CAppLog Function WriteLogEntry()");
    EXPECT_EQ(messages[0].style, zv::ui::BoxStyle::System);
    EXPECT_EQ(messages[0].buttons, 0);
    EXPECT_FALSE(messages[0].text.isEmpty());
    // Only the file is lost. History and last error are kept in memory and go on for both errors.
    EXPECT_EQ(AppLog->HistoryLog().count("\r\n"), 2);
    EXPECT_EQ(AppLog->LastErrDescription(), "second");
}

TEST_F(LoggerTest, ABlankFileNameFallsBackToTheDefault)
{
    // Blanks alone count as no name. The error is still written, to the default file, in a block
    // of eleven lines as it has no line number.
    AppLog->setLogFilename("   ");
    AppLog->LogValues(capplog::Module, "modFile", "A", 53, "File not found", false);
    EXPECT_EQ(AppLog->LogFilename(), AppLog->DefaultLogFilename());
    EXPECT_EQ(logLines().size(), 11);
}

namespace {

// The logger tests' fixture with a real, empty portfolio open in the global connection, for what
// the logger does only when there is one.
class PortfolioLoggerTest : public LoggerTest {
protected:
    void SetUp() override
    {
        // The base goes first, and the catalog is closed before the connection opens the file it
        // made.
        LoggerTest::SetUp();
        const QString file = env.file("p.zvd");
        zv::db::Catalog catalog;
        catalog.Create(file);
        catalog.Close();
        PortfolioConnection = std::make_unique<zv::db::Connection>();
        PortfolioConnection->Open(file);
    }
    void TearDown() override
    {
        // The connection is closed before the base releases the logger and the windows.
        PortfolioConnection.reset();
        LoggerTest::TearDown();
    }
};

} // namespace

TEST_F(PortfolioLoggerTest, TheReportNamesTheConnectionsState)
{
    registerWindows();
    AppLog->LogValues(capplog::Module, "modFunctions", "OpenRS", 3021, "No current record", true);
    ASSERT_NE(reportWindow(), nullptr);
    // A bare \n because the text box drops the \r, as in the report test above.
    EXPECT_TRUE(reportWindow()->member("txtError").contains("Connection State : 1\n"));
}

TEST_F(PortfolioLoggerTest, TheBackupWindowWaitsUntilNoStatementIsRunning)
{
    registerWindows();
    ui.Reply(zv::ui::result::OK);
    // The open transaction is what holds the backup window back. The waits let the event loop run,
    // so a window that was merely queued would have opened during the first one.
    PortfolioConnection->BeginTrans();
    AppLog->LogValues(capplog::Module, "modFunctions", "AddTransLog", capplog::CorruptPortfolio, "database is locked",
                      false);
    // It would close the connection under the transaction: not even a yield inside it opens the window.
    QTest::qWait(120);
    EXPECT_FALSE(IsFormLoaded("frmBackup"));
    PortfolioConnection->RollbackTrans();
    QTest::qWait(120);
    // Nothing was logged again: the request was kept and carried out once the transaction had
    // ended.
    EXPECT_EQ(frmBackup::shownModal, 1);
}

// A save that meets a full disk (here a file-size limit) is told as a full disk: what to free, and where.
TEST_F(PortfolioLoggerTest, AFullDiskIsToldAsAFullDisk)
{
    registerWindows();
    {
        // In a block of its own, so the catalog is done with the connection before the insert.
        zv::db::Catalog catalog(*PortfolioConnection);
        zv::db::Table notes(QStringLiteral("tblNotes"));
        notes.AppendColumn(QStringLiteral("Note"), zv::db::adLongVarWChar).Nullable = true;
        catalog.AppendTable(notes);
    }
    // The message names the folder of PortfolioPath, so it has to point at the file that is really
    // open.
    PortfolioPath = PortfolioConnection->Path();
    long number = 0;
    QString description;
    {
        // The limit is the file's present size, so it cannot grow at all, and 200,000 characters
        // cannot be stored without growing. It ends with this block, before the logger has to
        // write its own file.
        zvtest::FileSizeLimit full(QFileInfo(PortfolioPath).size());
        try {
            PortfolioConnection->Execute("INSERT INTO tblNotes (Note) VALUES (?)", {zv::Variant(QString(200000, 'n'))});
        } catch (const zv::Error &e) {
            number = e.Number();
            description = e.Description();
        }
    }
    // Both values are still as they were set if the insert went through, so 0 here means that no
    // error was raised.
    ASSERT_EQ(number, 61) << description.toStdString();
    EXPECT_TRUE(description.startsWith("Disk full: " + PortfolioPath)) << description.toStdString();
    ui.Reply(zv::ui::result::OK);
    bool display = true, send = true;
    long line = 0;
    AppLog->Log(capplog::Form, "frmNotes", "cmdSave_Click", number, description, display, send, line);
    ASSERT_EQ(ui.Messages().size(), 1u);
    const QString told = ui.Messages()[0].text;
    // Only the beginning is compared, up to the amount to be freed, which depends on the case.
    EXPECT_TRUE(told.startsWith("Zorvane could not save to the portfolio because the disk is full.\r\n\r\nPlease free "
                                "some space on the disk that holds " +
                                QFileInfo(PortfolioPath).absolutePath() + " (at least "))
        << told.toStdString();
    EXPECT_FALSE(told.contains("CD/DVD"));
    EXPECT_FALSE(display); // no report window with the raw text on top
    PortfolioPath.clear();
}
