#include "cash/Register.h"
#include "closing/Register.h"
#include "common/Register.h"
#include "journal/Register.h"
#include "maintenance/Register.h"
#include "options/Register.h"
#include "reports/Register.h"
#include "results/Register.h"
#include "setup/Register.h"
#include "shell/Register.h"
#include "shell/modMain.h"
#include "trade_entry/Register.h"
#include "trade_view/Register.h"

int main(int argc, char **argv)
{
    // Windows are found by name; each folder makes its own known before start-up asks for any.
    common::Register();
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
    return modMain::Main(argc, argv);
}
