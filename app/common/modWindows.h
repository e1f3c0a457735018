#pragma once
// Window placement kept from one run to the next, and the windows reopened at start-up.
#include "common/Twips.h"
#include "common/WaitCursor.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

class QMdiArea;
class QMdiSubWindow;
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
constexpr int TwipsPerPixel = Twips::PerPixel;

// Puts `window` into the main window's document area, when the program has one.
void Dock(QWidget *window, Qt::WindowFlags flags = {});
// Ctrl+F4 closes `frame` as its close box does, wherever the focus is inside it, on every platform (the
// toolkit gives a document frame Ctrl+W alone on X11). A frame drawn without a close box keeps without a key.
// Dock does this for every window it docks.
void CloseByCtrlF4(QMdiSubWindow *frame);
// The inner size of the document area in pixels; empty without a main window.
QSize DocumentAreaSize();
// The main window makes its document area known here; windows never ask for the main window itself.
// The area activates its windows in the order they were last active, so closing one returns to the
// window it was opened from.
void SetDocumentArea(QMdiArea *area);
QMdiArea *DocumentArea();
// The window that may be docked at the left edge of the document area (the main menu).
void SetDockedPanel(QWidget *panel);
// The part of `area` (the main window's document area when null) not taken by the docked panel,
// in the area's coordinates: the panel takes its strip while it is shown at the area's left edge.
// The panel placing itself has the whole area.
QRect FreeDocumentArea(QMdiArea *area = nullptr, const QWidget *placing = nullptr);
// The place of a frame of `size` centred in the document area's free part, where it fits there; or
// centred in the area's left half (two screens side by side).
QPoint CentredPlace(const QSize &size, bool leftHalf);

// The Window menu's arrangements of the document windows. They use the free part of the document area
// and leave the docked menu where it is; minimised and hidden windows stay as they are.
enum class Arrangement { Cascade, TileHorizontal, TileVertical };
void Arrange(Arrangement how, QMdiArea *area = nullptr);

// The least size of a window's frame that shows its form without squeezing it: the window's own
// minimum, or what its layout needs.
QSize LeastFrameSize(QWidget *frame);
// Whether the window stands where Cascade or a tile put it: a place the user did not choose.
bool WasArranged(QWidget *window);
// Whether its placement came from one stored before, a size the user may have chosen.
bool PlacedBefore(const QWidget *window);

// The widget that carries a window's placement: its sub-window frame inside the main window's
// document area, or the window itself.
QWidget *PlacementFrame(QWidget *window);
// Shows a window, inside its document frame when it has one.
void ShowWindow(QWidget *window);
// Shows a window and brings it, with its frame, to the front as the active one.
void ShowInFront(QWidget *window);
// Puts the focus on one of the window's controls, so that it shows where the keys go and the window's keys
// (Escape) reach the window: the one the window gave it to itself, else its first control in Tab order past
// its title strip; the window as a whole when it has none (or takes the focus itself).
void GiveFocusInside(QWidget *window);
// After a box refused a text as the focus left it: a press on a button (Save) that took the focus reaches
// the button once the message has closed, its release went to the message. The window's buttons are let
// go (on the next turn of the event loop), so no later release clicks one.
void LetGoOfPressedButtons(QWidget *window);
} // namespace modWindows
