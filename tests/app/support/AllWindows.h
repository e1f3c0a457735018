#pragma once
// Every folder's windows made known, in the order the program's main does it, for tests that open any
// window the program registers. A test including this links every folder's window library.
#include "cash/Register.h"
#include "closing/Register.h"
#include "journal/Register.h"
#include "maintenance/Register.h"
#include "options/Register.h"
#include "reports/Register.h"
#include "results/Register.h"
#include "setup/Register.h"
#include "shell/Register.h"
#include "trade_entry/Register.h"
#include "trade_view/Register.h"

namespace zvtest {

inline void RegisterAllWindows()
{
    shell::Register();
    trade_entry::Register();
    trade_view::Register();
    results::Register();
    closing::Register();
    cash::Register();
    setup::Register();
    options::Register();
    reports::Register();
    journal::Register();
    maintenance::Register();
}

} // namespace zvtest
