#pragma once
// The close window as the trade view and the stop-loss notification reach it: by name.
#include "common/modForms.h"
#include "common/modWindows.h"

#include <QString>
#include <cstdint>

namespace frmCloseTradeFace {

inline const QString Name = QStringLiteral("frmCloseTrade");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(ShowDetails);
ZV_FACE_NAME(ShowLot);
} // namespace names

// Lists the open lots of the position of lot `buyId`; the caller has loaded and shown the window.
inline void ShowDetails(QWidget *window, std::int32_t buyId)
{
    Forms::CallByName(window, names::ShowDetails, {QVariant(buyId)});
}

// The same, lot `buyId` the first to close: the lot the trader chose the close from.
inline void ShowLot(QWidget *window, std::int32_t buyId)
{
    Forms::CallByName(window, names::ShowLot, {QVariant(buyId)});
}

// Opens the window in front to close lot `buyId` first of its position; nothing when it is not
// registered.
inline void Open(std::int32_t buyId, const QString &module, const QString &routine)
{
    QWidget *window = Forms::LoadFormFor(Name, module, routine);
    if (!window)
        return;
    modWindows::ShowInFront(window);
    ShowLot(window, buyId);
}

} // namespace frmCloseTradeFace
