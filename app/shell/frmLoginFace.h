#pragma once
// The start centre, as start-up and the main window reach it.
#include "common/modForms.h"

#include <QString>

namespace frmLoginFace {

inline const QString Name = QStringLiteral("frmLogin");

} // namespace frmLoginFace
