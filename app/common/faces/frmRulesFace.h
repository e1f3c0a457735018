#pragma once
// The trading rules editor and the pre-trade checklist as the menus open them: by name.
#include <QString>

namespace frmRulesFace {

inline const QString Name = QStringLiteral("frmRules");

} // namespace frmRulesFace

namespace frmViewRulesFace {

inline const QString Name = QStringLiteral("frmViewRules");

} // namespace frmViewRulesFace
