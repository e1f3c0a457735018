#pragma once
// The library side of components. A library declares each class once, beside the class:
//
//     class clsReg final : public zv::com::Object<clsReg, _clsReg> { ... };
//     ZV_COM_CLASS(clsReg, zv::com::CLSID_clsReg, "ZorvaneAddon.clsReg")
//
// and, in exactly one of its files, exports the four entry points:
//
//     ZV_COM_SERVER()
//
// DllRegisterServer then writes every declared class under HKEY_CLASSES_ROOT with the library's own path,
// DllGetClassObject hands out their factories, and DllCanUnloadNow answers from the library's count of
// live objects and factory locks.
#include "com/Com.h"

#include <atomic>
#include <vector>

namespace zv::com {

struct ClassEntry {
    Guid clsid;
    const char *progId; // may be empty
    const char *name; // the class name, written as the class key's default value
    IUnknown *(*create)(); // a new object holding one reference
};

// What one library knows of its classes and its live objects.
struct Module {
    std::vector<ClassEntry> classes;
    std::atomic<long> objects{0};
    std::atomic<long> locks{0};
};

// The entry points' work, shared by every library.
namespace server {
HRESULT RegisterServer(Module &module);
HRESULT UnregisterServer(Module &module);
HRESULT GetClassObject(Module &module, const Guid *clsid, const Guid *iid, void **out);
HRESULT CanUnloadNow(Module &module);
// The file of the library that holds `address`.
QString LibraryPath(const void *address);
} // namespace server

// Hidden: every shared object that includes this header gets a module of its own.
// The formatter misreads a namespace with an attribute.
// clang-format off
namespace detail __attribute__((visibility("hidden"))) {
inline Module &ThisModule()
{
    static Module module;
    return module;
}
struct ClassRegistrar {
    explicit ClassRegistrar(const ClassEntry &entry) { ThisModule().classes.push_back(entry); }
};
} // namespace detail
// clang-format on

// Reference counting and QueryInterface for a class with the given interfaces. Objects start with one
// reference, which the creator owns.
template <class First, class... Rest>
class Counted : public First, public Rest... {
public:
    HRESULT QueryInterface(const Guid &iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IUnknown::IID || iid == First::IID)
            *out = static_cast<First *>(this);
        else
            (void)((iid == Rest::IID && (*out = static_cast<Rest *>(this), true)) || ...);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    Counted() = default;
    ~Counted() override = default;
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;

private:
    std::atomic<std::uint32_t> refs_{1};
};

// A class of this library: counted among the library's live objects.
template <class Derived, class First, class... Rest>
class Object : public Counted<First, Rest...> {
public:
    IUnknown *Identity() { return static_cast<First *>(this); }

protected:
    Object() { ++detail::ThisModule().objects; }
    ~Object() override { --detail::ThisModule().objects; }
};

} // namespace zv::com

#define ZV_COM_CONCAT2(a, b) a##b
#define ZV_COM_CONCAT(a, b) ZV_COM_CONCAT2(a, b)

// Declares a creatable class of this library: its class id and programmatic id ("" for none).
#define ZV_COM_CLASS(Class, clsid, progId)                                                                             \
    static const ::zv::com::detail::ClassRegistrar ZV_COM_CONCAT(zvComClass_, Class){::zv::com::ClassEntry{            \
        (clsid), (progId), #Class, []() -> ::zv::com::IUnknown * { return (new Class)->Identity(); }}};

// The four entry points of this library; once per library.
#define ZV_COM_SERVER()                                                                                                \
    extern "C" __attribute__((visibility("default"))) ::zv::com::HRESULT DllRegisterServer()                           \
    {                                                                                                                  \
        return ::zv::com::server::RegisterServer(::zv::com::detail::ThisModule());                                     \
    }                                                                                                                  \
    extern "C" __attribute__((visibility("default"))) ::zv::com::HRESULT DllUnregisterServer()                         \
    {                                                                                                                  \
        return ::zv::com::server::UnregisterServer(::zv::com::detail::ThisModule());                                   \
    }                                                                                                                  \
    extern "C" __attribute__((visibility("default"))) ::zv::com::HRESULT DllGetClassObject(                            \
        const ::zv::com::Guid *clsid, const ::zv::com::Guid *iid, void **out)                                          \
    {                                                                                                                  \
        return ::zv::com::server::GetClassObject(::zv::com::detail::ThisModule(), clsid, iid, out);                    \
    }                                                                                                                  \
    extern "C" __attribute__((visibility("default"))) ::zv::com::HRESULT DllCanUnloadNow()                             \
    {                                                                                                                  \
        return ::zv::com::server::CanUnloadNow(::zv::com::detail::ThisModule());                                       \
    }
