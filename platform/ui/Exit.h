#pragma once
// Ending the program. Exit() does not return to the caller's caller by itself: callers return
// right after it. By default it ends every running event loop (modal windows included) so the
// program's main returns `code`; when it comes before the main loop started, main finds it with
// ExitRequested() and returns at once. Without an application object the process exits.
// Tests install a handler (or an ExitRecorder) and see the call instead.
#include <QList>
#include <functional>

namespace zv::ui {

void Exit(int code);

bool ExitRequested();
int ExitCode(); // the code of the last Exit(), 0 before any
void ClearExitRequest();

using ExitHandler = std::function<void(int code)>;
// Empty: the default described above. Returns the previous handler.
ExitHandler SetExitHandler(ExitHandler handler);

class ExitRecorder {
public:
    ExitRecorder();
    ~ExitRecorder();
    ExitRecorder(const ExitRecorder &) = delete;
    ExitRecorder &operator=(const ExitRecorder &) = delete;

    const QList<int> &Codes() const { return codes_; }

private:
    QList<int> codes_;
    ExitHandler previous_;
};

} // namespace zv::ui
