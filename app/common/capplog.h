#pragma once
// The program's error logger: the single place every error handler of the program reports to.
// Each call appends a block of labelled lines to "ERROR.Log", keeps a one-line summary, shows a
// message for the error numbers that mean something to the user, opens the error report window when
// asked to, and for a broken installation registers the component files again and closes the program.
// It never passes a failure back to its caller.
#include "common/Globals.h"
#include "runtime/Error.h"

#include <QString>
#include <functional>
#include <memory>

class capplog {
public:
    // Kinds of the reporting code (ModuleType).
    enum Kind { Form = 0, Module = 1, Class = 2, Report = 3 };

    // Numbers with a treatment of their own.
    static constexpr long CorruptPortfolio = -2147467259;
    static constexpr long LostConnection = -2147217793;

    capplog();
    ~capplog();
    capplog(const capplog &) = delete;
    capplog &operator=(const capplog &) = delete;

    // ErrDescription, DisplayMessage and SendEmail may be changed for the caller.
    void Log(int ModuleType, const QString &ModuleName, const QString &RoutineName, long &ErrNumber,
             QString &ErrDescription, bool &DisplayMessage, bool &SendEmail, long &Linenumber);
    // The same for values the caller does not look at again.
    void LogValues(int ModuleType, const QString &ModuleName, const QString &RoutineName, long ErrNumber,
                   const QString &ErrDescription, bool DisplayMessage = true, long Linenumber = 0);
    // An error handler's call: number, description and line of the error.
    void LogError(int ModuleType, const QString &ModuleName, const QString &RoutineName, const zv::Error &error,
                  bool DisplayMessage = true);

    // The computer name, blanks trimmed.
    void NameOfPC(QString &MachineName) const;
    // "<user data folder>/ERROR.Log": the program folder is not writable once installed.
    QString DefaultLogFilename() const;
    const QString &HistoryLog() const { return historyLog_; }
    const QString &LastErrDescription() const { return lastErrDescription_; }
    long LastErrNumber() const { return lastErrNumber_; }
    const QString &LogFilename() const { return logFilename_; }
    void setLogFilename(const QString &name) { logFilename_ = name; }
    bool LogToFile() const { return logToFile_; }
    void setLogToFile(bool on) { logToFile_ = on; }
    QString UserName() const;
    QString GetOS() const;

    // The summary line and the texts of the file block and of the error report, as Log builds them.
    static QString KindText(int ModuleType);
    static QString Summary(int ModuleType, const QString &ModuleName, const QString &RoutineName, long ErrNumber);
    QStringList FileBlock(const QString &summary, long ErrNumber, const QString &ErrDescription, long Linenumber) const;
    QString ErrorReport(const QString &summary, long ErrNumber, const QString &ErrDescription, long Linenumber) const;

    // The program's shut-down that ends the self-repair (the main window's unload). Until one is set,
    // every window is unloaded and the program asked to exit.
    static void SetShutdown(std::function<void()> shutdown);

    // What the logger asks of the program's windows. The windows library installs them when it
    // registers (common::Register); a process without windows shows none and only exits on repair.
    struct LogWindows {
        std::function<void()> showBackup;
        std::function<void(const QString &description, const QString &report)> showErrorReport;
        std::function<void()> unloadAll;
        std::function<bool()> errorReportAvailable; // empty: none
    };
    static void SetWindows(LogWindows windows);

    // The component files of the program folder that the self-repair registers again.
    static QStringList RepairFiles();

private:
    void WriteLogEntry(const QString &Text);
    void ShowErrorReport(long ErrNumber, const QString &ErrDescription, const QString &report);
    void SelfRepair();

    bool logToFile_ = true;
    QString logFilename_;
    QString historyLog_;
    long lastErrNumber_ = 0;
    QString lastErrDescription_;
    bool firstWrite_ = true;
    bool writeFailureShown_ = false;
};

// The program's one logger is AppLog (Globals.h).

// AppLog->LogError when there is a logger; otherwise nothing (callers never test for it).
void LogToAppLog(int ModuleType, const QString &ModuleName, const QString &RoutineName, const zv::Error &error,
                 bool DisplayMessage = true);
