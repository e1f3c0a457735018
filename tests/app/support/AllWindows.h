#pragma once
// Every folder's windows made known, as the program's main does it, for tests that open any window the
// program registers. A test including this links every folder's window library, and the libraries of
// the windows the program loads from its folder when first opened (the strategy and charts windows),
// which are made from the linked library here.
#include "WindowFolders.h"
#include "common/faces/frmWriteOptionFace.h"
#include "common/modForms.h"
#include "options/frmWriteOption.h"
#include "reports/frmCharts.h"

namespace zvtest {

inline void RegisterAllWindows()
{
    RegisterWindowFolders();
    Forms::registerForm(frmWriteOptionFace::Name, [] { return new frmWriteOption; });
    Forms::registerForm(frmCharts::FormName(), [] { return new frmCharts; });
}

} // namespace zvtest
