#pragma once
// The exercise and expiry window as the trade view's menu reaches it: by name.
#include "common/modForms.h"
#include "common/modWindows.h"

#include <QString>
#include <cstdint>

namespace frmExerciseExpireFace {

inline const QString Name = QStringLiteral("frmExerciseExpire");

// The modes the opener selects.
enum Mode { Expired = 0, LongCall = 1, LongPut = 2, ShortCall = 3, ShortPut = 4 };

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(lblTrade_ID);
ZV_FACE_NAME(optMode_Click);
} // namespace names

// Loads and shows the window, writes the lot id, then selects the mode, which loads the lot (also
// when that mode is already selected). Nothing when the window is not registered.
inline void Open(std::int32_t buyId, Mode mode, const QString &module, const QString &routine)
{
    QWidget *window = Forms::LoadFormFor(Name, module, routine);
    if (!window)
        return;
    modWindows::ShowInFront(window);
    Forms::SetChildText(window, names::lblTrade_ID, QString::number(buyId));
    Forms::CallByName(window, names::optMode_Click, {QVariant(static_cast<int>(mode))});
}

} // namespace frmExerciseExpireFace
