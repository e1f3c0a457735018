/*
 * Creates, copies, compares and installs files through POSIX calls, turning failures into zv
 * errors, for the most part by way of RaiseFileError. New files go through Create, which hands
 * back an open descriptor, and WriteAll and Finish then fill, sync and close it. SafeCopy builds a
 * work file beside the target, reads it back and renames it into place, while InstallPortfolio
 * links its copy so that an existing target stays as it is. Work file names carry the process id,
 * by which RemoveStaleWorkFiles tells leftovers from files still in use.
 */
#include "db/Files.h"

#include "runtime/Error.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::db {

namespace {

constexpr long BadFileName = 52;
constexpr long DiskFull = 61;
constexpr long PermissionDenied = 70;
// Files are read in pieces of 1 MiB, which bounds the memory used and sets how often `yield` is
// called.
constexpr qint64 Block = 1 << 20;

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

// The mask drops the file type bits, so a regular file's 0100640 becomes 0640. When stat failed,
// the mode falls back to owner read and write.
unsigned ModeOf(int statResult, const struct stat &st)
{
    return statResult == 0 ? unsigned(st.st_mode & 07777) : 0600u;
}

// Never through a link, never waiting on a FIFO someone left at the name: only a regular file is written.
int Create(const QString &path, unsigned mode, int flags)
{
    const int fd =
        ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | flags, 0600);
    if (fd < 0)
        RaiseFileError(errno, path);
    struct stat st {};
    // A FIFO that already has a reader does open, so the type is tested on the descriptor itself,
    // where the name can no longer be swapped.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        RaiseFileError(EINVAL, path);
    }
    // The mode given to open() is cut by the umask and ignored for an existing file; fchmod sets
    // it exactly in both cases.
    if (::fchmod(fd, mode_t(mode)) != 0) {
        // close() may overwrite errno, so the first error is kept.
        const int error = errno;
        ::close(fd);
        RaiseFileError(error, path);
    }
    return fd;
}

void WriteAll(int fd, const char *data, qint64 size, const QString &path)
{
    // write() may take fewer bytes than asked: if 4096 of 10000 go out, the next turn offers the
    // remaining 5904. The descriptor stays open on failure, for the caller to close.
    for (qint64 written = 0; written < size;) {
        const ssize_t w = ::write(fd, data + written, size_t(size - written));
        if (w < 0)
            RaiseFileError(errno, path);
        written += w;
    }
}

// Syncs and closes `fd`, raising for either failure.
void Finish(int fd, const QString &path)
{
    // The close runs even when the sync failed, so the descriptor is used up either way and the
    // caller must not close it again. If both fail, the sync's error is the one raised.
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (synced || closed)
        RaiseFileError(synced ? synced : closed, path);
}

} // namespace

// Always throws. Callers pass errno as a value, so it must be taken before another call can change
// it.
void RaiseFileError(int error, const QString &path)
{
    if (MeansDiskFull(error))
        Raise(DiskFull, QStringLiteral("Disk full: %1").arg(path));
    switch (error) {
    case ENOENT:
    case ENOTDIR: Raise(err::PathNotFound, QStringLiteral("Path not found: %1").arg(path));
    case EACCES:
    case EPERM:
    case EROFS: Raise(PermissionDenied, QStringLiteral("Permission denied: %1").arg(path));
    case ENAMETOOLONG: Raise(BadFileName, QStringLiteral("Bad file name: %1").arg(path));
    default:
        Raise(err::FileAccess, QStringLiteral("Path/File access error: %1 (%2)").arg(path, qt_error_string(error)));
    }
}

unsigned FileModeOf(const QString &path)
{
    struct stat st {};
    const int result = ::stat(Native(path).constData(), &st);
    return ModeOf(result, st);
}

// Each read bit also grants search, since a folder needs that to be entered: 0640 gives 0640 |
// 0110 = 0750, and 0600 gives 0700.
unsigned FolderModeFor(unsigned fileMode)
{
    return (fileMode & 0777) | ((fileMode & 0444) >> 2);
}

void SetFileMode(const QString &path, unsigned mode)
{
    if (::chmod(Native(path).constData(), mode_t(mode)) != 0)
        RaiseFileError(errno, path);
}

void MakeFolders(const QString &folder, unsigned fileMode, QStringList *made)
{
    QStringList missing;
    // Climbs until an existing folder is met, putting each missing one in front. With /a present,
    // /a/b/c yields /a/b, then /a/b/c, so parents are made before children.
    for (QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo(f).isDir();) {
        // exists() follows links, so a dangling link needs its own test; neither it nor a plain
        // file can hold a folder.
        if (QFileInfo(f).exists() || QFileInfo(f).isSymLink())
            RaiseFileError(ENOTDIR, f);
        missing.prepend(f);
        const QString parent = QFileInfo(f).absolutePath();
        if (parent == f)
            break;
        f = parent;
    }
    for (const QString &f : missing) {
        // Made for the owner alone first, so it is never more open than the portfolio.
        if (::mkdir(Native(f).constData(), 0700) != 0 && !(errno == EEXIST && QFileInfo(f).isDir()))
            RaiseFileError(errno, f);
        // Noted before the mode is set, so the caller's list includes the folder even if that step
        // raises.
        if (made)
            *made << f;
        SetFileMode(f, FolderModeFor(fileMode));
    }
}

// Empties an existing file. The caller owns the returned descriptor and must close it.
int CreateWithMode(const QString &path, unsigned mode)
{
    return Create(path, mode, O_TRUNC);
}

void WriteNewFile(const QString &path, const QByteArray &bytes, unsigned mode)
{
    // Stands outside the try: with O_EXCL an existing file makes this raise, and that file must
    // not be removed.
    const int fd = Create(path, mode, O_EXCL);
    try {
        WriteAll(fd, bytes.constData(), bytes.size(), path);
    } catch (...) {
        ::close(fd);
        QFile::remove(path);
        throw;
    }
    // Finish closes the descriptor even when it raises, so only the removal is left to do here.
    try {
        Finish(fd, path);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

// Returns -1 with errno set instead of raising; otherwise the caller owns the descriptor. Without
// O_NONBLOCK, opening a FIFO would wait for a writer.
int OpenFileForReading(const QString &path, bool followLinks)
{
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close(), which could change errno, so callers can hand it to RaiseFileError.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int LongestDatabasePath()
{
    const sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    // PATH_MAX counts the closing null byte, hence the minus one. A limit of 512 from SQLite wins
    // over 4095.
    return std::min(vfs && vfs->mxPathname > 0 ? vfs->mxPathname : 512, PATH_MAX - 1);
}

// Compares device and inode, so two hard links, or a link and its target, count as the same. If
// either path cannot be read, the answer is false.
bool SameFile(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(Native(a).constData(), &sa) == 0 && ::stat(Native(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QByteArray FileDigest(const QString &path, const Progress &yield)
{
    const int fd = OpenFileForReading(path);
    if (fd < 0)
        RaiseFileError(errno, path);
    QFile f;
    // From here QFile closes the descriptor, also when `yield` throws; if open() fails, it is
    // still ours to close.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        RaiseFileError(EIO, path);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!f.atEnd()) {
        hash.addData(f.read(Block));
        if (yield)
            yield(0, 0);
    }
    return hash.result();
}

// `folder` must end with a slash. "/d/", "a.db" and "part" in process 4321 give
// "/d/.a.db.4321.part", the shape RemoveStaleWorkFiles looks for.
QString WorkFileName(const QString &folder, const QString &name, const char *kind)
{
    return folder + QStringLiteral(".") + name +
           QStringLiteral(".%1.%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(kind));
}

namespace {

bool IsRunning(qint64 pid)
{
    // Signal 0 delivers nothing and just tests whether the process exists; EPERM means it does but
    // belongs to someone else.
    return pid == QCoreApplication::applicationPid() || ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

// Returns how many work files remain, either because their process still runs, this one included,
// or because removal failed.
int RemoveStaleWorkFiles(const QString &folder)
{
    static const QRegularExpression work(QStringLiteral("^\\..+\\.([0-9]+)\\.(part|restore)$"));
    QDir dir(folder);
    int left = 0;
    // The names start with a dot, so without QDir::Hidden none would be listed.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = work.match(name);
        if (!m.hasMatch())
            continue;
        if (IsRunning(m.captured(1).toLongLong()) || !dir.remove(name))
            ++left;
    }
    return left;
}

unsigned NewFileMode()
{
    // The mask is read where the system tells it without changing it; else it is set and put back at once.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The mask is printed in octal: 0022 leaves 0666 & ~022 = 0644.
                const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666u & ~mask;
            }
    }
    // umask() tells the old mask only by setting a new one, and for the whole process, so nothing
    // may come between these two calls.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666u & ~unsigned(mask);
}

// The target keeps its old content until the final rename. `check` sees the finished work file and
// can stop the copy by throwing. Without `mode`, the source's mode is used. Returns the SHA-256
// digest of the copy.
QByteArray SafeCopy(const QString &source, const QString &target, const Progress &yield,
                    const std::function<void(const QString &work)> &check, std::optional<unsigned> mode,
                    bool followLinks)
{
    const QFileInfo targetInfo(target);
    if (!targetInfo.absoluteDir().exists())
        Raise(err::PathNotFound, QStringLiteral("Path not found: %1").arg(targetInfo.absolutePath()));
    // The work file lies in the target's own folder because rename() cannot cross file systems.
    const QString work = WorkFileName(targetInfo.absolutePath() + QLatin1Char('/'), targetInfo.fileName(), "part");
    int in = OpenFileForReading(source, followLinks);
    if (in < 0)
        RaiseFileError(errno, source);
    int out = -1;
    try {
        struct stat before {};
        const int statResult = ::fstat(in, &before);
        if (!mode)
            mode = ModeOf(statResult, before);
        // The work name is this process's own: whatever stands there is a leftover, never waited on.
        ::unlink(Native(work).constData());
        out = Create(work, *mode, O_EXCL);
        // The source's digest is taken from the very bytes copied, so it is read once; the copy is read
        // back from its file after the sync, so what was written is what is compared.
        QCryptographicHash sourceHash(QCryptographicHash::Sha256);
        QByteArray buffer(Block, Qt::Uninitialized);
        qint64 copied = 0;
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
            if (n < 0)
                RaiseFileError(errno, source);
            if (n == 0)
                break;
            sourceHash.addData(QByteArrayView(buffer.constData(), n));
            // Errors name the target, the path the caller knows, rather than the work file.
            WriteAll(out, buffer.constData(), n, target);
            copied += n;
            if (yield)
                yield(0, 0);
        }
        const int done = out;
        // Cleared before Finish, which closes the descriptor even on failure; the catch below
        // would otherwise close it a second time.
        out = -1;
        Finish(done, target);
        // A source written to while it was read may have given a mix of old and new bytes.
        struct stat after {};
        // Size, bytes copied and modification time down to the nanosecond must all agree with the
        // state before the first read.
        const bool unchanged = statResult == 0 && ::fstat(in, &after) == 0 && after.st_size == before.st_size &&
                               after.st_size == copied && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                               after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
        ::close(in);
        in = -1;
        const QByteArray digest = FileDigest(work, yield);
        if (!unchanged || QFileInfo(work).size() != copied || digest != sourceHash.result())
            Raise(err::FileAccess,
                  QStringLiteral("Path/File access error: the copy of %1 differs from it").arg(source));
        if (check)
            check(work);
        // rename() replaces an existing target in one step, so a reader finds either the old file
        // or the complete new one.
        if (std::rename(Native(work).constData(), Native(target).constData()) != 0)
            RaiseFileError(errno, target);
        return digest;
    } catch (...) {
        if (out >= 0)
            ::close(out);
        if (in >= 0)
            ::close(in);
        QFile::remove(work);
        throw;
    }
}

InstallResult InstallPortfolio(const QString &source, const QString &target)
{
    const QFileInfo targetInfo(target);
    // isSymLink() also catches a dangling link, which exists() reports as absent.
    if (targetInfo.exists() || targetInfo.isSymLink())
        return InstallResult::AlreadyThere;
    if (!QFileInfo(source).isFile())
        zv::Raise(zv::err::FileNotFound, "The default portfolio " + source + " was not found.");

    const QString folder = targetInfo.absolutePath();
    if (!QDir().mkpath(folder))
        zv::Raise(zv::err::PathNotFound, "The folder " + folder + " could not be made.");

    // Copied beside the target first, then linked into place: link() refuses an existing name,
    // which a plain copy or rename would overwrite.
    QTemporaryFile part(folder + "/.Zvdata-XXXXXX.part");
    QFile in(source);
    if (!part.open() || !in.open(QIODevice::ReadOnly))
        zv::Raise(zv::err::FileAccess, "The default portfolio could not be copied to " + folder + ".");
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        // An empty chunk alone does not tell a failed read from the end of the file, so the error
        // state is asked as well.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            zv::Raise(zv::err::FileAccess, "The default portfolio " + source + " could not be read.");
        if (part.write(chunk) != chunk.size())
            zv::Raise(zv::err::FileAccess, "The default portfolio could not be written to " + folder + ".");
    }
    // flush() passes Qt's buffer to the system and fsync() passes it on to the disk. Both come
    // before the link, so the target's name never appears on a partly written file.
    if (!part.flush() || fsync(part.handle()) != 0)
        zv::Raise(zv::err::FileAccess, "The default portfolio could not be written to " + folder + ".");

    const QByteArray from = QFile::encodeName(part.fileName());
    const QByteArray to = QFile::encodeName(target);
    // After a successful link the data has two names; the temporary one goes when `part` is
    // destroyed, and the target keeps the file.
    int rc = ::link(from.constData(), to.constData());
    if (rc != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
        // A file system without hard links: a rename that refuses an existing name does the same.
        rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc == 0)
            part.setAutoRemove(false);
    }
    if (rc != 0) {
        // Another process may have placed the file since the first test; its file is kept and this
        // copy is dropped.
        if (errno == EEXIST)
            return InstallResult::AlreadyThere;
        zv::Raise(zv::err::FileAccess, "The default portfolio could not be placed at " + target + ": " +
                                           QString::fromLocal8Bit(std::strerror(errno)));
    }
    return InstallResult::Installed;
}

} // namespace zv::db
