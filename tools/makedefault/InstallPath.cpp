#include "InstallPath.h"

#include "common/PortfolioFolders.h"
#include "registry/Registry.h"
#include "runtime/Error.h"
#include "ui/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace makedefault {
namespace {

const char *const kSettings = "Software\\Zorvane Software\\Zorvane\\Settings";

// As the program's settings object reads a value: missing or empty gives the default.
QString Setting(const QString &name, const QString &fallback)
{
    const auto text = zv::reg::GetString(zv::reg::Hive::CurrentUser, kSettings, name);
    return text && !text->isEmpty() ? *text : fallback;
}

} // namespace

QString DefaultPortfolioPath()
{
    const QString stored = Setting("DefaultPortfolio", QString());
    if (!stored.isEmpty())
        return stored;
    const QString working = Setting("WorkingPath", zv::ui::DocumentsFolder());
    return PortfolioFolders::DefaultPortfolioIn(PortfolioFolders::WorkingFolderFor(working));
}

InstallResult InstallPortfolio(const QString &source, const QString &target)
{
    const QFileInfo targetInfo(target);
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
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            zv::Raise(zv::err::FileAccess, "The default portfolio " + source + " could not be read.");
        if (part.write(chunk) != chunk.size())
            zv::Raise(zv::err::FileAccess, "The default portfolio could not be written to " + folder + ".");
    }
    if (!part.flush() || fsync(part.handle()) != 0)
        zv::Raise(zv::err::FileAccess, "The default portfolio could not be written to " + folder + ".");

    const QByteArray from = QFile::encodeName(part.fileName());
    const QByteArray to = QFile::encodeName(target);
    int rc = ::link(from.constData(), to.constData());
    if (rc != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
        // A file system without hard links: a rename that refuses an existing name does the same.
        rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc == 0)
            part.setAutoRemove(false);
    }
    if (rc != 0) {
        if (errno == EEXIST)
            return InstallResult::AlreadyThere;
        zv::Raise(zv::err::FileAccess, "The default portfolio could not be placed at " + target + ": " +
                                           QString::fromLocal8Bit(std::strerror(errno)));
    }
    return InstallResult::Installed;
}

} // namespace makedefault
