#pragma once
// The trade view as the windows that change trades reach it: by name, from folders before its own.
#include "common/modForms.h"

#include <QString>

class QWidget;

namespace frmViewTradeFace {

inline const QString Name = QStringLiteral("frmViewTrade");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(tabStrip_TabClick);
ZV_FACE_NAME(blnClick);
// The grid menu's commands (the main window's mnuGridMain and its two submenus), by item index.
ZV_FACE_NAME(mnuGrid_Click);
ZV_FACE_NAME(mnuCloseItem_Click);
ZV_FACE_NAME(mnuCorporate_Click);
// Open Positions on the lots the last price update alerted.
ZV_FACE_NAME(ShowMarkedLots);
} // namespace names

inline bool ShowMarkedLots(QWidget *view)
{
    return Forms::CallByName(view, names::ShowMarkedLots);
}

} // namespace frmViewTradeFace

// Rebuilds the trade view's current tab, as a change of its trades needs. With `keepMonth` the view's
// `blnClick` is set first, so the rebuild keeps the period the user picked.
void RefreshTradeView(QWidget *view, bool keepMonth = false);
