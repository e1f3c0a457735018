/*
 * Turns an error into up to three results: a message suited to its number, a block of lines
 * appended to the log file, and a report handed to a window hook. Log does the work, and
 * LogValues, LogError and LogToAppLog lead to it with simpler arguments. Windows and shut-down are
 * reached through hooks kept in function statics, shared by all loggers and empty until set. A few
 * error numbers end in SelfRepair, which registers the components again and closes the program, so
 * it runs after everything else.
 */
#include "common/capplog.h"

#include "com/Com.h"
#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/WaitCursor.h"
#include "common/modMessage.h"
#include "db/Connection.h"
#include "db/Types.h"
#include "runtime/Clock.h"
#include "runtime/Value.h"
#include "ui/Exit.h"
#include "ui/Paths.h"
#include "ui/Ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTime>
#include <QTimer>
#include <pwd.h>
#include <unistd.h>

// Null until a logger is assigned; LogToAppLog tests it, and other users must do the same.
std::unique_ptr<capplog> AppLog;

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString label(const char *words)
{
    // Padding to 19 characters lines up the colons in the log: "User" gets 15 spaces before its ":
    // ".
    return QString::fromLatin1(words).leftJustified(19) + QStringLiteral(": ");
}

QString nowText()
{
    return zv::CStr(zv::Variant(zv::Clock::Now()));
}

// The thousandths of the seconds since midnight, as three digits.
QString timeRunning()
{
    return QStringLiteral("%1").arg(QTime::currentTime().msec(), 3, 10, QLatin1Char('0'));
}

QString installationText()
{
    return QStringLiteral("There is a problem with the program installation.") + CRLF +
           QStringLiteral("Zorvane will now try to self repair. After this completes  reopen Zorvane to see if the "
                          "problem is still present.") +
           CRLF + CRLF +
           QStringLiteral("If the problem persists please backup all your Zorvane portfolio's and then reinstall the "
                          "program.");
}

QString memoryText()
{
    return QStringLiteral("There is a problem with the memory for your computer or your system is running low on "
                          "memory.") +
           CRLF + QStringLiteral("It is recommend that you reboot your computer to reset your system memory.");
}

QString writeText()
{
    return QStringLiteral("Zorvane could not write to the portfolio. The portfolio may be in a folder you can not "
                          "write to or on a CD/DVD drive.") +
           CRLF + QStringLiteral("Please move the portfolio to a folder you can write to.");
}

// What to free and where: the portfolio needs room to grow, and a save writes its journal beside it.
QString diskFullText()
{
    const QFileInfo portfolio(PortfolioPath);
    const QString folder = portfolio.absolutePath();
    QString text = QStringLiteral("Zorvane could not save to the portfolio because the disk is full.") + CRLF + CRLF +
                   QStringLiteral("Please free some space on the disk that holds ") + folder;
    // The size is named only when the portfolio exists as a file; 5242880 bytes reads as "5.0 MB".
    if (portfolio.isFile())
        text += QStringLiteral(" (at least %1 MB, the size of the portfolio, so that it can grow and be saved "
                               "safely)")
                    .arg(QString::number(double(portfolio.size()) / (1024 * 1024), 'f', 1));
    return text + QStringLiteral(", then do it again. The change was not saved.");
}

QString corruptText()
{
    return QStringLiteral("The portfolio has become corrupt  or someone has the portfolio open exclusive and it can "
                          "not be opened") +
           QStringLiteral(" by another user.  If you know no one else has it open then it will need to be repaired.") +
           QStringLiteral("\n") +
           QStringLiteral("It is recomended that you do a backup and then compact your portfolio.");
}

QString lostConnectionText()
{
    const QString title = App::Title();
    return QStringLiteral("The connection to the portfolio was lost or the portfolio your're trying to open is not a "
                          "vaild ") +
           title + QStringLiteral(" portfolio.") + QStringLiteral("\r\r") +
           QStringLiteral("It is recommed that you close ") + title +
           QStringLiteral(" and reopen the program to reconnect to the portfolio or open another Zorvane portfolio..");
}

QString supportAddress()
{
    return App::SupportEmail();
}

void showInformation(const QString &text, const QString &caption, const QString &footer = QString())
{
    // The text also goes into the shared MessageText, replacing whatever the last message left
    // there.
    MessageText = text;
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information, caption, QString(), footer);
}

capplog::LogWindows &windows()
{
    // A function static is built on first use, so hooks can be set before any logger exists. Each
    // hook may be empty and is tested before it is called.
    static capplog::LogWindows hooks;
    return hooks;
}

void showBackupWindow()
{
    if (windows().showBackup)
        windows().showBackup();
}

int connectionState()
{
    // No connection object yet (start-up) or any more (shut-down): reported as closed.
    return PortfolioConnection ? PortfolioConnection->State() : 0;
}

bool operationRunning()
{
    // An open transaction is the sign of running work; no connection, or a closed one, counts as
    // idle.
    return PortfolioConnection && PortfolioConnection->IsOpen() && PortfolioConnection->TransactionLevel() > 0;
}

// Until the running statements are over, the window is put off to the event loop.
void showBackupWhenIdle()
{
    // When idle the window opens at once, inside this call. Otherwise a single-shot timer asks
    // again after 50 ms, and goes on doing so until the transaction level is back to zero; this
    // needs a running event loop.
    if (operationRunning())
        QTimer::singleShot(50, [] { showBackupWhenIdle(); });
    else
        showBackupWindow();
}

} // namespace

capplog::capplog()
{
    logFilename_ = DefaultLogFilename();
}

capplog::~capplog() = default;

// A kind outside the four gives an empty string, so the summary then starts with its two
// separating spaces.
QString capplog::KindText(int ModuleType)
{
    switch (ModuleType) {
    case Form: return QStringLiteral("Form");
    case Module: return QStringLiteral("Module");
    case Class: return QStringLiteral("Class");
    case Report: return QStringLiteral("Report");
    default: return QString();
    }
}

// Error number 0 marks an action, any other number a run-time error. Form, "frmMain", "Load" and 5
// give "Form  FRMMAIN  LOAD  Run-Time Error  ", with two spaces after each part.
QString capplog::Summary(int ModuleType, const QString &ModuleName, const QString &RoutineName, long ErrNumber)
{
    const QString category = ErrNumber != 0 ? QStringLiteral("Run-Time Error") : QStringLiteral("Action");
    return KindText(ModuleType) + QStringLiteral("  ") + ModuleName.toUpper() + QStringLiteral("  ") +
           RoutineName.toUpper() + QStringLiteral("  ") + category + QStringLiteral("  ");
}

// Returns one entry per line without line ends, since WriteLogEntry adds them. The line number is
// left out when it is 0, and the row of 78 underscores closes the block so that entries stay apart
// in the file.
QStringList capplog::FileBlock(const QString &summary, long ErrNumber, const QString &ErrDescription,
                               long Linenumber) const
{
    QString machine;
    NameOfPC(machine);
    QStringList lines;
    lines << label("Error in") + summary;
    lines << label("Date of Error") + nowText() + QStringLiteral(" Time running : ") + timeRunning();
    lines << label("Version #") + App::Version();
    lines << label("Err number") + QString::number(ErrNumber);
    lines << label("Error Description") + ErrDescription;
    if (Linenumber != 0)
        lines << label("Line number") + QString::number(Linenumber);
    lines << label("Terminal name") + machine.trimmed();
    lines << label("User") + UserName();
    lines << label("OS System") + GetOS();
    lines << label("EXE Path") + App::Path();
    lines << label("Portfolio Name") + PortfolioPath;
    lines << QString(78, QLatin1Char('_'));
    return lines;
}

// The same facts as FileBlock, but as a single text with its line ends included. It adds the
// connection state and leaves out the machine and user names.
QString capplog::ErrorReport(const QString &summary, long ErrNumber, const QString &ErrDescription,
                             long Linenumber) const
{
    QString r;
    r += QStringLiteral("When Occurred: ") + nowText() + CRLF;
    r += QStringLiteral("Error in : ") + summary + CRLF;
    r += QStringLiteral("Date of Error : ") + nowText() + CRLF;
    r += QStringLiteral("Version : ") + App::Version() + CRLF;
    r += QStringLiteral("Err number : ") + QString::number(ErrNumber) + CRLF;
    r += label("Error Description") + ErrDescription + CRLF;
    r += QStringLiteral("OS :") + GetOS() + CRLF;
    if (Linenumber != 0)
        r += QStringLiteral("Line number : ") + QString::number(Linenumber) + CRLF;
    r += QStringLiteral("Connection State : ") + QString::number(connectionState()) + CRLF;
    r += QStringLiteral("EXE Path : ") + App::Path() + CRLF;
    r += QStringLiteral("Portfolio Name : ") + PortfolioPath + CRLF;
    return r;
}

// The arguments taken by reference are results as well: DisplayMessage and SendEmail may be
// switched and an empty description filled in, and the caller sees the changes. The order matters:
// the message for the number comes first and settles DisplayMessage, then the file block is
// written, then the report window is offered, and the last error is stored at the end.
void capplog::Log(int ModuleType, const QString &ModuleName, const QString &RoutineName, long &ErrNumber,
                  QString &ErrDescription, bool &DisplayMessage, bool &SendEmail, long &Linenumber)
{
    // Set only at the end of the try block, so a zv::Error thrown on the way leaves it false and
    // no repair starts.
    bool repair = false;
    try {
        QString machine;
        NameOfPC(machine);
        // Done before any message opens, so the user does not answer it under an hourglass. Guards
        // still alive may restore later without harm, because Qt ignores a restore on an empty
        // stack.
        modWindows::ClearWaitCursors();

        switch (ErrNumber) {
        case 5:
        // These two only lose the report window; they are still written to the log and remembered
        // as the last error.
        case 91: DisplayMessage = false; break;
        case 7:
            showInformation(memoryText(), QStringLiteral("Error number 7"));
            // Turned on whatever the caller asked, so the report window follows the memory
            // message.
            DisplayMessage = true;
            break;
        case 372:
            showInformation(installationText(), QStringLiteral("Error number 372"));
            DisplayMessage = false;
            break;
        case 429:
            showInformation(installationText(), QStringLiteral("Error number 429"), supportAddress());
            DisplayMessage = false;
            break;
        case 75:
            // The error report window is not in every build: a portfolio that cannot be written is still told.
            if (DisplayMessage && !(windows().errorReportAvailable && windows().errorReportAvailable())) {
                showInformation(writeText() + CRLF + CRLF + ErrDescription, QStringLiteral("Error number 75"));
                // Turned off because the user has just been told. When the report window is
                // available this branch is skipped and the report carries the error instead.
                DisplayMessage = false;
            }
            break;
        case zv::db::err::DiskFull:
            // Told as what it is, never as a folder that cannot be written to.
            showInformation(diskFullText() + CRLF + CRLF + ErrDescription, QStringLiteral("Error number 61"));
            DisplayMessage = false;
            break;
        case 3706:
            showInformation(installationText(), QStringLiteral("Error number 3706"));
            DisplayMessage = false;
            break;
        case CorruptPortfolio:
            // A Jet file of the Windows program is not damaged: its own text says what to do, no backup helps.
            if (ErrDescription.contains(QLatin1String(zv::db::JetFileRefused))) {
                // DisplayMessage stays as the caller set it, so the report may still follow this
                // message.
                showInformation(ErrDescription, QString());
                break;
            }
            showInformation(corruptText(), QString());
            // The backup window closes the portfolio connection: never under a statement still running.
            showBackupWhenIdle();
            break;
        case LostConnection:
            // Lets waiting events run before the message blocks. Their handlers run inside this
            // call, so state outside the logger may change here.
            QCoreApplication::processEvents();
            showInformation(lostConnectionText(), QString());
            SendEmail = false;
            DisplayMessage = false;
            break;
        default: break;
        }

        // Number 0 without a text is how an exit is logged. A description given with number 0 is
        // kept.
        if (ErrNumber == 0 && ErrDescription.isEmpty())
            ErrDescription = QStringLiteral("Exit");

        QString summary;
        if (logToFile_) {
            summary = Summary(ModuleType, ModuleName, RoutineName, ErrNumber);
            for (const QString &line : FileBlock(summary, ErrNumber, ErrDescription, Linenumber))
                WriteLogEntry(line);
        }
        historyLog_ += summary + CRLF;

        // DisplayMessage is read only here, after the cases above have had their say. Number 0
        // never opens the report window, even when the caller asks for it.
        if (DisplayMessage && ErrNumber != 0)
            ShowErrorReport(ErrNumber, ErrDescription, ErrorReport(summary, ErrNumber, ErrDescription, Linenumber));

        lastErrNumber_ = ErrNumber;
        lastErrDescription_ = ErrDescription;
        // 440 has no message of its own above: the user sees at most the report window before the
        // repair starts.
        repair = ErrNumber == 372 || ErrNumber == 429 || ErrNumber == 3706 || ErrNumber == 440;
    } catch (const zv::Error &) {
        // Never passed to the caller.
    }
    // Last: the shut-down may release the logger itself.
    if (repair)
        SelfRepair();
}

void capplog::LogValues(int ModuleType, const QString &ModuleName, const QString &RoutineName, long ErrNumber,
                        const QString &ErrDescription, bool DisplayMessage, long Linenumber)
{
    // Log writes to its arguments, so it gets copies here and the caller's values stay as they
    // were. What Log decides about DisplayMessage and SendEmail is dropped on return.
    QString description = ErrDescription;
    bool sendEmail = true;
    Log(ModuleType, ModuleName, RoutineName, ErrNumber, description, DisplayMessage, sendEmail, Linenumber);
}

void capplog::LogError(int ModuleType, const QString &ModuleName, const QString &RoutineName, const zv::Error &error,
                       bool DisplayMessage)
{
    LogValues(ModuleType, ModuleName, RoutineName, error.Number(), error.Description(), DisplayMessage, error.Line());
}

void capplog::NameOfPC(QString &MachineName) const
{
    MachineName = QSysInfo::machineHostName();
    // A machine without a name gives 16 blanks, never an empty string; FileBlock trims them away
    // again.
    if (MachineName.isEmpty())
        MachineName = QString(16, QLatin1Char(' '));
}

QString capplog::DefaultLogFilename() const
{
    return zv::ui::DataFolder() + QStringLiteral("/Zorvane Software/Zorvane/ERROR.Log");
}

QString capplog::UserName() const
{
    // The effective user's account entry comes first, then the USER variable. With neither, the
    // result is 255 blanks, so callers cannot test for an empty name.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString env = qEnvironmentVariable("USER");
    return env.isEmpty() ? QString(255, QLatin1Char(' ')) : env;
}

QString capplog::GetOS() const
{
    // The system's name and kernel version: what the report's reader needs to know of a Linux system.
    const QString kernel = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    const QString product = QSysInfo::prettyProductName();
    // With a product name the kernel follows in brackets; without one it stands alone. "0.0.0"
    // appears only when the kernel text is blank too.
    if (product.isEmpty())
        return kernel.trimmed().isEmpty() ? QStringLiteral("0.0.0") : kernel;
    return product + QStringLiteral(" (") + kernel + QLatin1Char(')');
}

void capplog::WriteLogEntry(const QString &Text)
{
    // The file name is checked only at the first write: a blank one becomes the default path, and
    // later writes use the name as it then stands.
    if (firstWrite_) {
        firstWrite_ = false;
        if (logFilename_.trimmed().isEmpty())
            logFilename_ = DefaultLogFilename();
    }
    QString failure;
    const QFileInfo info(logFilename_);
    // The folder is made on demand, and mkpath also succeeds when it already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        failure = QStringLiteral("Path not found: ") + info.absolutePath();
    } else {
        // The file is opened, appended to and closed for each line, so no handle stays open
        // between entries and a log removed in the meantime is simply created again.
        QFile file(logFilename_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            failure = file.errorString();
        else if (file.write((Text + CRLF).toUtf8()) < 0 || !file.flush())
            failure = file.errorString();
        file.close();
    }
    // One message per session: a log that cannot be written would otherwise ask once per line.
    if (failure.isEmpty() || writeFailureShown_)
        return;
    // Set before the box opens, so that a failed write while it is showing does not open a second
    // one.
    writeFailureShown_ = true;
    zv::ui::MessageRequest request;
    request.text = failure;
    request.buttons = zv::ui::buttons::OK;
    request.icon = zv::ui::icon::None;
    request.caption = QStringLiteral("Class CAppLog Function WriteLogEntry()");
    request.style = zv::ui::BoxStyle::System;
    zv::ui::Show(request);
}

void capplog::ShowErrorReport(long ErrNumber, const QString &ErrDescription, const QString &report)
{
    Q_UNUSED(ErrNumber);
    // Without a hook the report goes nowhere; the log file and the last error still hold the
    // facts.
    if (windows().showErrorReport)
        windows().showErrorReport(ErrDescription, report);
}

void capplog::SetWindows(LogWindows hooks)
{
    // Replaces the whole set: a hook left empty in the new set is gone, even if the earlier one
    // had it.
    windows() = std::move(hooks);
}

QStringList capplog::RepairFiles()
{
    // Our libraries; the outside controls the original also registered do not exist here.
    return zv::com::ComponentFiles();
}

namespace {
std::function<void()> &shutdownHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void capplog::SetShutdown(std::function<void()> shutdown)
{
    shutdownHook() = std::move(shutdown);
}

// Registers each component from the program's own folder, then ends the program. A shut-down hook
// takes over the whole ending; only without one are the windows unloaded here and the program left
// with exit code 0.
void capplog::SelfRepair()
{
    const QString folder = App::Path();
    for (const QString &file : RepairFiles())
        zv::com::RegisterComponent(folder + QLatin1Char('/') + file, true);
    // A copy: the shut-down may release this logger and with it nothing of ours may be touched.
    const std::function<void()> shutdown = shutdownHook();
    if (shutdown) {
        shutdown();
        // Returns without touching a member, since the logger may no longer exist. Log keeps the
        // same rule by making this call its last step.
        return;
    }
    if (windows().unloadAll)
        windows().unloadAll();
    zv::ui::Exit(0);
}

void LogToAppLog(int ModuleType, const QString &ModuleName, const QString &RoutineName, const zv::Error &error,
                 bool DisplayMessage)
{
    // Errors met before the logger exists or after it is released are dropped without a word.
    if (AppLog)
        AppLog->LogError(ModuleType, ModuleName, RoutineName, error, DisplayMessage);
}
