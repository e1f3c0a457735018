/*
 * Opens web addresses, mail, files and folders through the desktop, or through a handler set in
 * its place. The public functions check their input and build a URL, then pass it to Carry, which
 * picks the handler or QDesktopServices. DesktopRecorder uses the same handler slot to collect
 * requests instead of opening them.
 */
#include "ui/Desktop.h"
#include "ui/Ui.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <mutex>

namespace zv::ui {

namespace {

std::mutex g_mutex;
DesktopHandler g_handler;

OpenResult Carry(const DesktopRequest &request)
{
    // Copied under the lock but called after its release, so a handler may itself call
    // SetDesktopHandler without deadlock.
    DesktopHandler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    const bool ok = handler ? handler(request) : QDesktopServices::openUrl(request.url);
    return ok ? OpenResult::Opened : OpenResult::Failed;
}

OpenResult OpenLocal(const QString &path, DesktopRequest::Kind kind)
{
    if (path.isEmpty())
        return OpenResult::Failed;
    const QFileInfo info(path);
    // A plain file given to OpenFolder is NotFound, while a folder given to OpenFile passes.
    if (!info.exists() || (kind == DesktopRequest::Kind::Folder && !info.isDir()))
        return OpenResult::NotFound;
    // A file URL keeps a name like "-x" or "a#b" a plain name for the desktop.
    return Carry({kind, QUrl::fromLocalFile(info.absoluteFilePath())});
}

} // namespace

DesktopHandler SetDesktopHandler(DesktopHandler handler)
{
    std::lock_guard lock(g_mutex);
    // After the swap the parameter holds the previous handler for the caller to restore; setting
    // an empty one brings the desktop back.
    std::swap(g_handler, handler);
    return handler;
}

OpenResult OpenUrl(const QUrl &url)
{
    // Text such as "readme.txt" parses as a relative URL without a scheme and fails here.
    if (!url.isValid() || url.scheme().isEmpty())
        return OpenResult::Failed;
    return Carry({DesktopRequest::Kind::Url, url});
}

OpenResult OpenUrl(const QString &address)
{
    return OpenUrl(QUrl(address.trimmed(), QUrl::StrictMode));
}

OpenResult OpenMail(const QString &address)
{
    const QString to = address.trimmed();
    if (to.isEmpty())
        return OpenResult::Failed;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // As a path the whole text is the address: a "?" in it cannot add headers or a body.
    url.setPath(to, QUrl::DecodedMode);
    return Carry({DesktopRequest::Kind::Mail, url});
}

OpenResult OpenFile(const QString &path)
{
    return OpenLocal(path, DesktopRequest::Kind::File);
}

OpenResult OpenFolder(const QString &path)
{
    return OpenLocal(path, DesktopRequest::Kind::Folder);
}

OpenResult TellWhenNotOpened(OpenResult result, const QString &address, const QString &message)
{
    if (result != OpenResult::Opened)
        Show(message.isEmpty()
                 ? ProgramTitle() + QStringLiteral(" could not start a program to open ") + address + QLatin1Char('.')
                 : message,
             buttons::OK, icon::Warning);
    return result;
}

// The handler captures this, so the object must stay in place while installed. Nested recorders
// must end in reverse order, as each reinstates the handler it found.
DesktopRecorder::DesktopRecorder(bool succeed)
    : previous_(SetDesktopHandler([this, succeed](const DesktopRequest &r) {
          requests_.append(r);
          return succeed;
      }))
{}

DesktopRecorder::~DesktopRecorder()
{
    SetDesktopHandler(previous_);
}

} // namespace zv::ui
