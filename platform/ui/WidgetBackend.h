#pragma once
// The back-end of the running program: real windows. The program's own message window installs
// itself with SetMessageWindow; until then, and for BoxStyle::System, a plain box with the same
// buttons is shown. A request from another thread is carried to the user-interface thread and
// waits there, so that thread must be running its event loop (a wait with processEvents will do).
//
// Loaded into a widget application, it also gives the keyboard back when a window of the process that has
// it goes (a message, a dialog, a progress window, the help window): to the window that had it before, which
// takes back its own focus. Without a window manager nothing else would: the keyboard would stay with the
// screen's root window, out of the program's reach.
#include "ui/Ui.h"

#include <functional>

namespace zv::ui {

using MessageWindow = std::function<int(const MessageRequest &request)>;

// Replaces the window for BoxStyle::Program messages; an empty function restores the plain box.
// Returns the previous one.
MessageWindow SetMessageWindow(MessageWindow window);

// The plain box itself, for a message window that wants to fall back to it.
int ShowPlainMessage(const MessageRequest &request);

class WidgetBackend : public Backend {
public:
    int Message(const MessageRequest &request) override;
    FileResult File(const FileRequest &request) override;
    QString Folder(const FolderRequest &request) override;
    bool Print(const PrintRequest &request) override;
    ColorResult Color(const ColorRequest &request) override;
    QString Input(const InputRequest &request) override;
};

} // namespace zv::ui
