#pragma once
// The split and consolidation window as the trade view's menu reaches it: by name.
#include "common/modForms.h"
#include "common/modWindows.h"

#include <QString>
#include <cstdint>

namespace frmSplitFace {

inline const QString Name = QStringLiteral("frmSplit");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(GetDetails);
} // namespace names

// Shows the security of lot `buyId` in the loaded window.
inline void GetDetails(QWidget *window, std::int32_t buyId)
{
    Forms::CallByName(window, names::GetDetails, {QVariant(buyId)});
}

// Loads and shows the window for the security of lot `buyId`, in front; nothing when not registered.
inline void Open(std::int32_t buyId, const QString &module, const QString &routine)
{
    QWidget *window = Forms::LoadFormFor(Name, module, routine);
    if (!window)
        return;
    modWindows::ShowWindow(window);
    GetDetails(window, buyId);
    modWindows::ShowInFront(window);
}

} // namespace frmSplitFace
