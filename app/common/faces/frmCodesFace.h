#pragma once
// The security code list as the code editor refreshes it and the Edit menu opens it: by name.
#include "common/modForms.h"

#include <QString>

namespace frmCodesFace {

inline const QString Name = QStringLiteral("frmCodes");

namespace names {
ZV_FACE_NAME(LoadCodes);
} // namespace names

// Refills the open list with every exchange's codes; nothing when it is not open.
inline void RefreshAll()
{
    if (IsFormLoaded(Name))
        Forms::CallByName(LoadedForm, names::LoadCodes, {0});
}

} // namespace frmCodesFace
