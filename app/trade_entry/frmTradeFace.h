#pragma once
// The trade entry window, as other windows reach it.
#include "common/modForms.h"

#include <QString>

namespace frmTradeFace {

inline const QString Name = QStringLiteral("frmTrade");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(EditTradeOpen);
ZV_FACE_NAME(lblTrade_ID);
ZV_FACE_NAME(lblNotes_ID);
ZV_FACE_NAME(txtSecurityCode);
} // namespace names

// Shows the stored lot `buyId` for editing; false when the window is not there.
inline bool EditTradeOpen(QWidget *window, int buyId)
{
    return Forms::CallByName(window, names::EditTradeOpen, {buyId});
}

} // namespace frmTradeFace
