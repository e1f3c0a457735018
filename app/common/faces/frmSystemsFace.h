#pragma once
// The trading systems editor as the docked menu opens it: by name.
#include <QString>

namespace frmSystemsFace {

inline const QString Name = QStringLiteral("frmSystems");

} // namespace frmSystemsFace
