#include "maintenance/PortfolioFiles.h"

#include "common/Globals.h"
#include "common/capplog.h"
#include "common/modFunctions.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Files.h"
#include "dblib/upgrade/CheckInterface.h"
#include "runtime/Error.h"
#include "runtime/Regional.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace maintenance {

namespace {

constexpr long FileAccess = 75;
constexpr long PermissionDenied = 70;

[[noreturn]] void RaiseFor(int error, const QString &path)
{
    zv::db::RaiseFileError(error, path);
}

QByteArray Digest(const QString &path, const Progress &yield)
{
    return zv::db::FileDigest(path, yield);
}

void Rename(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        RaiseFor(errno, to);
}

QString FolderOf(const QString &path)
{
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

QString TitleOf(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

mode_t ModeOf(const QString &path)
{
    return mode_t(zv::db::FileModeOf(path));
}

void SetMode(const QString &path, mode_t mode)
{
    zv::db::SetFileMode(path, mode);
}

QByteArray HexDigestLine(const QByteArray &digest, const QString &fileName)
{
    return digest.toHex() + "  " + QFile::encodeName(fileName) + '\n';
}

} // namespace

QString FormatSizeNumber(double value)
{
    QString text;
    if (value >= 100)
        text = QString::number(std::nearbyint(value), 'f', 0); // the default rounding: halves to even
    else if (value >= 10)
        text = QString::number(value, 'f', 1);
    else
        text = QString::number(value, 'f', 2);
    return text.replace(QLatin1Char('.'), zv::RegionalSettings::Current().decimal);
}

QString FormatFileSize(double bytes)
{
    if (bytes <= 999)
        return QString::number(std::nearbyint(bytes), 'f', 0) + QStringLiteral(" bytes");
    static const char *const units[] = {" KB", " MB", " GB", " TB", " PB", " EB", " ZB"};
    double scale = 1;
    for (const char *unit : units) {
        scale *= 1024;
        if (bytes <= 999 * scale)
            return FormatSizeNumber(bytes / scale) + QString::fromLatin1(unit);
    }
    return FormatSizeNumber(bytes / (scale * 1024)) + QStringLiteral(" YB");
}

QString BackupCharactersRemoved()
{
    return QStringLiteral("*/()-+,;:^\"'~") + QChar(0x00A8);
}

QString WithBackupEnding(const QString &name)
{
    return name.right(4).compare(QStringLiteral(".ZVB"), Qt::CaseInsensitive) == 0 ? name
                                                                                   : name + QStringLiteral(".ZVB");
}

QString BackupNameOf(const QString &typed)
{
    return WithBackupEnding(StripIlligalChars(typed, BackupCharactersRemoved()));
}

qint64 FileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

QStringList FolderFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

qint64 FolderSize(const QString &folder)
{
    qint64 sum = 0;
    const QDir dir(folder);
    for (const QString &name : FolderFiles(folder))
        sum += QFileInfo(dir.filePath(name)).size();
    return sum;
}

qint64 FreeSpace(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || !QFileInfo(trimmed).isDir())
        return 0;
    const QStorageInfo volume(trimmed);
    return volume.isValid() ? std::max<qint64>(0, volume.bytesAvailable()) : 0;
}

bool SameDevice(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev;
}

bool IsReadOnlyOrOptical(const QString &path)
{
    const QStorageInfo volume(path);
    if (!volume.isValid())
        return false;
    const QByteArray type = volume.fileSystemType().toLower();
    return volume.isReadOnly() || type == "iso9660" || type == "udf";
}

bool SameFolder(const QString &target, const QString &folder)
{
    const QString a = QFileInfo(target).canonicalFilePath();
    return !a.isEmpty() && a == QFileInfo(folder).canonicalFilePath();
}

void CopyFolderFiles(const QString &fromFolder, const QString &toFolder, unsigned mode, const Progress &progress,
                     bool followLinks, QStringList *skipped)
{
    zv::db::MakeFolders(toFolder, mode);
    QStringList files;
    const QDir from(fromFolder), to(toFolder);
    for (const QString &name : from.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        struct stat st {};
        const QString path = from.filePath(name);
        if (followLinks ? QFileInfo(path).isFile()
                        : ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
            files << name;
        else if (!followLinks && skipped)
            *skipped << name;
    }
    for (int i = 0; i < files.size(); ++i) {
        SafeCopy(
            from.filePath(files[i]), to.filePath(files[i]),
            [&](int, int) {
                if (progress)
                    progress(i, int(files.size()));
            },
            {}, mode, followLinks);
        if (progress)
            progress(i + 1, int(files.size()));
    }
}

void CheckPortfolioFile(const QString &path)
{
    const QString result = zv::db::CheckIntegrity(path);
    if (result != QStringLiteral("ok"))
        zv::Raise(FileAccess, QStringLiteral("Path/File access error: %1 fails its check: %2").arg(path, result));
}

QString DigestFileOf(const QString &backup)
{
    return backup + QStringLiteral(".sha256");
}

namespace {

// What the digest file beside `backup` says: None when there is none, Differs when the entry there is
// not one line as BackupPortfolio writes it for this backup, else Matches with its digest in `hex`
// (still to be compared with the backup's bytes).
DigestCheck ReadDigestFile(const QString &backup, QByteArray &hex)
{
    const QString digestFile = DigestFileOf(backup);
    struct stat st {};
    if (::lstat(QFile::encodeName(digestFile).constData(), &st) != 0)
        return errno == ENOENT ? DigestCheck::None : DigestCheck::Differs;
    // A folder or a link to nothing where the digest belongs is damage, not an older backup.
    if (!QFileInfo(digestFile).isFile())
        return DigestCheck::Differs;
    // Opened without waiting: a pipe put there after the look above is refused, not waited on.
    const int fd = zv::db::OpenFileForReading(digestFile);
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return DigestCheck::Differs;
    }
    constexpr qint64 kLongest = 4096;
    QByteArray line = f.read(kLongest + 1);
    if (line.size() > kLongest)
        return DigestCheck::Differs;
    if (line.endsWith('\n'))
        line.chop(1);
    // "<64 hex digits>  <name>" (or " *<name>", as sha256sum writes in binary mode), naming this backup.
    static const QRegularExpression form(QStringLiteral("^[0-9a-fA-F]{64} [ *]"));
    const QByteArray name = QFile::encodeName(QFileInfo(backup).fileName());
    if (line.contains('\n') || !form.match(QString::fromLatin1(line.left(66))).hasMatch() || line.mid(66) != name)
        return DigestCheck::Differs;
    hex = line.left(64).toLower();
    return DigestCheck::Matches;
}

QString DigestDiffers(const QString &backup)
{
    return QStringLiteral("The backup no longer matches the digest written beside it when it was made (%1): it "
                          "has been damaged or changed since.")
        .arg(QFileInfo(DigestFileOf(backup)).fileName());
}

QString DigestFileDamaged(const QString &backup)
{
    return QStringLiteral("The digest beside the backup (%1) is not the one written for it when it was made: the "
                          "backup or its digest has been damaged or changed since.")
        .arg(QFileInfo(DigestFileOf(backup)).fileName());
}

auto FileCheck()
{
    return zv::com::CreateObject<_clsCheckDB>(zv::com::CLSID_clsCheckDB);
}

// The checks that read no more than the backup's header and its digest file: "" when they pass,
// with `digest` and `hex` as ReadDigestFile gives them.
QString CheapRefusal(const QString &backup, DigestCheck &digest, QByteArray &hex)
{
    const QFileInfo info(backup);
    if (!info.exists() && !info.isSymLink())
        return QStringLiteral("The file was not found.");
    if (!info.isFile())
        return QStringLiteral("What was chosen is not a file (a folder, a pipe or a device): no portfolio can be "
                              "restored from it.");
    if (QString fault = FileCheck()->FileFault(backup); !fault.isEmpty())
        return fault;
    digest = ReadDigestFile(backup, hex);
    return digest == DigestCheck::Differs ? DigestFileDamaged(backup) : QString();
}

} // namespace

DigestCheck CheckBackupDigest(const QString &backup)
{
    QByteArray hex;
    const DigestCheck read = ReadDigestFile(backup, hex);
    if (read != DigestCheck::Matches)
        return read;
    try {
        return hex == Digest(backup, {}).toHex() ? DigestCheck::Matches : DigestCheck::Differs;
    } catch (const zv::Error &) {
        return DigestCheck::Differs;
    }
}

QString RestoreRefusal(const QString &path)
{
    try {
        DigestCheck digest = DigestCheck::None;
        QByteArray hex;
        if (QString refusal = CheapRefusal(path, digest, hex); !refusal.isEmpty())
            return refusal;
        if (digest == DigestCheck::Matches && hex != Digest(path, {}).toHex())
            return DigestDiffers(path);
        return FileCheck()->PortfolioFault(path);
    } catch (const zv::Error &e) {
        return QStringLiteral("The file could not be checked: %1").arg(e.Description());
    }
}

bool IsRestorable(const QString &path)
{
    return RestoreRefusal(path).isEmpty();
}

CheckedRestore::CheckedRestore(const QString &backup, const QString &portfolio, const Progress &yield)
    : backup_(backup), portfolio_(portfolio)
{
    QByteArray hex;
    try {
        refusal_ = CheapRefusal(backup, digest_, hex);
    } catch (const zv::Error &e) {
        refusal_ = QStringLiteral("The file could not be checked: %1").arg(e.Description());
    }
    if (!refusal_.isEmpty())
        return;
    const QString folder = FolderOf(portfolio);
    zv::db::RemoveStaleWorkFiles(folder);
    copy_ = WorkFileName(folder, QFileInfo(portfolio).fileName(), "restore");
    try {
        // What is checked from here on is the copy, which nobody else writes, and it is what is restored.
        const QByteArray copied = SafeCopy(backup, copy_, yield);
        // A journal beside this process's own copy can only be a leftover or planted: the check would take it
        // for the copy's.
        ::unlink(QFile::encodeName(copy_ + QStringLiteral("-journal")).constData());
        if (digest_ == DigestCheck::Matches && copied.toHex() != hex)
            refusal_ = DigestDiffers(backup);
        else
            refusal_ = FileCheck()->PortfolioFault(copy_);
    } catch (...) {
        QFile::remove(copy_);
        copy_.clear();
        throw;
    }
    if (!refusal_.isEmpty()) {
        QFile::remove(copy_);
        copy_.clear();
    }
}

CheckedRestore::~CheckedRestore()
{
    if (!copy_.isEmpty())
        QFile::remove(copy_);
}

QStringList CheckedRestore::Restore(const QString &screenShots, const Progress &progress)
{
    if (!refusal_.isEmpty() || copy_.isEmpty())
        zv::Raise(FileAccess, QStringLiteral("Path/File access error: %1").arg(refusal_));
    const QString folder = FolderOf(portfolio_);
    const mode_t mode = QFileInfo::exists(portfolio_) ? ModeOf(portfolio_) : ModeOf(copy_);
    {
        std::optional<ExclusiveLock> lock;
        if (QFileInfo::exists(portfolio_)) {
            lock.emplace(portfolio_);
            // The restored file keeps the portfolio's own mode, not the backup's.
            SetMode(copy_, mode);
            SafeCopy(portfolio_, folder + TitleOf(portfolio_) + QStringLiteral(".bkp"), progress);
            // A compaction cut short leaves its copy; none can run while the lock is held.
            QFile::remove(folder + QStringLiteral("Compact.zvb"));
        }
        Rename(copy_, portfolio_);
        copy_.clear();
    }
    // The pictures come from a folder anyone with the backup's drive may have written: a link there would
    // bring in the bytes of whatever file it points at, so none is followed.
    QStringList skipped;
    const QString shots = FolderOf(backup_) + QStringLiteral("Screen Shots");
    struct stat st {};
    if (::lstat(QFile::encodeName(shots).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        skipped << QStringLiteral("Screen Shots");
    } else if (QFileInfo(shots).isDir()) {
        zv::db::RemoveStaleWorkFiles(screenShots);
        CopyFolderFiles(shots + QLatin1Char('/'), screenShots, mode, progress, false, &skipped);
    }
    if (!skipped.isEmpty() && AppLog)
        AppLog->LogValues(capplog::Module, QStringLiteral("PortfolioFiles"), QStringLiteral("Restore"), FileAccess,
                          QStringLiteral("Not restored from %1, being links or not files: %2")
                              .arg(shots, skipped.join(QStringLiteral(", "))),
                          false);
    return skipped;
}

ExclusiveLock::ExclusiveLock(const QString &path)
{
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        RaiseFor(errno, path);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    if (::fcntl(fd_, F_SETLK, &whole) != 0) {
        ::close(fd_);
        fd_ = -1;
        zv::Raise(PermissionDenied, QStringLiteral("Permission denied: %1 is in use").arg(path));
    }
}

ExclusiveLock::~ExclusiveLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void BackupPortfolio(const QString &portfolio, const QString &backupFile, const QString &screenShots,
                     const Progress &progress)
{
    const QString folder = FolderOf(backupFile);
    if (!QDir().mkpath(folder))
        RaiseFor(QFileInfo(QDir::cleanPath(folder)).exists() ? EEXIST : EACCES, folder);
    zv::db::RemoveStaleWorkFiles(folder);
    const QString digestFile = DigestFileOf(backupFile);
    // The previous digest goes before the new copy takes the backup's name, and the new digest comes
    // after it: a stop between the steps leaves a backup with its own digest or with none, never one
    // that a good backup fails.
    const QByteArray digest = SafeCopy(portfolio, backupFile, progress, [&](const QString &work) {
        // The database looks for a journal beside what it opens: none may stand beside this process's copy.
        ::unlink(QFile::encodeName(work + QStringLiteral("-journal")).constData());
        CheckPortfolioFile(work);
        if (::unlink(QFile::encodeName(digestFile).constData()) != 0 && errno != ENOENT)
            RaiseFor(errno, digestFile);
    });
    // Beside the copy, in the form sha256sum checks: damage the database's own check cannot see shows
    // at the restore.
    const QString work = WorkFileName(folder, QFileInfo(digestFile).fileName(), "part");
    QFile::remove(work);
    zv::db::WriteNewFile(work, HexDigestLine(digest, QFileInfo(backupFile).fileName()), ModeOf(backupFile));
    try {
        Rename(work, digestFile);
    } catch (...) {
        QFile::remove(work);
        throw;
    }
    if (!screenShots.isEmpty()) {
        zv::db::RemoveStaleWorkFiles(folder + QStringLiteral("Screen Shots/"));
        CopyFolderFiles(screenShots, folder + QStringLiteral("Screen Shots/"), ModeOf(portfolio), progress);
    }
}

void RestorePortfolio(const QString &backup, const QString &portfolio, const QString &screenShots,
                      const Progress &progress)
{
    CheckedRestore restore(backup, portfolio, progress);
    restore.Restore(screenShots, progress);
}

void CompactPortfolio(const QString &portfolio, const Progress &yield)
{
    const QString folder = FolderOf(portfolio);
    const QString compact = folder + QStringLiteral("Compact.zvb");
    const QString kept = folder + TitleOf(portfolio) + QStringLiteral(".bkp");
    ExclusiveLock lock(portfolio);
    zv::db::RemoveStaleWorkFiles(folder);
    QFile::remove(kept);
    QFile::remove(compact);
    if (yield)
        yield(0, 0);
    try {
        zv::db::CompactDatabase(portfolio, compact);
        if (yield)
            yield(0, 0);
        CheckPortfolioFile(compact);
        SetMode(compact, ModeOf(portfolio));
        SafeCopy(portfolio, kept, yield);
        Rename(compact, portfolio);
    } catch (...) {
        QFile::remove(compact);
        throw;
    }
}

} // namespace maintenance
