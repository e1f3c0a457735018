#pragma once
// Whether the machine is online, as the windows that reach a web service ask before they try.
#include <optional>

// False only when the system reports no connection; a system that cannot tell counts as online.
bool GetInternetConnectedState();

namespace InternetState {
// Tests switch the answer; nothing goes back to asking the system.
void SetForTest(std::optional<bool> online);
} // namespace InternetState
