#pragma once
// The symbol change as the Edit menu and the trade view open it: by name, the old code chosen or not.
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modWindows.h"

#include <QComboBox>
#include <QString>
#include <cstdint>

namespace frmCodeChangeFace {

inline const QString Name = QStringLiteral("frmCodeChange");

namespace names {
ZV_FACE_NAME(cmbOldCode); // a QComboBox, item data Code_ID
} // namespace names

// Loads and shows the window in front with the code `oldCodeId` chosen as the old one (0: none);
// null when the window is not there, logged under the caller's module and routine.
inline QWidget *Open(std::int32_t oldCodeId, const QString &module, const QString &routine)
{
    QWidget *w = Forms::LoadFormFor(Name, module, routine);
    if (!w)
        return nullptr;
    if (oldCodeId != 0)
        if (auto *old = w->findChild<QComboBox *>(QString::fromLatin1(names::cmbOldCode)))
            SelectComboByData(oldCodeId, old);
    modWindows::ShowInFront(w);
    return w;
}

} // namespace frmCodeChangeFace
