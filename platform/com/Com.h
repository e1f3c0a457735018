#pragma once
// Components: reference-counted interfaces, creation of a library's class by class id or programmatic id,
// and the registration of a component file.
//
// A class is registered under HKEY_CLASSES_ROOT\CLSID\{id} with its library's path in InprocServer32 (and
// its programmatic id under HKEY_CLASSES_ROOT\<progid>\CLSID). CreateObject loads that library and asks its
// class factory; every way that can fail is error 429. Libraries declare their classes with Server.h.
#include "com/Guid.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <utility>

namespace zv::com {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
constexpr bool Succeeded(HRESULT hr)
{
    return hr >= 0;
}

// The base of every interface. An object lives while it holds references; the last Release frees it.
// Each interface names its id as `static constexpr Guid IID`.
class IUnknown {
public:
    static constexpr Guid IID{"{00000000-0000-0000-C000-000000000046}"};
    virtual HRESULT QueryInterface(const Guid &iid, void **out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    static constexpr Guid IID{"{00000001-0000-0000-C000-000000000046}"};
    virtual HRESULT CreateInstance(IUnknown *outer, const Guid &iid, void **out) = 0;
    // Keeps the library loaded while locked, with or without objects.
    virtual HRESULT LockServer(bool lock) = 0;
};

// Owns one reference.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already holds.
    static ComPtr Attach(T *p)
    {
        ComPtr c;
        c.p_ = p;
        return c;
    }
    ComPtr(const ComPtr &o) : p_(o.p_)
    {
        if (p_)
            p_->AddRef();
    }
    ComPtr(ComPtr &&o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr &operator=(ComPtr o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    void Reset()
    {
        if (T *p = std::exchange(p_, nullptr))
            p->Release();
    }
    T *Get() const { return p_; }
    T *Detach() { return std::exchange(p_, nullptr); }
    T *operator->() const { return p_; }
    T &operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Another interface of the same object, or empty.
    template <class I>
    ComPtr<I> As() const
    {
        void *out = nullptr;
        if (!p_ || !Succeeded(p_->QueryInterface(I::IID, &out)) || !out)
            return {};
        return ComPtr<I>::Attach(static_cast<I *>(out));
    }

private:
    T *p_ = nullptr;
};

// Creates the class registered under `clsid`. Raises 429 when the class is not registered, its library
// is gone or cannot be loaded, or its factory refuses.
ComPtr<IUnknown> CreateObject(const Guid &clsid);
// The same for a programmatic id ("ZorvaneAddon.clsReg") or a class id in text form.
ComPtr<IUnknown> CreateObject(const QString &progIdOrClassId);

// Error 429 naming the class or programmatic id.
[[noreturn]] void RaiseCannotCreate(const QString &what);

// The object's interface I; 429 when the class cannot be created or does not have I.
template <class I>
ComPtr<I> CreateObject(const Guid &clsid)
{
    ComPtr<I> p = CreateObject(clsid).template As<I>();
    if (!p) [[unlikely]]
        RaiseCannotCreate(clsid.ToString());
    return p;
}
template <class I>
ComPtr<I> CreateObject(const QString &progIdOrClassId)
{
    ComPtr<I> p = CreateObject(progIdOrClassId).template As<I>();
    if (!p) [[unlikely]]
        RaiseCannotCreate(progIdOrClassId);
    return p;
}
// The library path registered for a class; empty when the class is not registered.
QString RegisteredLibrary(const Guid &clsid);

// Asks every library loaded by CreateObject whether it can be unloaded and unloads those that can.
// Returns how many were unloaded.
int FreeUnusedLibraries();

// How long RegisterComponent waits for a library's registration entry.
constexpr std::chrono::milliseconds RegistrationWait{20000};

// Registers (or unregisters) one component file: loads it, runs its DllRegisterServer (DllUnregisterServer)
// on a worker thread and waits at most `limit`. True when the entry ran to its end in time, whatever it
// returned; false for an empty path, a missing or hidden file, a file that is no library or lacks the entry,
// and a time-out. A library whose entry timed out stays loaded for good, since the entry may still be
// running in it. Called inside a settings batch (reg::Batch), the entry's settings join that batch.
bool RegisterComponent(const QString &fileName, bool doRegister, std::chrono::milliseconds limit = RegistrationWait);

// Our component libraries, file names in the program folder, in the order they are registered.
const QStringList &ComponentFiles();
// The file of ours that a component file name stands for, whatever its ending ("ZVPriceDownloader.dll"
// gives "ZVPriceDownloader.so"); empty for a file that is not ours (an outside control, not present here).
QString ComponentFileFor(const QString &fileName);

} // namespace zv::com
