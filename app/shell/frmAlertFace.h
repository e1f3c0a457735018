#pragma once
// The notification window, as the price update and the alarms reach it.
#include "common/modForms.h"

#include <QString>
#include <cstdint>

namespace frmAlertFace {

inline const QString Name = QStringLiteral("frmAlert");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(DisplayAlert);
ZV_FACE_NAME(DisplayStopList);
} // namespace names

// A new notification (several may be up at once); null when the window is not registered.
inline QWidget *NewAlert()
{
    return Forms::NewForm(frmAlertFace::Name);
}

// Shows `text` under `title` for `duration` ms (0: until closed) with picture `imgType`, linked to the trade.
inline bool DisplayAlert(QWidget *alert, const QString &text, const QString &title, std::int32_t tradeId,
                         std::int16_t duration, std::int32_t imgType)
{
    return Forms::CallByName(alert, names::DisplayAlert, {text, title, tradeId, duration, imgType});
}

// Shows `text` under `title` with the stop picture and a link to the trade view's open positions, where
// the lots the last price update alerted are marked: the one alert for many lots.
inline bool DisplayStopList(QWidget *alert, const QString &text, const QString &title, std::int16_t duration)
{
    return Forms::CallByName(alert, names::DisplayStopList, {text, title, duration});
}

} // namespace frmAlertFace
