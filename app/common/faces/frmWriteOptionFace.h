#pragma once
// The option strategy window as other windows reach it: by name, from folders before its own.
#include "common/modForms.h"

#include <QString>

class QWidget;

namespace frmWriteOptionFace {

inline const QString Name = QStringLiteral("frmWriteOption");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(lblConvert_ID);
} // namespace names

// Hands the strategy window the open trade `buyId` to attach to the strategy it saves; false when
// the window is not there.
inline bool SetConvertId(QWidget *window, int buyId)
{
    return Forms::SetChildText(window, names::lblConvert_ID, QString::number(buyId));
}

} // namespace frmWriteOptionFace
