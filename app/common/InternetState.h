#pragma once
// Whether the machine is online, as the windows that reach a web service ask before they try.
#include <QString>
#include <optional>

// False only when the system reports no connection; a system that cannot tell counts as online.
bool GetInternetConnectedState();

namespace InternetState {
// What a price update tells the user when the machine has no connection.
inline const QString NoConnectionText = QStringLiteral("No internet connection available for price updates.");

// Tests switch the answer; nothing goes back to asking the system.
void SetForTest(std::optional<bool> online);
} // namespace InternetState
