#pragma once
// Every folder's windows made known, as the program's main does it, for tests that open any window the
// program registers. A test including this links every folder's window library.
#include "WindowFolders.h"

namespace zvtest {

inline void RegisterAllWindows()
{
    RegisterWindowFolders();
}

} // namespace zvtest
