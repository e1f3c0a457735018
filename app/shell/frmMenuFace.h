#pragma once
// The docked menu, as start-up and the main window reach it.
#include "common/modForms.h"

#include <QString>

namespace frmMenuFace {

inline const QString Name = QStringLiteral("frmMenu");

} // namespace frmMenuFace
