#pragma once
// How the common routines reach the logger and the message box. Every call of theirs to those two
// goes through here.
#include "runtime/Error.h"

#include <QString>

namespace common {

// Hands an error of a module routine to the program's logger (module kind 1, message shown).
void Report(const QString &module, const QString &routine, const zv::Error &error);

// The error path of a routine that joins its caller's transaction: inside that transaction the
// error goes back to the caller, who rolls back and logs it; outside one it is logged here.
void ReportOrRaise(const QString &module, const QString &routine, const zv::Error &error);

// The program's message box; returns the button pressed (1 OK, 2 Cancel, 6 Yes, 7 No, 0 closed).
int Message(const QString &text, int buttons, int icon);

// Lets pending window messages run; user input waits while a transaction is open.
void Yield();

} // namespace common
