#pragma once
// The hourglass pointer. Headless code may hold one too: without a window system it does nothing.
namespace modWindows {

// The hourglass pointer for the life of the guard, whichever way the work ends.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool set_ = false;
};
// Takes every hourglass off, however many were put on.
void ClearWaitCursors();

} // namespace modWindows
