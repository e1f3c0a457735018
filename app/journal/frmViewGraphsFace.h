#pragma once
// The screen shots window as the trade notes window reaches it.
#include "common/modForms.h"

#include <QString>

namespace frmViewGraphsFace {

inline const QString Name = QStringLiteral("frmViewGraphs");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(Load_Pic);
ZV_FACE_NAME(lblNotes_ID);
ZV_FACE_NAME(lblCode);
} // namespace names

// Shows the screen shot `picId`; false when the window is not there.
inline bool Load_Pic(QWidget *window, int picId)
{
    return Forms::CallByName(window, names::Load_Pic, {picId});
}

// Ties the pictures pasted from now on to the entry `notesId` (0: not stored yet) and names their files
// after `code`.
inline void SetEntry(QWidget *window, int notesId, const QString &code)
{
    QString prefix = code;
    prefix.replace(QLatin1Char('/'), QLatin1Char('-'));
    Forms::SetChildText(window, names::lblNotes_ID, QString::number(notesId));
    Forms::SetChildText(window, names::lblCode, prefix);
}

} // namespace frmViewGraphsFace
