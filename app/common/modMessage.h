#pragma once
// The program's own message box. Every message, warning and question of the program goes through
// ShowMessage; the message window itself (frmMessage) is the widget back-end of the message seam.
#include "common/Globals.h"
#include <QString>

// The text of the next message; callers fill it just before ShowMessage and pass it as the text.

// Shows `Text` with the button set `Buttons` (0 OK, 1 and 2 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel), the picture `Icon` (1 none ... 6 deletion) and `Caption` (empty: the program title).
// Returns 1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No, or 0 when the window was closed by its close box.
// With a `DontShowKey` the user may switch the message off; a switched-off message returns 0 at once.
// `Footer`: one extra line under the text, a mail link when it holds an address.
int ShowMessage(const QString &Text, int Buttons = 0, int Icon = 2, const QString &Caption = QString(),
                const QString &DontShowKey = QString(), const QString &Footer = QString());

namespace modMessage {
// True when the "Messages" flag of `key` switches the message off: its text reads as the number 1.
// A flag that is missing, empty or not a number leaves the message on.
bool IsSwitchedOff(const QString &key);
} // namespace modMessage
