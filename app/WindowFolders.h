#pragma once
// Each folder after common makes its own windows known, in the folders' order; the program's main and
// the tests that open any window call the same list, so a new folder is added in one place.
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

inline void RegisterWindowFolders()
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
