#include "ui/FontSetup.h"

#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace zv::ui {

namespace {

struct Setup {
    std::mutex lock;
    std::thread reader;
    // However the program ends, the reader is done before the library it runs in goes.
    ~Setup() { Await(); }
    void Await()
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (reader.joinable())
            reader.join();
    }
};

Setup &setup()
{
    static Setup s;
    return s;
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
    Setup &s = setup();
    const std::lock_guard<std::mutex> hold(s.lock);
    if (!s.reader.joinable())
        s.reader = std::thread([init] { init(); });
}

void AwaitFontSetup()
{
    setup().Await();
}

} // namespace zv::ui
