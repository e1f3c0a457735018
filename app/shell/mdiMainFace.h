#pragma once
// The main window, as the other windows reach it.
#include "common/modForms.h"

#include <QPoint>
#include <QString>

namespace mdiMainFace {

inline const QString Name = QStringLiteral("mdiMain");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(SetPanelText);
ZV_FACE_NAME(SetMenuItemVisible);
ZV_FACE_NAME(PopupMenu);
ZV_FACE_NAME(PopupMenuAt);
ZV_FACE_NAME(ShowOwnerAndFees);
} // namespace names

// The main window when it is loaded.
inline QWidget *Find()
{
    return IsFormLoaded(mdiMainFace::Name) ? LoadedForm.data() : nullptr;
}

// Sets the text of status-bar panel `number` (1 to 6); false without a main window.
inline bool SetPanelText(int number, const QString &text)
{
    return Forms::CallByName(Find(), names::SetPanelText, {number, text});
}

// Rewrites the owner and the fees notice of the status bar from the program's copies; false without a
// main window.
inline bool ShowOwnerAndFees()
{
    return Forms::CallByName(Find(), names::ShowOwnerAndFees);
}

// Shows or hides item `index` of the hidden context menu `menu`; false without a main window.
inline bool SetMenuItemVisible(const QString &menu, int index, bool visible)
{
    return Forms::CallByName(Find(), names::SetMenuItemVisible, {menu, index, visible});
}

// Pops the hidden context menu `menu` up at the mouse; false without a main window.
inline bool PopupMenu(const QString &menu)
{
    return Forms::CallByName(Find(), names::PopupMenu, {menu});
}

// The same, with its top left corner at the screen point `at` (beside the row a key opened it for).
inline bool PopupMenuAt(const QString &menu, const QPoint &at)
{
    return Forms::CallByName(Find(), names::PopupMenuAt, {menu, at});
}

} // namespace mdiMainFace
