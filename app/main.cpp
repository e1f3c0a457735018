#include "WindowFolders.h"
#include "common/Register.h"
#include "runtime/Memory.h"
#include "shell/modMain.h"
#include "ui/FontSetup.h"

#include <utility>

int main(int argc, char **argv)
{
    zv::MapLargeBlocksApart();
    zv::ui::StartFontSetup();
    // Windows are found by name: the shell's are known before start-up asks for any, every other folder's
    // once one of them is first asked for.
    common::Register();
    RegisterWindowFoldersOnDemand();
    // The update check lives with the maintenance windows, whose library puts its own check in place of
    // this one when it loads.
    modMain::SetUpdateCheck([] {
        static bool loaded = false;
        if (std::exchange(loaded, true))
            return false;
        Forms::LoadWindowLibraries();
        return modMain::CheckForUpdate();
    });
    return modMain::Main(argc, argv);
}
