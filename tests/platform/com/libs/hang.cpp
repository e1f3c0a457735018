// A library whose registration entry does not end until the test lets it, and whose unregistration
// entry fails at once.
#include "com/Com.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<bool> released{false};
std::atomic<bool> started{false};
} // namespace

extern "C" __attribute__((visibility("default"))) zv::com::HRESULT DllRegisterServer()
{
    started = true;
    while (!released)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return zv::com::S_OK;
}

extern "C" __attribute__((visibility("default"))) zv::com::HRESULT DllUnregisterServer()
{
    return zv::com::E_FAIL;
}

extern "C" __attribute__((visibility("default"))) bool HangStarted()
{
    return started;
}
extern "C" __attribute__((visibility("default"))) void HangRelease()
{
    released = true;
}
