#pragma once
// Files written from a portfolio. Each gets the portfolio's own permission bits whatever the umask
// says, so a file its owner keeps private stays private in its copies, pictures and folders; and a
// copy counts only once it is whole and read back.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace zv::db {

// Called between blocks and files: the window keeps painting. `done` of `total` files when counting.
using Progress = std::function<void(int done, int total)>;

// Raises for the system error `error` met on `path`: 76 missing folder, 70 permission denied, 61 disk
// full, 52 a name too long, 75 other access errors.
[[noreturn]] void RaiseFileError(int error, const QString &path);

// The permission bits of the file (links followed); owner read and write when they cannot be told.
unsigned FileModeOf(const QString &path);
// The bits of a folder holding files of `fileMode`: each class that may read them may search it.
unsigned FolderModeFor(unsigned fileMode);
// Gives the file or folder `path` the bits `mode`; raises when it cannot.
void SetFileMode(const QString &path, unsigned mode);
// Makes `folder` and its missing parents, each folder it makes given FolderModeFor(fileMode); folders
// already there keep theirs; each one made is added to `made`, outermost first. Raises when one cannot be
// made.
void MakeFolders(const QString &folder, unsigned fileMode, QStringList *made = nullptr);
// Opens `path` for writing, made or emptied, with the bits `mode` from its first moment: made for the
// owner alone and then widened, never more open than `mode`. The descriptor; raises when it cannot.
int CreateWithMode(const QString &path, unsigned mode);
// Writes `bytes` as the new file `path` with `mode`, synced; a file already there is never replaced.
// Raises, leaving no file, when it cannot.
void WriteNewFile(const QString &path, const QByteArray &bytes, unsigned mode);

// Opens `path` for reading when it is a regular file (links followed unless `followLinks` is false), and
// never waits: a FIFO or a device is refused without being waited on. The descriptor, or -1 with errno
// set (EINVAL for what is not a regular file).
int OpenFileForReading(const QString &path, bool followLinks = true);

// The longest path, in bytes and links resolved, by which the database opens a file's journal (the file's
// own path and "-journal"): its own limit or the system's, whichever is less.
int LongestDatabasePath();

// True when both paths name one file, links followed; false when either is missing.
bool SameFile(const QString &a, const QString &b);
// The SHA-256 digest of the file's bytes; raises when it cannot be read.
QByteArray FileDigest(const QString &path, const Progress &yield = {});

// A work file of this process in `folder` (ending "/") for the file `name`: ".<name>.<pid>.<kind>". The
// dot keeps it out of the file dialogs' way; the process id keeps two programs apart.
QString WorkFileName(const QString &folder, const QString &name, const char *kind);

// Removes the work files (".<name>.<pid>.part", ".<name>.<pid>.restore") that processes no longer
// running left in `folder`; a running process's are left alone. The number left there.
int RemoveStaleWorkFiles(const QString &folder);
// The bits a file made now gets when it asks for no others: 0666 less the process's umask.
unsigned NewFileMode();

// Copies `source` to `target`: written to a work file beside the target, synced, compared with the
// source (size and digest), then renamed over any previous target. The copy gets `mode`, or the
// source's own bits without it. On failure the work file is removed, a previous target stays byte for
// byte, and the error is raised as RaiseFileError does. `check` may refuse the work file (raising)
// before the rename. Only a regular file is copied, and with `followLinks` false not through a link
// (EINVAL and ELOOP raised as access errors). Returns the copy's digest.
QByteArray SafeCopy(const QString &source, const QString &target, const Progress &yield = {},
                    const std::function<void(const QString &work)> &check = {},
                    std::optional<unsigned> mode = std::nullopt, bool followLinks = true);

enum class InstallResult { Installed, AlreadyThere };

// Puts a copy of the portfolio `source` at `target` unless something is already there (the default
// portfolio a program folder ships, put where the program opens it). The copy appears whole or not at
// all, and an existing file is never replaced, even one created while the copy runs. Raises when the
// folder cannot be made or the copy fails.
InstallResult InstallPortfolio(const QString &source, const QString &target);

} // namespace zv::db
