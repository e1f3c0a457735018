/*
 * Turns numbered special folders into Linux paths, opens a folder picker and cuts path strings
 * into folder, title and shortened form. Both special-folder lookups share one switch, which gives
 * nothing for an unknown id; they differ in that one creates a missing folder and the other only
 * describes the problem in words. The string helpers never touch the disk and split on "/" alone.
 */
#include "common/modFile.h"

#include "common/LoggerAndMessages.h"
#include "common/modFunctions.h"
#include "ui/Paths.h"
#include "ui/Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>

namespace {

const QString kModule = QStringLiteral("modFile");

// The Linux folder of a special-folder id; nothing for an id this system does not have.
std::optional<QString> SpecialFolderPath(std::int32_t id)
{
    auto standard = [](QStandardPaths::StandardLocation location) {
        return QStandardPaths::writableLocation(location);
    };
    // Both desktop ids give the same folder here, though the folder picker below treats them
    // differently as a root.
    switch (id) {
    case csidl::Desktop:
    case csidl::DesktopDirectory: return standard(QStandardPaths::DesktopLocation);
    case csidl::Personal: return zv::ui::DocumentsFolder();
    case csidl::MyMusic: return standard(QStandardPaths::MusicLocation);
    case csidl::MyVideo: return standard(QStandardPaths::MoviesLocation);
    case csidl::MyPictures: return standard(QStandardPaths::PicturesLocation);
    case csidl::AppData: return zv::ui::ConfigFolder();
    case csidl::LocalAppData: return zv::ui::DataFolder();
    case csidl::InternetCache: return standard(QStandardPaths::GenericCacheLocation);
    case csidl::Profile: return QDir::homePath();
    default: return std::nullopt;
    }
}

} // namespace

// The flags argument is ignored. Root 0 leaves the request's root unset, while another root goes
// through GetSpecialFolder, so opening the picker can create that folder.
QString BrowseForFolder(QWidget *owner, const QString &title, std::int32_t, std::int32_t root)
{
    zv::ui::FolderRequest request;
    request.title = title;
    request.owner = owner;
    // The desktop stands for the whole tree.
    if (root != csidl::Desktop)
        request.root = GetSpecialFolder(root);
    return zv::ui::BrowseForFolder(request);
}

QString GetSpecialFolder(std::int32_t id)
{
    const std::optional<QString> path = SpecialFolderPath(id);
    // Qt gives an empty path when it cannot determine a location, so that counts as an unknown id
    // and mkpath is not tried.
    if (!path || path->isEmpty())
        return QString();
    // Made with its parents, as the system makes a special folder it is asked to create.
    if (!QFileInfo(*path).isDir() && !QDir().mkpath(*path)) {
        common::Message(QStringLiteral("The folder ") + *path +
                            QStringLiteral(" does not exist and could not be created.\r\n"
                                           "Please check that you may write to its parent folder."),
                        0, 3);
        return QString();
    }
    return *path;
}

// Nothing is created here. Failures come back as ordinary text, so a caller must compare the
// result with both sentences before using it as a path.
QString GetMySpecialPath(std::int32_t id)
{
    const std::optional<QString> path = SpecialFolderPath(id);
    if (!path || path->isEmpty())
        return QStringLiteral("Folder Not Valid on this OS");
    if (!QFileInfo(*path).isDir())
        return QStringLiteral("Folder Does Not Exist");
    return *path;
}

QString GetFolderOfPath(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("-1");
    // The slash is kept, so "/a/b.txt" gives "/a/" and a file name can be appended directly.
    return path.left(slash + 1);
}

QString GetFileTitle(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "/a.d/file" gives "-1", while "/a/b.tar.gz"
    // gives "b.tar".
    if (slash < 0 || dot < 0 || dot < slash)
        return QStringLiteral("-1");
    return path.mid(slash + 1, dot - slash - 1).trimmed();
}

QString MakePathShort(const QString &path, std::int16_t maxLength)
{
    try {
        if (path.size() < maxLength)
            return path;
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        const int dot = path.lastIndexOf(QLatin1Char('.'));
        // A name without an extension is its own title.
        const bool hasExtension = dot > slash;
        const QString title = hasExtension ? GetFileTitle(path) : path.mid(slash + 1).trimmed();
        const QString extension = hasExtension ? path.mid(dot) : QString();
        // Only the start and the title count towards the limit; "/.../" and the extension come on
        // top. With a limit of 19, "/data/archive/2020/prices/close.csv" keeps 19 - 5 = 14
        // characters, "/data/archive/", and becomes "/data/archive/.../close.csv".
        const int keep = maxLength - int(title.size());
        if (keep < 0)
            zv::Raise(zv::err::InvalidCall);
        QString head = path.left(keep);
        // A cut just after a separator must not double it.
        if (head.endsWith(QLatin1Char('/')))
            head.chop(1);
        return head + QStringLiteral("/.../") + title + extension;
    } catch (const zv::Error &e) {
        common::Report(kModule, QStringLiteral("MakePathShort"), e);
        return QString();
    }
}
