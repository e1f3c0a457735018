/*
 * Splits and tests paths as plain text with "/" as the only separator, and turns blank field
 * values into 0. The path routines report failure in the returned string instead of raising, so a
 * caller must test the result before building on it.
 */
#include "upgrade/LibFunctions.h"

#include "ui/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace upgrade {

// MoveScreenShots sets both, and Finish27 reads them later, so the two must run on the same
// thread.
thread_local QString strDBRoot;
thread_local QString strDBTitle;

QString GetFolderOfPath(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("-1") : path.left(slash + 1);
}

bool FileExists(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return false;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        // For "/x*" the text before the slash is empty, so the root folder is named outright.
        const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
        return !QDir(folder)
                    .entryList({name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty();
    }
    const QFileInfo info(path);
    // exists() follows a link, so a link whose target is gone counts only through isSymLink().
    return info.exists() || info.isSymLink();
}

QString GetFileTitle(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // Without a dot, dot is -1 and falls below slash; in "/a.b/c" the dot at 2 lies before the
    // slash at 4. Both give "-1".
    if (slash < 0 || dot < slash)
        return QStringLiteral("-1");
    return path.mid(slash + 1, dot - slash - 1).trimmed();
}

zv::Variant FieldValue(const zv::db::Field &field)
{
    const zv::Variant value = field.Value();
    if (value.IsNull() || value.IsEmpty() || (value.Type() == zv::VarType::String && value.AsString().isEmpty()))
        return zv::Variant(std::int16_t(0));
    return value;
}

QString GetMyDocumentsPath()
{
    const QString path = zv::ui::DocumentsFolder();
    if (path.isEmpty())
        return QStringLiteral("Folder Not Valid on this OS");
    if (!QFileInfo(path).isDir())
        return QStringLiteral("Folder Does Not Exist");
    return path.endsWith(QLatin1Char('/')) && path.size() > 1 ? path.chopped(1) : path;
}

} // namespace upgrade
