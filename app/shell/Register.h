#pragma once
namespace shell {
// Makes the shell's windows known to the Forms registry by name: the menu, the start centre, the
// alarms, the notification and the browser (the browser's library is loaded when it is first opened).
void Register();
} // namespace shell
