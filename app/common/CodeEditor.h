#pragma once
// The security code editor as the trade windows open it for a code the portfolio does not know.
#include <QString>

// The longest security code the portfolio stores (tblCodes.Code) and its boxes take.
constexpr int CodeLength = 10;

// Opens the code editor by name with the code, the portfolio's default exchange and update method
// filled in and the company name focused; nothing when that window is not there.
void ShowCodeEditorFor(const QString &code);
