#include "shell/modMain.h"
#include "trade_entry/frmMultiple.h"

int main(int argc, char **argv)
{
    // Windows are found by name; each subsystem makes its own known before start-up asks for any.
    trade_entry::RegisterTradeEntryForms();
    return modMain::Main(argc, argv);
}
