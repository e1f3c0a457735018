#pragma once
// Window placement kept from one run to the next, and the windows reopened at start-up.
#include <QString>

class QWidget;

// Restores (Saving false) or stores (Saving true) the placement of `Window` under the settings section
// "Window Startup\<design name>", in twips relative to its container (the main window's document area
// for document windows, the screen for the others). The defaults are used when restoring only.
// A stored place that would leave the window out of sight is brought back into its container.
void StartupWindowpos(QWidget *Window, bool Saving, bool UseWidth, bool UseHeight, bool UseVisible, bool UseState,
                      long DefaultWidth, long DefaultHeight);

// Opens a new instance of each window named in the section "Layout", in the store's order, and shows it.
void OpenLayouts();

namespace modWindows {
constexpr int TwipsPerPixel = 15;

// The hourglass pointer for the life of the guard, whichever way the work ends.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
// Takes every hourglass off, however many were put on.
void ClearWaitCursors();

// The widget that carries a window's placement: its sub-window frame inside the main window's
// document area, or the window itself.
QWidget *PlacementFrame(QWidget *window);
// Shows a window, inside its document frame when it has one.
void ShowWindow(QWidget *window);
// Shows a window and brings it, with its frame, to the front as the active one.
void ShowInFront(QWidget *window);
}
