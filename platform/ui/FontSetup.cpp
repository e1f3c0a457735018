#include "ui/FontSetup.h"

#include "ui/Beside.h"

#include <dlfcn.h>

namespace zv::ui {

namespace {

// However the program ends, the reader is done before the library it runs in goes.
Beside &reader()
{
    static Beside b;
    return b;
}

} // namespace

void StartFontSetup()
{
    // The toolkit reads the configuration through the same library, loaded with it; what that library
    // has read once, every later reader shares, and two readers at once are safe. Where it is not
    // loaded, the toolkit reads the configuration in its own time as before.
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return;
    reader().Start([init] { init(); });
}

void AwaitFontSetup()
{
    reader().Await();
}

} // namespace zv::ui
