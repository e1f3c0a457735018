#pragma once
// The program's entry, its start-up sequence, and the opening of a portfolio.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace modMain {

// Program entry: the start-up sequence, then the window events until the program ends; returns the
// process exit code.
int Main(int argc, char **argv);

// The start-up steps, on an application object that already exists. `commandLine` is the program's
// arguments joined by blanks.
void Startup(const QString &commandLine);

// The arguments after the program name as one path: joined by blanks, every double quote removed.
QString CommandLinePath(const QStringList &arguments);

// Registers each component file of the program folder whose classes the settings store lacks or
// finds in another file.
void RegisterComponentFiles();

// Opens the portfolio at Path as the program's connection. True when it is open and its settings are
// copied; false when it was not found, refused or could not be opened (the previous portfolio is
// then open again where there was one). Path holds the path actually opened, which differs from the
// one passed in when an upgrade moved the file.
bool ConnectDB(QString &Path);

// The working folder for a stored working path W: W + "/My Zorvane Portfolio/".
QString WorkingFolderFor(const QString &storedWorkingPath);

// The regional settings of the user's locale (named in `env`), each overridden by a value stored under
// the "Config" section: a user's own choice wins. A decimal symbol or grouping stored as the other symbol
// takes the pair; both stored alike are refused with a line in the error log.
void LoadRegionalSettings(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// Whether a newer version is published. Without a check set, there is none to offer.
using UpdateCheck = std::function<bool()>;
void SetUpdateCheck(UpdateCheck check);
bool CheckForUpdate();

// The program's shut-down: the main window's when there is one; the program ends.
void ShutDown();

// Drops the objects start-up created (called by the shut-down), once the file association that
// start-up began in the background is done.
void ReleaseProgramObjects();

// Waits until the file association that start-up began in the background is done.
void WaitForAssociation();

} // namespace modMain
