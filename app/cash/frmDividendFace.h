#pragma once
// The dividend window as the trade view reaches it: by name.
#include "common/modForms.h"

#include <QString>
#include <cstdint>

namespace frmDividendFace {

inline const QString Name = QStringLiteral("frmDividend");

namespace names {
ZV_FACE_NAME(ShowDividend);
ZV_FACE_NAME(cmbCode);
ZV_FACE_NAME(cmbAccount);
} // namespace names

// Loads the stored dividend `dividendId` into the window.
inline void ShowDividend(QWidget *window, std::int32_t dividendId)
{
    Forms::CallByName(window, names::ShowDividend, {QVariant(dividendId)});
}

} // namespace frmDividendFace
