#pragma once
// The portfolio file work behind the backup window: size texts, the backup name rule, folder sums,
// free space, and copies, restores and compactions that never leave a damaged or missing file.
#include "db/Files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace maintenance {

// "999 bytes", "0.98 KB", "10.0 KB", "100 KB" ... in the user's decimal separator.
QString FormatSizeNumber(double value);
QString FormatFileSize(double bytes);

// The characters a backup name loses, in the order they are removed.
QString BackupCharactersRemoved();
// The typed name without those characters, ending in ".ZVB" (any case kept when it does).
QString BackupNameOf(const QString &typed);
// The name with ".ZVB" appended when it does not end so (any case).
QString WithBackupEnding(const QString &name);

// The bytes of a file; 0 when it is missing.
qint64 FileSize(const QString &path);
// The bytes of the folder's ordinary files (no hidden files, no subfolders); 0 when it is missing.
qint64 FolderSize(const QString &folder);
// The folder's ordinary files, by name.
QStringList FolderFiles(const QString &folder);
// The bytes the current user may still write on the volume of `path`; 0 when it cannot be told.
qint64 FreeSpace(const QString &path);
// True when both paths lie on one filesystem device.
bool SameDevice(const QString &a, const QString &b);
// True for a read-only volume or an optical filesystem (no backup goes there).
bool IsReadOnlyOrOptical(const QString &path);
// True when `target` is `folder` itself, compared canonically.
bool SameFolder(const QString &target, const QString &folder);

// The verified copy and its work-file names are shared with the upgrade, which writes portfolios too.
using zv::db::Progress;
using zv::db::SafeCopy;
using zv::db::WorkFileName;

// Copies every ordinary file of `fromFolder` into `toFolder` (made when missing, with the folder bits of
// `mode`), each by SafeCopy and given `mode`. With `followLinks` false a link, or anything else that is not
// a regular file, is not copied: its name is added to `skipped`.
void CopyFolderFiles(const QString &fromFolder, const QString &toFolder, unsigned mode, const Progress &progress = {},
                     bool followLinks = true, QStringList *skipped = nullptr);

// The digest file a backup carries beside it: "<backup>.sha256", one line as sha256sum writes it.
QString DigestFileOf(const QString &backup);
enum class DigestCheck { Matches, Differs, None };
// Differs also when the digest file cannot be read, is not a file (a folder, a link to nothing) or
// does not name the backup; None for a backup made without one.
DigestCheck CheckBackupDigest(const QString &backup);

// "" when the file may be restored over a portfolio: its header and length are a portfolio file's,
// its digest, when it has one, matches, and the database library finds it a whole portfolio of a
// version this release opens. Otherwise why not, in one sentence. Only reads the file.
QString RestoreRefusal(const QString &path);
bool IsRestorable(const QString &path);

// A backup copied beside the portfolio and checked there, so that what is restored is what was
// checked, whatever happens to the chosen file meanwhile. The checks that need only the header and
// the digest file come first; then the copy, which is hashed and checked by the database library.
// A refused or unused copy is removed.
class CheckedRestore {
public:
    CheckedRestore(const QString &backup, const QString &portfolio, const Progress &yield = {});
    ~CheckedRestore();
    CheckedRestore(const CheckedRestore &) = delete;
    CheckedRestore &operator=(const CheckedRestore &) = delete;

    // "" when the copy may be restored; otherwise why not, in one sentence.
    const QString &Refusal() const { return refusal_; }
    // Matches when a digest beside the backup vouched for the copy; None for a backup without one.
    DigestCheck Digest() const { return digest_; }

    // Puts the checked copy at the portfolio: the current file kept as "<title>.bkp", then one rename;
    // the portfolio keeps its mode. The backup's "Screen Shots" folder is merged into `screenShots`, each
    // picture given the portfolio's mode; links there (or the folder itself as a link) are not followed,
    // and their names are returned (and written to the log).
    QStringList Restore(const QString &screenShots, const Progress &progress = {});

private:
    QString backup_, portfolio_, copy_, refusal_;
    DigestCheck digest_ = DigestCheck::None;
};

// Raises unless the integrity check of the file says "ok".
void CheckPortfolioFile(const QString &path);

// Holds a whole-file write lock on the portfolio while it is replaced; raises 70 when another program
// holds a lock on it.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const QString &path);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;

private:
    int fd_ = -1;
};

// The backup of a closed portfolio: "<folder>/<title>/<name>" and its digest file, with the screen
// shots in "<folder>/<title>/Screen Shots/" when `screenShots` is not empty.
void BackupPortfolio(const QString &portfolio, const QString &backupFile, const QString &screenShots,
                     const Progress &progress = {});

// A CheckedRestore of `backup` put at `portfolio`; a refused backup raises 75 with the reason.
void RestorePortfolio(const QString &backup, const QString &portfolio, const QString &screenShots,
                      const Progress &progress = {});

// Compacts the closed portfolio: "Compact.zvb" checked, the current file kept as "<title>.bkp", then
// one rename over the portfolio, which keeps its mode. The portfolio's path is never left empty.
void CompactPortfolio(const QString &portfolio, const Progress &yield = {});

} // namespace maintenance
