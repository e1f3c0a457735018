#include "WindowFolders.h"
#include "common/Register.h"
#include "runtime/Memory.h"
#include "shell/modMain.h"

int main(int argc, char **argv)
{
    zv::MapLargeBlocksApart();
    // Windows are found by name; each folder makes its own known before start-up asks for any.
    common::Register();
    RegisterWindowFolders();
    return modMain::Main(argc, argv);
}
