#pragma once
// Each folder after common makes its own windows known, in the folders' order; the program's main and
// the tests that open any window call the same lists, so a new folder is added in one place.
#include "cash/Register.h"
#include "closing/Register.h"
#include "common/modForms.h"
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

// The folders after the shell, in the same order: each window library and the C function of it that
// calls its folder's Register.
struct WindowFolderLibrary {
    const char *file;
    const char *registrar;
};
inline constexpr WindowFolderLibrary WindowFolderLibraries[] = {
    {"libzvtradeentrywin.so", "zvRegisterTradeEntryWindows"},
    {"libzvtradeviewwin.so", "zvRegisterTradeViewWindows"},
    {"libzvresultswin.so", "zvRegisterResultsWindows"},
    {"libzvclosingwin.so", "zvRegisterClosingWindows"},
    {"libzvcashwin.so", "zvRegisterCashWindows"},
    {"libzvsetupwin.so", "zvRegisterSetupWindows"},
    {"libzvoptionswin.so", "zvRegisterOptionsWindows"},
    {"libzvreportswin.so", "zvRegisterReportsWindows"},
    {"libzvjournalwin.so", "zvRegisterJournalWindows"},
    {"libzvmaintenancewin.so", "zvRegisterMaintenanceWindows"},
};

// The program's own registration: the shell's windows at once (the start needs them), every other
// folder's from its library, loaded from the program folder the first time one of its windows is asked
// for, so the start neither maps nor binds libraries it does not use.
inline void RegisterWindowFoldersOnDemand()
{
    shell::Register();
    for (const WindowFolderLibrary &l : WindowFolderLibraries)
        Forms::AddWindowLibrary(QString::fromLatin1(l.file), l.registrar);
}
