#include "common/Register.h"
#include "shell/Register.h"
#include "shell/modMain.h"
#include "trade_entry/Register.h"

int main(int argc, char **argv)
{
    // Windows are found by name; each folder makes its own known before start-up asks for any.
    common::Register();
    shell::Register();
    trade_entry::Register();
    return modMain::Main(argc, argv);
}
