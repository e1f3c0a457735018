#pragma once
// The cash register as the windows that change ledger lines reach it: by name, from folders before its own.
#include "common/modForms.h"

#include <QString>

namespace frmBankingFace {

inline const QString Name = QStringLiteral("frmBanking");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(LoadGrid);
} // namespace names

// Reloads the open register after ledger lines changed; nothing when it is not open.
inline void Refresh()
{
    if (IsFormLoaded(Name))
        Forms::CallByName(LoadedForm, names::LoadGrid);
}

} // namespace frmBankingFace
