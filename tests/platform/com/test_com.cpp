/*
 * Tests how component classes are registered, found, created and unloaded, along with the parsing
 * of ids and the lookup of component file names. The registry tests share a fixture that points
 * the registry at a temporary folder, while libraries loaded by dlopen belong to the whole
 * process. A typical test registers a library, creates an object by class id or programmatic id,
 * and works through its interface pointer. Refused creation is checked as error 429, refused
 * registration as a false result.
 */
#include "Counter.h"
#include "ErrorOf.h"
#include "TempDir.h"
#include "com/ClassIds.h"
#include "com/Com.h"
#include "registry/Registry.h"
#include "runtime/Error.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <thread>

using namespace zv::com;
using zv::reg::Hive;

namespace {

const QString kCounter = QStringLiteral(ZV_COMTEST_COUNTER);
const QString kHang = QStringLiteral(ZV_COMTEST_HANG);
const QString kNoEntry = QStringLiteral(ZV_COMTEST_NOENTRY);

// RTLD_NOLOAD yields a handle only if the library is already in the process, so asking does not
// load it. A successful call still adds a reference, which dlclose gives back; otherwise the check
// itself would keep the library loaded.
bool isLoaded(const QString &path)
{
    void *h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

using zvtest::ErrorOf;

class ComTest : public ::testing::Test {
protected:
    void SetUp() override { zv::reg::SetRoot(dir.path()); }
    // Runs before dir is destroyed, so the registry does not keep pointing at a removed folder.
    void TearDown() override { zv::reg::SetRoot(QString()); }
    zvtest::TempDir dir;
};

TEST(Guid, ReadsAndWritesTheBracedForm)
{
    // Being constexpr, the lower-case text is parsed at compile time. It must equal the constant,
    // and ToString then gives upper case with braces.
    constexpr Guid g{"{b2b1e394-6f81-42ec-8c29-ce2358487b7b}"};
    EXPECT_EQ(g, CLSID_clsNewDB);
    EXPECT_EQ(CLSID_clsNewDB.ToString(), "{B2B1E394-6F81-42EC-8C29-CE2358487B7B}");
    struct Case {
        const char *text;
        bool ok;
    };
    // Braces, letter case and surrounding blanks do not matter. The refused texts have a last
    // group of 11 digits instead of 12, a plus where a hyphen belongs, a G that is no hex digit,
    // and a leading plus that a signed number parser might let through.
    for (const Case &c :
         {Case{"{B2B1E394-6F81-42EC-8C29-CE2358487B7B}", true}, Case{"b2b1e394-6f81-42ec-8c29-ce2358487b7b", true},
          Case{" {B2B1E394-6F81-42EC-8C29-CE2358487B7B} ", true}, Case{"{B2B1E394-6F81-42EC-8C29-CE2358487B7}", false},
          Case{"{B2B1E394+6F81-42EC-8C29-CE2358487B7B}", false}, Case{"{G2B1E394-6F81-42EC-8C29-CE2358487B7B}", false},
          Case{"{+2B1E394-6F81-42EC-8C29-CE2358487B7B}", false}, Case{"", false}}) {
        std::optional<Guid> parsed = Guid::FromString(c.text);
        EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(*parsed, CLSID_clsNewDB) << c.text;
        }
    }
}

TEST(ClassIds, AreAllDifferent)
{
    const Guid ids[] = {CLSID_clsNewDB,          IID_clsNewDB,         CLSID_clsUpdate,
                        IID_clsUpdate,           CLSID_clsReg,         IID_clsReg,
                        CLSID_clsHelp,           IID_clsHelp,          CLSID_cDIBSection,
                        IID_cDIBSection,         CLSID_clsToolTip,     IID_clsToolTip,
                        CLSID_clsWebPriceUpdate, IID_clsWebPriceUpdate};
    // Starting j at i + 1 compares each pair once and never an id with itself: 14 ids give 91
    // pairs.
    for (size_t i = 0; i < std::size(ids); ++i)
        for (size_t j = i + 1; j < std::size(ids); ++j)
            EXPECT_NE(ids[i], ids[j]) << i << " " << j;
}

TEST(ComponentFiles, NameTheBuiltLibraries)
{
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(ComponentFiles().isEmpty());
    for (const QString &f : ComponentFiles())
        EXPECT_TRUE(QFileInfo(QStringLiteral(ZV_BIN_DIR) + u'/' + f).isFile()) << f.toStdString();
}

TEST(ComponentFiles, StandForTheFileNamesOfTheOldPlatform)
{
    struct Case {
        const char *name;
        const char *file;
    };
    // Folders are dropped and case is ignored, and the result has the spelling of the built file.
    // A name that is already a built file maps to itself, and an unknown one gives an empty
    // string.
    for (const Case &c :
         {Case{"ZVPriceDownloader.dll", "ZVPriceDownloader.so"}, Case{"zvdbfunctions.DLL", "ZVdbFunctions.so"},
          Case{"C:/Program Files/Zorvane/ZorvaneAddon.dll", "ZorvaneAddon.so"},
          Case{"ZorvaneAddon.so", "ZorvaneAddon.so"}, Case{"keytextboxpro.ocx", ""}, Case{"SSubTmr6.dll", ""},
          Case{"", ""}})
        EXPECT_EQ(ComponentFileFor(c.name), c.file) << c.name;
}

TEST_F(ComTest, ARegisteredLibraryCreatesItsClassById)
{
    ASSERT_TRUE(RegisterComponent(kCounter, true));
    EXPECT_EQ(RegisteredLibrary(CLSID_Counter), QFileInfo(kCounter).absoluteFilePath());
    const QString key = "CLSID\\" + CLSID_Counter.ToString();
    EXPECT_EQ(zv::reg::GetString(Hive::ClassesRoot, key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(zv::reg::GetString(Hive::ClassesRoot, key + "\\ProgID", ""), PROGID_Counter);

    ComPtr<ICounter> c = CreateObject<ICounter>(CLSID_Counter);
    c->Add(2);
    c->Add(3);
    EXPECT_EQ(c->Total(), 5);
    ComPtr<INamed> named = c.As<INamed>();
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Name(), "Counter");
    // Asking for an interface the object lacks gives an empty pointer instead of raising an error.
    EXPECT_FALSE(c.As<INobody>());

    // The total is 0 although c still holds 5, because each call makes a new object.
    EXPECT_EQ(CreateObject<ICounter>(QString(PROGID_Counter))->Total(), 0);
    EXPECT_EQ(CreateObject<ICounter>(QString("zvcomtest.COUNTER"))->Total(), 0); // names ignore case
    EXPECT_TRUE(CreateObject(CLSID_Counter.ToString().toLower()));
}

TEST_F(ComTest, ALibraryCanUnloadOnlyWhenNoObjectIsAlive)
{
    ASSERT_TRUE(RegisterComponent(kCounter, true));
    ComPtr<ICounter> c = CreateObject<ICounter>(CLSID_Counter);
    // The object held by c keeps the library loaded, so RTLD_NOLOAD finds it. The handle adds a
    // reference of the test's own, which must be given back below.
    void *h = dlopen(QFile::encodeName(kCounter).constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(h);
    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(h, "DllCanUnloadNow"));
    ASSERT_TRUE(canUnload);
    EXPECT_EQ(canUnload(), S_FALSE);
    EXPECT_EQ(FreeUnusedLibraries(), 0);
    ComPtr<ICounter> second = c; // one object, two references
    // One of two references goes, so the object lives on and the answer stays S_FALSE. Only the
    // second Reset destroys it and turns the answer to S_OK.
    c.Reset();
    EXPECT_EQ(canUnload(), S_FALSE);
    second.Reset();
    EXPECT_EQ(canUnload(), S_OK);
    // Given back before the library is freed. canUnload points into that library and must not be
    // called after this.
    dlclose(h);
    EXPECT_EQ(FreeUnusedLibraries(), 1);
    EXPECT_EQ(CreateObject<ICounter>(CLSID_Counter)->Total(), 0); // loaded again
}

TEST_F(ComTest, ClassesThatCannotBeCreatedRaise429)
{
    ASSERT_TRUE(RegisterComponent(kCounter, true));
    // A copy that is registered, then removed.
    const QString gone = dir.file("gone.so");
    ASSERT_TRUE(QFile::copy(kCounter, gone));
    // Registering the copy writes the same class ids again, now with the path of the copy, so
    // removing the file leaves CLSID_Counter naming a missing library.
    ASSERT_TRUE(RegisterComponent(gone, true));
    ASSERT_TRUE(QFile::remove(gone));

    const Guid unknown{"{00000000-1111-2222-3333-444444444444}"};
    const Guid notALibrary{"{00000000-1111-2222-3333-555555555555}"};
    const QString text = dir.file("text.so");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("not a library");
    t.close();
    ASSERT_TRUE(
        zv::reg::SetString(Hive::ClassesRoot, "CLSID\\" + notALibrary.ToString() + "\\InprocServer32", "", text));

    struct Case {
        const char *what;
        std::function<void()> create;
    };
    // Each creation is wrapped in a lambda so that it runs inside ErrorOf and one failure does not
    // end the loop. The order matters: the last case registers the id that the first needs
    // unregistered.
    const Case cases[] = {
        {"unregistered id", [&] { CreateObject(unknown); }},
        {"library gone", [&] { CreateObject(CLSID_Counter); }},
        {"not a library", [&] { CreateObject(notALibrary); }},
        {"constructor refuses", [&] { CreateObject(CLSID_Refuses); }},
        {"interface missing", [&] { CreateObject<INobody>(QString(PROGID_Counter)); }},
        {"unknown programmatic id", [&] { CreateObject(QString("Nobody.Nothing")); }},
        {"empty name", [&] { CreateObject(QString()); }},
        {"library has no such class",
         [&] {
             // Points the id at a library that loads but does not define it, so the failure comes
             // from the class lookup and not from loading.
             zv::reg::SetString(Hive::ClassesRoot, "CLSID\\" + unknown.ToString() + "\\InprocServer32", "", kCounter);
             CreateObject(unknown);
         }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ErrorOf(c.create), 429) << c.what;
}

TEST_F(ComTest, UnregisteringRemovesTheClass)
{
    ASSERT_TRUE(RegisterComponent(kCounter, true));
    ASSERT_TRUE(RegisterComponent(kCounter, false));
    EXPECT_TRUE(RegisteredLibrary(CLSID_Counter).isEmpty());
    // The programmatic id has a key of its own outside CLSID, so it must be removed separately.
    EXPECT_FALSE(zv::reg::KeyExists(Hive::ClassesRoot, PROGID_Counter));
    EXPECT_EQ(ErrorOf([] { CreateObject(CLSID_Counter); }), 429);
    EXPECT_EQ(ErrorOf([] { CreateObject(QString(PROGID_Counter)); }), 429);
}

TEST_F(ComTest, RegisterComponentRefusesFilesItCannotRun)
{
    // A full copy of a working library, so only the leading dot in its name can be the reason for
    // refusal.
    const QString hidden = dir.file(".hidden.so");
    ASSERT_TRUE(QFile::copy(kCounter, hidden));
    const QString text = dir.file("plain.so");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("x");
    t.close();
    struct Case {
        const char *what;
        QString path;
    };
    for (const Case &c : {Case{"empty", ""}, Case{"missing", dir.file("missing.so")}, Case{"hidden", hidden},
                          Case{"folder", dir.path()}, Case{"not a library", text}, Case{"no entry point", kNoEntry}})
        EXPECT_FALSE(RegisterComponent(c.path, true)) << c.what;
    EXPECT_FALSE(isLoaded(kNoEntry)); // released again
    // Holds because the test starts with an empty registry root and none of the refused files
    // wrote a class.
    EXPECT_FALSE(zv::reg::KeyExists(Hive::ClassesRoot, "CLSID"));
}

TEST_F(ComTest, AnEntryThatFailsStillCountsAsRun)
{
    // The unregistration entry of this library returns E_FAIL, yet the result is true: it tells
    // that the entry ran, not that it succeeded.
    EXPECT_TRUE(RegisterComponent(kHang, false));
}

TEST_F(ComTest, AHangingEntryIsGivenUpAndItsLibraryStaysLoaded)
{
    // The entry loops until HangRelease is called, so the 200 ms limit must run out.
    EXPECT_FALSE(RegisterComponent(kHang, true, std::chrono::milliseconds(200)));
    void *h = dlopen(QFile::encodeName(kHang).constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(h);
    auto started = reinterpret_cast<bool (*)()>(dlsym(h, "HangStarted"));
    auto release = reinterpret_cast<void (*)()>(dlsym(h, "HangRelease"));
    ASSERT_TRUE(started && release);
    // Shows that the entry was really running when the call gave up, not that it failed to start.
    EXPECT_TRUE(started());
    release();
    // The entry looks at its flag every 5 ms, so 50 ms leaves it time to return.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Gives back only the test's own reference. Unmapping the library while the entry still ran in
    // it would crash the process.
    dlclose(h);
    EXPECT_TRUE(isLoaded(kHang)); // the timed-out call's reference is never given back
}

} // namespace
