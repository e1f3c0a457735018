/*
 * Turns class ids and programmatic names into live objects by way of shared libraries recorded in
 * the settings store. The server half runs inside a component library: it writes or removes the
 * library's entries under the classes root and hands out factories that keep the library's object
 * count up while they live. The program half reads those entries back, opens the library, asks its
 * entry point for a factory and lets the factory make the object. Libraries opened this way stay
 * in a shared map until they report themselves idle and FreeUnusedLibraries closes them.
 * Registration from the program runs a library's own entry point on a worker thread under a time
 * limit.
 */
#include "com/Com.h"
#include "com/Server.h"
#include "registry/Registry.h"
#include "runtime/Beside.h"
#include "runtime/Error.h"

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zv::com {

using reg::Hive;

// ---------------------------------------------------------------------------------------------------------
// Guid

std::optional<Guid> Guid::FromString(const QString &text)
{
    QString t = text.trimmed();
    // Braces are dropped only as a pair; a lone one leaves 37 characters and fails the length test
    // below.
    if (t.startsWith(u'{') && t.endsWith(u'}'))
        t = t.mid(1, t.size() - 2);
    if (t.size() != 36 || t[8] != u'-' || t[13] != u'-' || t[18] != u'-' || t[23] != u'-')
        return std::nullopt;
    auto part = [&](int from, int count, bool &ok) { return t.mid(from, count).toULongLong(&ok, 16); };
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false, ok5 = false;
    // The conversions below would also accept a sign, blanks or a "0x" prefix, so other characters
    // are refused first. A hyphen in a wrong place passes here and is caught by the ok flags.
    for (QChar c : t)
        if (c != u'-' && !c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return std::nullopt;
    Guid g;
    g.data1 = static_cast<std::uint32_t>(part(0, 8, ok1));
    g.data2 = static_cast<std::uint16_t>(part(9, 4, ok2));
    g.data3 = static_cast<std::uint16_t>(part(14, 4, ok3));
    const std::uint64_t d4a = part(19, 4, ok4);
    const std::uint64_t d4b = part(24, 12, ok5);
    if (!(ok1 && ok2 && ok3 && ok4 && ok5))
        return std::nullopt;
    g.data4[0] = static_cast<std::uint8_t>(d4a >> 8);
    g.data4[1] = static_cast<std::uint8_t>(d4a);
    // The last twelve digits are stored highest byte first: for CE2358487B7B, i = 0 shifts by 40
    // and gives CE, and i = 5 shifts by 0 and gives 7B.
    for (int i = 0; i < 6; ++i)
        g.data4[2 + i] = static_cast<std::uint8_t>(d4b >> (8 * (5 - i)));
    return g;
}

// Gives the braced, upper-case form that the store's keys are built from, so registration and
// lookup must both go through it to meet at the same key.
QString Guid::ToString() const
{
    // Leading zeros have to be put back: 0x0F539111 prints as the seven digits F539111 and is
    // padded to 0F539111. Without them FromString would refuse the text.
    auto hex = [](std::uint64_t v, int digits) {
        return QString::number(v, 16).toUpper().rightJustified(digits, u'0');
    };
    QString s = u'{' + hex(data1, 8) + u'-' + hex(data2, 4) + u'-' + hex(data3, 4) + u'-' + hex(data4[0], 2) +
                hex(data4[1], 2) + u'-';
    for (int i = 2; i < 8; ++i)
        s += hex(data4[i], 2);
    return s + u'}';
}

// ---------------------------------------------------------------------------------------------------------
// Library side

namespace {

QString classKey(const Guid &clsid)
{
    return QStringLiteral("CLSID\\") + clsid.ToString();
}

// Counted among the objects of the library whose class it makes, not of this one.
class ClassFactory final : public Counted<IClassFactory> {
public:
    // The factory itself counts as an object, so CanUnloadNow answers S_FALSE while a caller still
    // holds one.
    ClassFactory(Module &module, const ClassEntry &entry) : module_(module), entry_(entry) { ++module_.objects; }

    HRESULT CreateInstance(IUnknown *outer, const Guid &iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // A class cannot be made as part of an outer object; only a null outer is accepted.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        IUnknown *object = nullptr;
        try {
            // Exceptions are stopped here because callers across the library boundary expect an
            // HRESULT.
            object = entry_.create();
        } catch (...) {
            return E_FAIL; // a constructor that throws is a class that cannot be created
        }
        if (!object)
            return E_OUTOFMEMORY;
        // On success the caller holds the reference QueryInterface added and Release gives up the
        // creating one. On an unsupported interface the same Release disposes of the object.
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT LockServer(bool lock) override
    {
        // Locks must be paired: CanUnloadNow wants the count at exactly zero.
        if (lock)
            ++module_.locks;
        else
            --module_.locks;
        return S_OK;
    }

private:
    // Private, so a factory ends through its reference count and cannot be deleted directly or
    // placed on the stack.
    ~ClassFactory() override { --module_.objects; }
    Module &module_;
    ClassEntry entry_;
};

} // namespace

namespace server {

QString LibraryPath(const void *address)
{
    return zv::FileOfCode(address);
}

// Writes two linked sets of entries: the class id leads to the library path, and the programmatic
// name leads to the class id. A class without a programmatic name gets the first set only and can
// be created by id alone.
HRESULT RegisterServer(Module &module)
{
    try {
        // The address of the library's own module tells which file to record, so the path follows
        // the library to wherever it was loaded from.
        const QString path = LibraryPath(&module);
        if (path.isEmpty())
            return SELFREG_E_CLASS;
        // Every class of the library in one write of the store.
        reg::Batch batch;
        bool ok = true;
        for (const ClassEntry &c : module.classes) {
            const QString key = classKey(c.clsid);
            const QString progId = QString::fromUtf8(c.progId ? c.progId : "");
            const QString name = QString::fromUtf8(c.name);
            ok &= reg::SetString(Hive::ClassesRoot, key, QString(), name);
            ok &= reg::SetString(Hive::ClassesRoot, key + QStringLiteral("\\InprocServer32"), QString(), path);
            ok &= reg::SetString(Hive::ClassesRoot, key + QStringLiteral("\\InprocServer32"),
                                 QStringLiteral("ThreadingModel"), QStringLiteral("Apartment"));
            if (!progId.isEmpty()) {
                ok &= reg::SetString(Hive::ClassesRoot, key + QStringLiteral("\\ProgID"), QString(), progId);
                ok &= reg::SetString(Hive::ClassesRoot, progId, QString(), name);
                ok &= reg::SetString(Hive::ClassesRoot, progId + QStringLiteral("\\CLSID"), QString(),
                                     c.clsid.ToString());
            }
        }
        // Commit stands first so that it runs even after a failed write; the entries that did
        // succeed are still submitted, and the result reports the failure.
        ok = batch.Commit() && ok;
        return ok ? S_OK : SELFREG_E_CLASS;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

HRESULT UnregisterServer(Module &module)
{
    try {
        reg::Batch batch;
        for (const ClassEntry &c : module.classes) {
            reg::DeleteKey(Hive::ClassesRoot, classKey(c.clsid), true);
            const QString progId = QString::fromUtf8(c.progId ? c.progId : "");
            if (progId.isEmpty())
                continue;
            // Only our own programmatic id: another class may have taken the name since.
            std::optional<QString> owner =
                reg::GetString(Hive::ClassesRoot, progId + QStringLiteral("\\CLSID"), QString());
            // Ids are compared as parsed values, so letter case and braces do not matter. A name
            // with no recorded owner is removed too; one whose owner text does not parse is left.
            std::optional<Guid> ownerId = owner ? Guid::FromString(*owner) : std::nullopt;
            if (!owner || (ownerId && *ownerId == c.clsid))
                reg::DeleteKey(Hive::ClassesRoot, progId, true);
        }
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

// Clears the caller's pointer before any other check, so a failure past that point never leaves a
// stale address in it.
HRESULT GetClassObject(Module &module, const Guid *clsid, const Guid *iid, void **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!clsid || !iid)
        return E_POINTER;
    for (const ClassEntry &c : module.classes) {
        if (c.clsid != *clsid)
            continue;
        ClassFactory *f = new (std::nothrow) ClassFactory(module, c);
        if (!f)
            return E_OUTOFMEMORY;
        const HRESULT hr = f->QueryInterface(*iid, out);
        f->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow(Module &module)
{
    return module.objects == 0 && module.locks == 0 ? S_OK : S_FALSE;
}

} // namespace server

// ---------------------------------------------------------------------------------------------------------
// Program side

namespace {

using GetClassObjectFn = HRESULT (*)(const Guid *, const Guid *, void **);
using CanUnloadNowFn = HRESULT (*)();
using EntryFn = HRESULT (*)();

// One opened library. The function pointers are valid only while the handle is open, so an entry
// leaves the map together with its dlclose.
struct Loaded {
    void *handle = nullptr;
    GetClassObjectFn getClassObject = nullptr;
    // May be null when the library does not export it; such a library is never closed by
    // FreeUnusedLibraries.
    CanUnloadNowFn canUnloadNow = nullptr;
};

// Guards g_loaded, both for lookup with insertion and for the sweep that erases entries.
std::mutex g_loadMutex;
std::map<QString, Loaded> g_loaded; // by absolute path

} // namespace

// Never returns, and callers rely on that: they use the checked value right after the call without
// a return of their own.
void RaiseCannotCreate(const QString &what)
{
    throw Error(err::CannotCreate, QString(), what);
}

// Empty when the class is not registered, which CreateObject treats as a failure.
QString RegisteredLibrary(const Guid &clsid)
{
    return reg::GetString(Hive::ClassesRoot, classKey(clsid) + QStringLiteral("\\InprocServer32"), QString())
        .value_or(QString());
}

// Returns the object as IUnknown; the caller queries it for the interface it needs. Each failure
// along the way raises the same error number with the class id as its text.
ComPtr<IUnknown> CreateObject(const Guid &clsid)
{
    const QString id = clsid.ToString();
    const QString library = RegisteredLibrary(clsid);
    if (library.isEmpty())
        RaiseCannotCreate(id);
    const QFileInfo file(library);
    if (!file.isFile())
        RaiseCannotCreate(id);
    const QString path = file.absoluteFilePath();

    GetClassObjectFn getClassObject = nullptr;
    {
        std::lock_guard guard(g_loadMutex);
        auto it = g_loaded.find(path);
        if (it == g_loaded.end()) {
            Loaded l;
            // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. RTLD_LOCAL
            // keeps the libraries' identically named entry points from being bound to one another.
            l.handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!l.handle)
                RaiseCannotCreate(id);
            l.getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(l.handle, "DllGetClassObject"));
            l.canUnloadNow = reinterpret_cast<CanUnloadNowFn>(dlsym(l.handle, "DllCanUnloadNow"));
            if (!l.getClassObject) {
                dlclose(l.handle);
                RaiseCannotCreate(id);
            }
            it = g_loaded.emplace(path, l).first;
        }
        getClassObject = it->second.getClassObject;
    }

    void *f = nullptr;
    if (!Succeeded(getClassObject(&clsid, &IClassFactory::IID, &f)) || !f)
        RaiseCannotCreate(id);
    // Attach takes over the reference the entry point already added, so the factory is released on
    // every way out, including the raise below.
    ComPtr<IClassFactory> factory = ComPtr<IClassFactory>::Attach(static_cast<IClassFactory *>(f));
    void *object = nullptr;
    if (!Succeeded(factory->CreateInstance(nullptr, IUnknown::IID, &object)) || !object)
        RaiseCannotCreate(id);
    return ComPtr<IUnknown>::Attach(static_cast<IUnknown *>(object));
}

// Accepts a class id or a programmatic name. "ZVdbFunctions.clsUpdate" is not 36 characters long,
// so it is no id; its CLSID subkey is read and that text is parsed instead.
ComPtr<IUnknown> CreateObject(const QString &progIdOrClassId)
{
    std::optional<Guid> clsid = Guid::FromString(progIdOrClassId);
    if (!clsid && !progIdOrClassId.trimmed().isEmpty()) {
        std::optional<QString> text =
            reg::GetString(Hive::ClassesRoot, progIdOrClassId.trimmed() + QStringLiteral("\\CLSID"), QString());
        if (text)
            clsid = Guid::FromString(*text);
    }
    if (!clsid)
        RaiseCannotCreate(progIdOrClassId);
    return CreateObject(*clsid);
}

int FreeUnusedLibraries()
{
    std::lock_guard guard(g_loadMutex);
    int freed = 0;
    for (auto it = g_loaded.begin(); it != g_loaded.end();) {
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
            dlclose(it->second.handle);
            // erase gives the next entry, so the loop must not advance the iterator itself in this
            // branch.
            it = g_loaded.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    return freed;
}

// True means the entry point ended within the limit, by returning or by throwing; its HRESULT is
// not passed on. A missing or hidden file, or one without the entry point, gives false.
bool RegisterComponent(const QString &fileName, bool doRegister, std::chrono::milliseconds limit)
{
    if (fileName.isEmpty())
        return false;
    const QFileInfo file(fileName);
    if (!file.isFile() || file.isHidden())
        return false;
    // This handle is separate from g_loaded. The loader counts openings, so closing it does not
    // unmap a library that CreateObject holds open.
    void *handle = dlopen(QFile::encodeName(file.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    auto entry = reinterpret_cast<EntryFn>(dlsym(handle, doRegister ? "DllRegisterServer" : "DllUnregisterServer"));
    if (!entry) {
        dlclose(handle);
        return false;
    }

    // Shared with the worker, which may outlive this call.
    struct Done {
        std::mutex m;
        std::condition_variable cv;
        bool finished = false;
    };
    auto done = std::make_shared<Done>();
    // A caller that groups its settings changes gets the library's entries in its group.
    const bool batched = reg::Batch::IsOpen();
    try {
        std::thread([done, entry, batched] {
            try {
                // Declared inside the try block so that the worker has left the caller's group
                // before it signals that it is finished.
                std::optional<reg::Batch> join;
                if (batched)
                    join.emplace(reg::Batch::Join::TheWaitingThreads);
                entry();
            } catch (...) {
            }
            std::lock_guard lock(done->m);
            done->finished = true;
            done->cv.notify_all();
        }).detach();
    } catch (...) {
        dlclose(handle);
        return false;
    }
    std::unique_lock lock(done->m);
    // The predicate covers a worker that finished before the wait began as well as spurious
    // wake-ups.
    if (!done->cv.wait_for(lock, limit, [&] { return done->finished; }))
        return false; // the handle stays open: the entry may still be running in the library
    lock.unlock();
    dlclose(handle);
    return true;
}

const QStringList &ComponentFiles()
{
    static const QStringList files{QStringLiteral("ZVdbFunctions.so"), QStringLiteral("ZorvaneAddon.so"),
                                   QStringLiteral("ZVPriceDownloader.so")};
    return files;
}

// Matches by name without folder, last extension or letter case: "zvdbfunctions.dll" gives
// "ZVdbFunctions.so". An unknown name gives an empty string.
QString ComponentFileFor(const QString &fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    for (const QString &f : ComponentFiles())
        if (!base.isEmpty() && QFileInfo(f).completeBaseName().compare(base, Qt::CaseInsensitive) == 0)
            return f;
    return QString();
}

} // namespace zv::com
