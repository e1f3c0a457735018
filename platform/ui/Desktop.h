#pragma once
// Opening things with the user's desktop: web pages, e-mail, files with their default program,
// folders. The desktop is asked directly with a URL, never through a shell, so no text can become a
// command or an option. Tests install a DesktopRecorder and see the requests instead.
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

namespace zv::ui {

enum class OpenResult {
    Opened,
    NotFound, // the file or folder does not exist
    Failed // an empty or malformed address, or the desktop refused
};

// A web page or other address with a scheme ("https://...", "mailto:...").
OpenResult OpenUrl(const QUrl &url);
OpenResult OpenUrl(const QString &address);
// A new e-mail to the address.
OpenResult OpenMail(const QString &address);
// A file with its default program, a folder in the file manager.
OpenResult OpenFile(const QString &path);
OpenResult OpenFolder(const QString &path);

// For a request the user asked for: a result other than Opened is told in `message`, or when that is
// empty in "<program> could not start a program to open <address>.". Gives `result` back.
OpenResult TellWhenNotOpened(OpenResult result, const QString &address, const QString &message = QString());

struct DesktopRequest {
    enum class Kind { Url, Mail, File, Folder };
    Kind kind;
    QUrl url;
};

// The function that carries out a request; returns false when the desktop refused it.
using DesktopHandler = std::function<bool(const DesktopRequest &request)>;
// Empty: the real desktop. Returns the previous handler.
DesktopHandler SetDesktopHandler(DesktopHandler handler);

// While it lives, requests are recorded and answered with `succeed` instead of being carried out.
class DesktopRecorder {
public:
    explicit DesktopRecorder(bool succeed = true);
    ~DesktopRecorder();
    DesktopRecorder(const DesktopRecorder &) = delete;
    DesktopRecorder &operator=(const DesktopRecorder &) = delete;

    const QList<DesktopRequest> &Requests() const { return requests_; }

private:
    QList<DesktopRequest> requests_;
    DesktopHandler previous_;
};

} // namespace zv::ui
