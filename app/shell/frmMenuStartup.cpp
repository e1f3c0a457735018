// Linked into the program only: makes the shell's windows known before start-up asks for them.
#include "shell/frmMenuForms.h"

namespace {
const bool kRegistered = [] {
    ShellWindows::Register();
    return true;
}();
}
