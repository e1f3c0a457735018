#pragma once
// The finance-cost window of one trade as the trade view reaches it: by name, from a folder before its own.
#include "common/modForms.h"

#include <QString>
#include <QVariant>
#include <cstdint>

namespace frmFinanceCostsFace {

inline const QString Name = QStringLiteral("frmFinanceCosts");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(GetDetails);
ZV_FACE_NAME(SetCaption);
} // namespace names

// Loads the trade `buyId` into the window.
inline void GetDetails(QWidget *window, std::int32_t buyId)
{
    Forms::CallByName(window, names::GetDetails, {QVariant(buyId)});
}

// Opens the window on the trade and waits until it is closed; nothing when the window is not registered.
inline void ShowForTrade(std::int32_t buyId, const QString &code)
{
    QWidget *window = Forms::LoadForm(Name);
    if (!window)
        return;
    GetDetails(window, buyId);
    Forms::CallByName(window, names::SetCaption, {QStringLiteral("Finance Costs : ") + code});
    Forms::ShowModal(window);
}

} // namespace frmFinanceCostsFace
