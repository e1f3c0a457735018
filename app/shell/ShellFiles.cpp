/*
 * Cuts up and shortens path texts by their "/" and "." characters; of these functions, only
 * FileExists looks at the disk.
 */
#include "shell/ShellFiles.h"

#include <QFileInfo>

namespace shellfiles {

bool FileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString GetFileTitle(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (slash < 0 || dot < 0)
        return QStringLiteral("-1");
    // "/data/My.Book.zvd" gives "My.Book", as the cut is at the last dot.
    return path.mid(slash + 1, dot - slash - 1).trimmed();
}

QString GetFolderOfPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("-1") : path.left(slash + 1);
}

QString MakePathShort(const QString &path, int maxLength)
{
    if (path.length() < maxLength)
        return path;
    const QString title = GetFileTitle(path);
    if (title.length() > maxLength)
        return QString();
    // For maxLength 50 and a title of 10 characters, 40 of the path are kept and the result is 40
    // + 5 + 10 + 4 = 59 long.
    return path.left(maxLength - title.length()) + QStringLiteral("/.../") + title + QStringLiteral(".zvd");
}

} // namespace shellfiles
