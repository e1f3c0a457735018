#pragma once
// The fills window (an order filled at several prices), as the trade windows reach it.
#include "common/modForms.h"

#include <QString>

namespace frmMultipleFace {

inline const QString Name = QStringLiteral("frmMultiple");

} // namespace frmMultipleFace
