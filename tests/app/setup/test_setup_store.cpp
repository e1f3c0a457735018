/*
 * Checks the setup screens' storage helpers: parsing a decimals setting, the table of price-feed
 * presets, the list of outdated layout files and their deletion, and the web page address built
 * from a stored host. The plain tests call pure functions, while the fixture tests need
 * WorkingPath and PortfolioFolderName to point into a temporary folder, because the layout paths
 * are built from those two globals. The order of the outdated files is part of what is checked,
 * since the failure test relies on which file is tried first.
 */
#include "AppEnvironment.h"
#include "TempDir.h"
#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "runtime/Error.h"
#include "setup/SetupStore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class SetupStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both globals keep their trailing slash because file names are appended to them directly.
        WorkingPath = env.file(QStringLiteral("work")) + QStringLiteral("/");
        PortfolioFolderName = QStringLiteral("Zvdata/");
        QDir().mkpath(WorkingPath + QStringLiteral("Layouts"));
        QDir().mkpath(WorkingPath + QStringLiteral("Zvdata/Layouts"));
    }
    void TearDown() override
    {
        // The globals outlive the fixture, so they are put back for the tests that follow.
        WorkingPath.clear();
        PortfolioFolderName = QStringLiteral("Zvdata/");
    }
    static void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    zvtest::AppEnvironment env;
};

} // namespace

TEST(SetupDecimals, OnlyAWholeNumberFromZeroToEightIsRead)
{
    const struct {
        const char *text;
        bool accepted;
        int places;
    } cases[] = {{"0", true, 0},    {"2", true, 2},   {" 8 ", true, 8}, {"9", false, 0},   {"-1", false, 0},
                 {"2.5", false, 0}, {"2a", false, 0}, {"", false, 0},   {"abc", false, 0}, {"10", false, 0}};
    for (const auto &c : cases) {
        // Starts outside the accepted range, so an accepted "0" passes only if the function really
        // wrote 0.
        int places = -7;
        EXPECT_EQ(setup::ReadDecimals(QString::fromLatin1(c.text), places), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(places, c.places) << c.text;
        }
    }
}

TEST(SetupPresets, ListAndFieldNamesOfEachProgram)
{
    EXPECT_EQ(setup::DdePresetEntries(), QStringList({"Select one...", "Bourse Data", "Phoenix AI", "Pulse",
                                                      "Infotec MarketMap", "Desktop IRESS", "Think or Swim"}));
    // The preset table has no "Select one..." row, so index 4 here is entry 5 of the list above,
    // Desktop IRESS.
    const auto &iress = setup::DdePresets()[4];
    EXPECT_STREQ(iress.questionName, "IRESS");
    EXPECT_STREQ(iress.itemStock, "[code]_ASX.[topic]");
    EXPECT_STREQ(iress.divide, "100");
    const std::array<const char *, 8> fields = {"L", "O", "H", "Lw", "vo", "bP", "aP", "PC"};
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_STREQ(iress.fields[i], fields[i]);
    EXPECT_STREQ(setup::DdePresets()[0].divide, "1000");
    EXPECT_STREQ(setup::DdePresets()[1].fields[7], "PREVIOUSCLOSE");
}

TEST_F(SetupStoreTest, StaleLayoutsGoAndEveryOtherLayoutStays)
{
    const QString shared = WorkingPath + QStringLiteral("Layouts/");
    const QString own = WorkingPath + QStringLiteral("Zvdata/Layouts/");
    const QStringList stale = {shared + "Trade.zsf",     shared + "Income.zsf",  shared + "Reconcile.zsf",
                               shared + "Banking.zsf",   own + "Sharesgrid.zsf", own + "Optionsgrid.zsf",
                               own + "Strategygrid.zsf", own + "Opengrid.zsf",   own + "Reconcilegrid.zsf",
                               own + "Banking.zsf"};
    // List comparison is by position, so this pins the order too, shared folder first.
    EXPECT_EQ(setup::StaleLayoutFiles(), stale);
    const QStringList kept = {shared + "DDESettings.zsf", shared + "Watch.zsf", shared + "Other.zsf",
                              own + "DDESettings.zsf"};
    for (const QString &f : stale + kept)
        touch(f);
    QFile::remove(stale[2]); // a missing one is passed over
    setup::DeleteStaleLayoutFiles();
    for (const QString &f : stale)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    for (const QString &f : kept)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    // With all of them gone already, a second run must do nothing quietly.
    EXPECT_NO_THROW(setup::DeleteStaleLayoutFiles());
}

TEST_F(SetupStoreTest, AFolderInPlaceOfALayoutStopsTheDeleteWithAnError)
{
    const QString shared = WorkingPath + QStringLiteral("Layouts/");
    // The inner folder makes Trade.zsf a directory that is not empty, so it cannot be removed as a
    // file.
    QDir().mkpath(shared + "Trade.zsf/inner");
    touch(shared + "Income.zsf");
    try {
        setup::DeleteStaleLayoutFiles();
        FAIL() << "no error";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), 75);
    }
    EXPECT_TRUE(QFile::exists(shared + "Income.zsf")); // the later files are not tried
}

TEST_F(SetupStoreTest, BourseDataPageIsHttpsOnTheConfiguredHost)
{
    EXPECT_EQ(setup::BourseDataPage(), "https://www.boursedata.com.au/bourse_data_charting_software.asp");
    // No slash, one slash, and two slashes with outer spaces must all give the same address, with
    // exactly one slash before the page name.
    for (const char *host : {"https://example.test", "https://example.test/", " https://example.test// "}) {
        Settings().SaveSetting("Config", "BourseDataURL", QString::fromLatin1(host));
        EXPECT_EQ(setup::BourseDataPage(), "https://example.test/bourse_data_charting_software.asp") << host;
    }
    EXPECT_EQ(setup::DdeGridFile(), WorkingPath + "Layouts/DDESettings.zsf");
}
