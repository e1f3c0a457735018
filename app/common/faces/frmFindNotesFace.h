#pragma once
// The notes search tree as the main window's popup and the trade notes window reach it: by name, from
// folders before its own.
#include "common/modForms.h"

#include <QString>
#include <QVariant>

namespace frmFindNotesFace {

inline const QString Name = QStringLiteral("frmFindNotes");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(blnNoClick);
ZV_FACE_NAME(blnDelete);
ZV_FACE_NAME(tvNotes_NodeClick);
ZV_FACE_NAME(LoadTreeView);
} // namespace names

// The tree window when it is loaded.
inline QWidget *Find()
{
    return IsFormLoaded(Name) ? LoadedForm.data() : nullptr;
}

// Rebuilds the open tree; nothing when it is not loaded.
inline void LoadTreeView()
{
    if (QWidget *tree = Find())
        Forms::CallByName(tree, names::LoadTreeView);
}

inline void SetNoClick(QWidget *tree, bool on)
{
    tree->setProperty(names::blnNoClick, on);
}

inline void SetDelete(QWidget *tree, bool on)
{
    tree->setProperty(names::blnDelete, on);
}

// Acts on the tree's selected node as a click on it would.
inline void ClickSelectedNode(QWidget *tree)
{
    Forms::CallByName(tree, names::tvNotes_NodeClick);
}

} // namespace frmFindNotesFace
