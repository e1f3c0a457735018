#pragma once
// The main window, as the other windows reach it.
#include "common/modForms.h"

#include <QString>

namespace mdiMainFace {

inline const QString Name = QStringLiteral("mdiMain");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(SetPanelText);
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

} // namespace mdiMainFace
