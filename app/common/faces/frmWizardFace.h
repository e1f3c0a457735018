#pragma once
// The setup wizard as the File menu opens it: by name.
#include <QString>

namespace frmWizardFace {

inline const QString Name = QStringLiteral("frmWizard");

} // namespace frmWizardFace
