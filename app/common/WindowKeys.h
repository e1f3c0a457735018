#pragma once
// The keys every window answers alike, whatever its own handlers leave: Escape does what the window's
// Close or Cancel button does, Enter presses the focused button or link, and the window's lists open with
// nothing highlighted while nothing is chosen (modLists' OpenWithNothingHighlighted). The window registry
// gives every window these as it enters it. (Ctrl+F4 belongs to the document frame: modWindows::Dock.)
class QAbstractButton;
class QWidget;

namespace WindowKeys {

// Watches `window`'s keys, after its own handling, and its lists from its first showing.
void Attach(QWidget *window);

// The button Escape presses in `window`: a shown, usable "Close" or "Cancel" of the window itself (not of a
// window inside it); else its cancel button by design name ("btnCancel", "cmdCancel") whatever its caption;
// null when it has neither.
QAbstractButton *CloseButton(QWidget *window);

} // namespace WindowKeys
