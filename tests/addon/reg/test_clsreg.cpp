/*
 * Checks the settings calls of the object by writing through it and reading the store directly, or
 * the other way round, so that the key path and the stored form are tested as well as the round
 * trip. A setting lies under Software, then the company, the application name and the section, in
 * the current user's hive unless another root is given. SetUp therefore has to set both names
 * before a test saves or reads anything.
 */
#include "RegFixture.h"

#include "runtime/Error.h"

using zv::reg::Hive;
using zv::reg::Value;

namespace {

// Built from the company and application name given in SetUp plus the section "Settings"; it must
// change together with them.
const QString kSettings = QStringLiteral("Software\\Zorvane Software\\Zorvane\\Settings");

class ClsRegTest : public RegFixture {
protected:
    void SetUp() override
    {
        // The base creates the object, so it has to run before the names can be set.
        RegFixture::SetUp();
        reg->SetCompany("Zorvane Software");
        reg->SetAppName("Zorvane");
    }
};

TEST_F(ClsRegTest, IsCreatableByProgrammaticIdToo)
{
    // The new object shows the default application name although SetUp gave reg another one, so
    // the names belong to each object and are not shared.
    auto other = zv::com::CreateObject<_clsReg>(QString(zv::com::PROGID_clsReg));
    EXPECT_EQ(other->Company(), "Zorvane Software");
    EXPECT_EQ(other->AppName(), "Zorvane Software Add On Functions");
}

TEST_F(ClsRegTest, NamesAreTrimmedAndEmptyRestoresTheDefault)
{
    struct Case {
        const char *written;
        const char *company;
        const char *appName;
    };
    // Trimming comes before the test for empty, so three spaces restore the default just as an
    // empty text does. Spaces inside a name stay, as in "My App".
    for (const Case &c :
         {Case{"  Acme  ", "Acme", "Acme"}, Case{"", "Zorvane Software", "Zorvane Software Add On Functions"},
          Case{"   ", "Zorvane Software", "Zorvane Software Add On Functions"}, Case{" My App ", "My App", "My App"}}) {
        reg->SetCompany(c.written);
        reg->SetAppName(c.written);
        EXPECT_EQ(reg->Company(), c.company) << c.written;
        EXPECT_EQ(reg->AppName(), c.appName) << c.written;
    }
}

TEST_F(ClsRegTest, SettingsRoundTripUnderTheApplicationKey)
{
    EXPECT_TRUE(reg->SaveSetting("Settings", "WorkingPath", "/home/ann/My Documents"));
    EXPECT_EQ(zv::reg::GetString(Hive::CurrentUser, kSettings, "WorkingPath"), "/home/ann/My Documents");
    EXPECT_EQ(reg->GetSetting("Settings", "WorkingPath", "x"), "/home/ann/My Documents");
    // One section and one value whatever the case, as the program relies on ("settings" / "Settings").
    EXPECT_TRUE(reg->SaveSetting("settings", "workingpath", "/b"));
    EXPECT_EQ(reg->GetSetting("SETTINGS", "WORKINGPATH"), "/b");
    // The section keeps the spelling it was first written with, and no second key appears for
    // "settings".
    EXPECT_EQ(zv::reg::SubKeys(Hive::CurrentUser, "Software\\Zorvane Software\\Zorvane"), QStringList{"Settings"});
    // A backslash in the section's name makes nested keys, here frmTrade below Window Startup.
    EXPECT_TRUE(reg->SaveSetting("Window Startup\\frmTrade", "Top", "120"));
    EXPECT_EQ(reg->GetSetting("Window Startup\\frmTrade", "Top"), "120");
    // With an empty section the value goes straight into the application's own key.
    EXPECT_TRUE(reg->SaveSetting("", "AtTheTop", "1"));
    EXPECT_EQ(zv::reg::GetString(Hive::CurrentUser, "Software\\Zorvane Software\\Zorvane", "AtTheTop"), "1");
}

TEST_F(ClsRegTest, EmptyTextMissingAndZeroLengthValuesDiffer)
{
    ASSERT_TRUE(reg->SaveSetting("Settings", "DefaultPortfolio", ""));
    // An empty text is stored as its terminating zero, one byte long. That byte sets it apart from
    // a value with no bytes, which reads as missing and gives the default.
    EXPECT_EQ(zv::reg::GetValue(Hive::CurrentUser, kSettings, "DefaultPortfolio")->bytes(), QByteArray(1, '\0'));
    // Written to the store directly, because SaveSetting with an empty text would store the
    // one-byte form.
    ASSERT_TRUE(zv::reg::SetValue(Hive::CurrentUser, kSettings, "ZeroBytes", Value::Raw(zv::reg::Type::String, {})));
    struct Case {
        const char *section;
        const char *key;
        QString expected;
    };
    for (const Case &c : {Case{"Settings", "DefaultPortfolio", ""}, Case{"Settings", "ZeroBytes", "dflt"},
                          Case{"Settings", "Missing", "dflt"}, Case{"NoSuchSection", "DefaultPortfolio", "dflt"}}) {
        const QString got = reg->GetSetting(c.section, c.key, "dflt");
        EXPECT_EQ(got, c.expected) << c.section << "/" << c.key;
        // The expected texts are all non-null, so even the empty result must be an empty string
        // and not a null one.
        EXPECT_FALSE(got.isNull() && !c.expected.isNull());
    }
    EXPECT_EQ(reg->GetSetting("Settings", "Missing"), ""); // the default's default
}

TEST_F(ClsRegTest, AStarNamesTheSectionsDefaultValue)
{
    ASSERT_TRUE(reg->SaveSetting("Settings", "*", "unnamed"));
    EXPECT_EQ(zv::reg::GetString(Hive::CurrentUser, kSettings, ""), "unnamed");
    EXPECT_EQ(reg->GetSetting("Settings", "*"), "unnamed");
    // The star removes just the unnamed value; an empty name in its place would ask for the whole
    // section to be deleted.
    EXPECT_TRUE(reg->DeleteSetting("Settings", "*"));
    EXPECT_EQ(reg->GetSetting("Settings", "*", "gone"), "gone");
}

TEST_F(ClsRegTest, GetSettingReadsAnyTypeAsText)
{
    ASSERT_TRUE(zv::reg::SetValue(Hive::CurrentUser, kSettings, "Count", Value::DWord(0x00434241))); // "ABC\0"
    // The number is stored lowest byte first, as 41 42 43 00, and the text ends at the zero.
    EXPECT_EQ(reg->GetSetting("Settings", "Count"), "ABC");
}

TEST_F(ClsRegTest, GetAllSettingsGivesStringRowsInWriteOrder)
{
    // Written out of numeric order, so that the rows can be seen to follow the writing and not a
    // sort by name.
    for (const char *n : {"3", "1", "2"})
        ASSERT_TRUE(reg->SaveSetting("MRUFiles", n, QString("/p/") + n));
    ASSERT_TRUE(
        zv::reg::SetValue(Hive::CurrentUser, "Software\\Zorvane Software\\Zorvane\\MRUFiles", "N", Value::DWord(5)));
    // Writing a value again changes its text but not its place: "1" stays the second row.
    ASSERT_TRUE(reg->SaveSetting("MRUFiles", "1", "/p/again"));

    SettingsArray all = reg->GetAllSettings("MRUFiles");
    ASSERT_FALSE(all.IsEmpty());
    // Bounds are the highest indexes, so 2 means three rows; N is left out because it is a number.
    // In the second dimension 0 is the name and 1 the text.
    EXPECT_EQ(all.UBound(1), 2);
    EXPECT_EQ(all.UBound(2), 1);
    EXPECT_EQ(all(0, 0), "3");
    EXPECT_EQ(all(0, 1), "/p/3");
    EXPECT_EQ(all(1, 0), "1");
    EXPECT_EQ(all(1, 1), "/p/again");
    EXPECT_EQ(all(2, 0), "2");
    EXPECT_THROW(all(3, 0), zv::Error);

    // Neither a number nor an expandable string counts as a string row, so this section gives the
    // same Empty result as a missing one. Asking an Empty result for its bounds throws, so callers
    // must test IsEmpty first.
    const QString only = QStringLiteral("Software\\Zorvane Software\\Zorvane\\Numbers");
    ASSERT_TRUE(zv::reg::SetValue(Hive::CurrentUser, only, "A", Value::DWord(1)));
    ASSERT_TRUE(zv::reg::SetValue(Hive::CurrentUser, only, "B", Value::ExpandString("$HOME")));
    EXPECT_TRUE(reg->GetAllSettings("Numbers").IsEmpty());
    EXPECT_TRUE(reg->GetAllSettings("NoSuchSection").IsEmpty());
    EXPECT_THROW(reg->GetAllSettings("NoSuchSection").UBound(1), zv::Error);
}

TEST_F(ClsRegTest, DeleteSettingRemovesValuesAndWholeSections)
{
    ASSERT_TRUE(reg->SaveSetting("Layout", "frmTrade", "1"));
    ASSERT_TRUE(reg->SaveSetting("Layout", "frmMenu", "1"));
    EXPECT_TRUE(reg->DeleteSetting("Layout", "FRMTRADE"));
    // The value is already gone, and deleting something that is not there gives false, not an
    // error.
    EXPECT_FALSE(reg->DeleteSetting("Layout", "frmTrade"));
    EXPECT_FALSE(reg->DeleteSetting("NoSuchSection", "frmTrade"));
    // An empty value name deletes the section under the current user whatever root is given.
    EXPECT_TRUE(reg->DeleteSetting("layout", "", HKEY_LOCAL_MACHINE));
    // The section still held frmMenu, so remaining values do not prevent its deletion, while
    // subkeys do, as the last part shows.
    EXPECT_TRUE(reg->GetAllSettings("Layout").IsEmpty());
    EXPECT_FALSE(zv::reg::KeyExists(Hive::CurrentUser, "Software\\Zorvane Software\\Zorvane\\Layout"));
    // A section with subkeys stays.
    ASSERT_TRUE(reg->SaveSetting("Window Startup\\frmTrade", "Top", "1"));
    EXPECT_FALSE(reg->DeleteSetting("Window Startup"));
    EXPECT_EQ(reg->GetSetting("Window Startup\\frmTrade", "Top"), "1");
}

TEST_F(ClsRegTest, TheRootKeyChoosesTheHive)
{
    ASSERT_TRUE(reg->SaveSetting("Settings", "Where", "machine", HKEY_LOCAL_MACHINE));
    EXPECT_EQ(zv::reg::GetString(Hive::LocalMachine, kSettings, "Where"), "machine");
    // Without a root the call reads the current user's hive and does not fall back to the
    // machine's.
    EXPECT_EQ(reg->GetSetting("Settings", "Where", "none"), "none");
    EXPECT_EQ(reg->GetSetting("Settings", "Where", "none", HKEY_LOCAL_MACHINE), "machine");
    EXPECT_EQ(reg->GetAllSettings("Settings", HKEY_LOCAL_MACHINE).UBound(1), 0);
    EXPECT_TRUE(reg->DeleteSetting("Settings", "Where", HKEY_LOCAL_MACHINE));
    // Zero is none of the known roots. Saving then gives false and reading gives the default, with
    // no exception from either.
    const HKeys unknown = static_cast<HKeys>(0);
    EXPECT_FALSE(reg->SaveSetting("Settings", "Where", "x", unknown));
    EXPECT_EQ(reg->GetSetting("Settings", "Where", "none", unknown), "none");
}

TEST_F(ClsRegTest, AStoreThatCannotBeWrittenGivesFalse)
{
    ASSERT_TRUE(reg->SaveSetting("Settings", "A", "1"));
    // A plain file now stands where a folder would be needed, so nothing can be created below it,
    // even by a user whom file permissions would not stop.
    QFile blocker(store.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    zv::reg::SetRoot(store.file("blocker/sub"));
    EXPECT_FALSE(reg->SaveSetting("Settings", "A", "2"));
    // The "1" saved before the root moved is not returned, so the object keeps no copy of values
    // it wrote.
    EXPECT_EQ(reg->GetSetting("Settings", "A", "dflt"), "dflt");
}

} // namespace
