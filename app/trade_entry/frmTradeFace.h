#pragma once
// The trade entry window, as other windows reach it.
#include "common/modForms.h"

#include <QString>

namespace frmTradeFace {

inline const QString Name = QStringLiteral("frmTrade");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(EditTradeOpen);
ZV_FACE_NAME(EditsLot);
ZV_FACE_NAME(lblTrade_ID);
ZV_FACE_NAME(lblNotes_ID);
ZV_FACE_NAME(txtSecurityCode);
ZV_FACE_NAME(txtLeverage);
ZV_FACE_NAME(txtQty);
ZV_FACE_NAME(txtStopLoss);
ZV_FACE_NAME(txtTarget);
ZV_FACE_NAME(txtPrice);
} // namespace names

// Whether the window is the edit of the stored lot `buyId`.
inline bool Edits(QWidget *window, int buyId)
{
    const auto shown = Forms::CallByNameResult(window, names::EditsLot, {buyId});
    return shown && shown->toBool();
}

// Shows the stored lot `buyId` for editing; false when the window is not there. Asked for the lot it already
// edits, the window keeps what the trader typed.
inline bool EditTradeOpen(QWidget *window, int buyId)
{
    return Forms::CallByName(window, names::EditTradeOpen, {buyId});
}

// A sized trade from the position size calculator: the five boxes take the texts as given, the
// window's other boxes keep theirs. False when a box is not there.
inline bool SetSizedTrade(QWidget *window, const QString &leverage, const QString &qty, const QString &stopLoss,
                          const QString &target, const QString &price)
{
    bool all = Forms::SetChildText(window, names::txtLeverage, leverage);
    all = Forms::SetChildText(window, names::txtQty, qty) && all;
    all = Forms::SetChildText(window, names::txtStopLoss, stopLoss) && all;
    all = Forms::SetChildText(window, names::txtTarget, target) && all;
    return Forms::SetChildText(window, names::txtPrice, price) && all;
}

} // namespace frmTradeFace
