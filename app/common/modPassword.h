#pragma once
// The start-up password. What is stored under "Settings"/"Password" is a salted PBKDF2 digest of the
// password and the login key ("Config"/"LoginKey"), never the password; "" means no password is set.
// Every place that sets or checks the password goes through these functions.
#include <QString>

// The program's keyed scramble of a password into "HHHH-HHHH-HHHH-HHHH". It is not a safe way to keep
// a password (short and reversible); it is kept to recognise codes that older settings may still hold.
QString EncodePassword(const QString &Text, const QString &KeyText);

namespace modPassword {

constexpr const char *DefaultLoginKey = "4857013";

// The login key text: "Config"/"LoginKey", written with its default the first time it is missing.
QString LoginKey();

bool PasswordIsSet();
// Stores the digest of `NewPassword`; an empty text removes the password. False when the setting
// cannot be written.
bool SetPassword(const QString &NewPassword);
bool ClearPassword();
// True when `Typed`, exactly as typed, is the stored password. False when no password is set.
// A code of the older scramble that matches is replaced by a digest.
bool CheckPassword(const QString &Typed);

} // namespace modPassword
