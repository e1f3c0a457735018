#pragma once
namespace common {
// Makes the program's own message window the message box of the process, and gives the logger the
// windows it opens (the backup reminder, the error report) and its way to close every window.
// The program's start-up and the window tests call it first.
void Register();
} // namespace common
