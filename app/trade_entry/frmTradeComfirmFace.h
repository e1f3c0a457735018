#pragma once
// The confirmation of a new or edited trade, as the trade window reaches it.
#include "common/modForms.h"

#include <QString>

namespace frmTradeComfirmFace {

inline const QString Name = QStringLiteral("frmTradeComfirm");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(lblTradeDetails);
} // namespace names

// The description of the trade the confirmation shows.
inline bool SetTradeDetails(QWidget *window, const QString &text)
{
    return Forms::SetChildText(window, names::lblTradeDetails, text);
}

} // namespace frmTradeComfirmFace
