/*
 * Answers where each of the program's folders is: a path set by SetFolderPath() wins, otherwise
 * the system is asked afresh on each call. Both kinds pass through Clean(), so callers get the
 * same absolute form. The set paths are shared by the whole process and guarded by one mutex.
 */
#include "ui/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <array>
#include <mutex>

namespace zv::ui {

namespace {

std::mutex g_mutex;
// Indexed by the value of Folder, so it needs one entry per enumerator; an empty entry means not
// set.
std::array<QString, 5> g_set;

QString Clean(const QString &path)
{
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    // The size check keeps the root: "/tmp/a/../b/" becomes "/tmp/b", but "/" stays "/".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString SystemPath(Folder folder)
{
    switch (folder) {
    case Folder::Program:
        // Works before (and without) an application object too, e.g. in a library's static set-up.
        if (QCoreApplication::instance())
            return QCoreApplication::applicationDirPath();
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    case Folder::Documents: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case Folder::Config: return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case Folder::Data: return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case Folder::Temp: return QDir::tempPath();
    }
    return QString();
}

} // namespace

QString FolderPath(Folder folder)
{
    {
        std::lock_guard lock(g_mutex);
        const QString &set = g_set[static_cast<size_t>(folder)];
        if (!set.isEmpty())
            return set;
    }
    return Clean(SystemPath(folder));
}

void SetFolderPath(Folder folder, const QString &path)
{
    std::lock_guard lock(g_mutex);
    // Empty must bypass Clean(), which would turn it into the current directory and so count as
    // set.
    g_set[static_cast<size_t>(folder)] = path.isEmpty() ? QString() : Clean(path);
}

void ResetFolderPaths()
{
    std::lock_guard lock(g_mutex);
    for (QString &p : g_set)
        p.clear();
}

} // namespace zv::ui
