/*
 * Drives modMain::ConnectDB against real portfolio files and checks what opening leaves behind:
 * the version gate and upgrade chain, the globals and panels filled from the portfolio, the
 * folders created, and the return to the previous portfolio when an open fails. The fixture starts
 * the program by hand up to a loaded main window. Upgrades go through the substitute class, whose
 * plan says which version each call stores and whose log shows the calls made. Dialog replies are
 * queued before the open and used up in the order the program asks.
 */
#include "ShellFixture.h"

#include "com/ClassIds.h"
#include "common/DirectRegistrySettings.h"
#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "db/Connection.h"
#include "registry/Registry.h"
#include "shell/mdiMain.h"
#include "shell/modMain.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

using zv::ui::Reply;
namespace result = zv::ui::result;

namespace {

// Messages are compared in full, so these texts must match the program's character for character,
// including the \r\n breaks.
const QString kUpgradeQuestion = QStringLiteral(
    "You are about to upgrade your portfolio to version 4. Once the upgrade is complete you will not be able to use a "
    "previous version of Zorvane.\r\n\r\nPlease note it is highly recommended that you complete a full backup before "
    "proceeding. If you do not have a current backup you must complete one before proceeding.\r\n\r\nDo you wish to "
    "continue with the upgrade?");
const QString kTooOld = QStringLiteral(
    "This portfolio needs to be upgraded to the current version 3 portfolio before updating to version 4.\r\n\r\n"
    "Please download and run the current version 3 Zorvane before upgrading to version 4.");
const QString kNotFound = QStringLiteral(
    "The file you are trying to open could not be found.\r\nThe file may have been moved form this location.");

} // namespace

class ConnectDBTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        modMain::RegisterComponentFiles();
        AppLog = std::make_unique<capplog>();
        // Lets the log's shutdown path end the program through modMain, where the exit recorder
        // notes it.
        capplog::SetShutdown([] { modMain::ShutDown(); });
        AppRegistry = std::make_unique<DirectRegistrySettings>();
        WorkingPath = Working();
        QDir().mkpath(WorkingPath);
        // The globals the main window may reach for are all in place before it is created and
        // loaded.
        PortfolioConnection = std::make_unique<zv::db::Connection>();
        main = new mdiMain();
        ASSERT_TRUE(main->MDIForm_Load());
        main->show();
    }

    bool Open(const QString &path)
    {
        // ConnectDB takes its path by reference and may change it, so it gets a copy; a test that
        // needs the changed path calls ConnectDB itself.
        QString p = path;
        return modMain::ConnectDB(p);
    }

    mdiMain *main = nullptr;
};

TEST_F(ConnectDBTest, VersionGate)
{
    // Each upgrade call asks for the stored version plus one. From 27 the first call is 28, the
    // plan stores 37, the next is 38, which stores 42, then 43 stores 47 and the chain ends. If
    // the plan has no entry for 38, the file stays at 37, no further call follows, and it opens as
    // it is.
    struct Case {
        const char *name;
        const char *version;
        QString plan;
        // One reply per message or file dialog. For version 25, OK closes the refusal, Cancel
        // dismisses the file dialog, OK closes the request to select, and the file reply picks the
        // other portfolio.
        QList<Reply> replies;
        QStringList calls; // "<iVersion>" of each upgrade call
        QStringList messages;
        bool opened;
        const char *stored;
        bool endsProgram;
    };
    // Made with the default owner and version 47, so it opens without an upgrade when the version
    // 25 case picks it.
    const QString other = MakePortfolio(File("other.zvd"));
    const Case cases[] = {
        {"current", "47", "", {}, {}, {}, true, "47", false},
        {"one behind", "46", "47=47", {}, {"47"}, {}, true, "47", false},
        {"chain repeated to current", "27", "28=37,38=42,43=47", {}, {"28", "38", "43"}, {}, true, "47", false},
        {"chain that stops", "27", "28=37", {}, {"28", "38"}, {}, true, "37", false},
        {"26 after Yes",
         "26",
         "27=37,38=42,43=47",
         {Reply::Button(result::Yes)},
         {"27", "38", "43"},
         {kUpgradeQuestion},
         true,
         "47",
         false},
        {"26 after No and Cancel",
         "26",
         "",
         {Reply::Button(result::No), Reply::Cancel()},
         {},
         {kUpgradeQuestion},
         false,
         "26",
         true},
        {"25 until a file is chosen",
         "25",
         "",
         {Reply::Button(result::OK), Reply::Cancel(), Reply::Button(result::OK), Reply::File(other)},
         {},
         {kTooOld, "Please select a portfolio to open."},
         true,
         "25",
         false},
        {"newer",
         "48",
         "",
         {Reply::Button(result::OK)},
         {},
         {"The portfolio you're using is designed for a newer version of the software (portfolio version 48). You will "
          "need to update your software to continue using this portfolio."},
         false,
         "48",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Global g;
        g.version = QString::fromLatin1(c.version);
        // A separate owner for each version shows whose settings ended up in Yourname.
        g.owner = "Owner " + QString::fromLatin1(c.version);
        // Versions 26 and 27 occur twice, so the number of expected calls is added to keep file
        // names apart, as in v27-3 and v27-2.
        const QString path = MakePortfolio(File(QString("v%1-%2.zvd").arg(c.version).arg(c.calls.size())), g);
        // Repeated for every case, because a restart clears the plan and registers the real
        // libraries again.
        RegisterFakeUpdate(c.plan);
        // The log is appended to, so calls of the previous case must go first.
        QFile::remove(File("update.log"));
        for (const Reply &r : c.replies)
            ui.Push(r);
        const bool opened = Open(path);
        EXPECT_EQ(opened, c.opened);
        QStringList versions;
        for (const QString &call : UpdateCalls()) {
            versions << call.section('|', 0, 0);
            EXPECT_EQ(call.section('|', 1), path);
        }
        EXPECT_EQ(versions, c.calls);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(StoredVersion(path), c.stored);
        // Counts this case alone, as each case that ends the program is followed by a SetUp with a
        // new recorder.
        EXPECT_EQ(exits->Codes().size(), c.endsProgram ? 1 : 0);
        if (QString(c.name) == "newer") {
            EXPECT_EQ(Yourname, "");
        } else if (c.opened && QString(c.version) != "25") {
            EXPECT_EQ(Yourname, g.owner);
        }
        if (QString(c.version) == "25") {
            EXPECT_EQ(PortfolioPath, other);
        }
        // A leftover reply would mean the program asked fewer questions than expected, and it
        // would answer the next case.
        EXPECT_EQ(ui.Pending(), 0);
        if (c.endsProgram) {
            // The program ended: start it again for the next case.
            TearDown();
            SetUp();
        }
        // The dialog backend is a plain member that a restart does not replace, so its recorded
        // requests are emptied here.
        ui.Clear();
    }
}

// A step that fails leaves the file stamped with the step before it; the chain is not started again.
TEST_F(ConnectDBTest, AnUpgradeChainThatStopsShortIsNotRunAgain)
{
    // Whether a call follows depends on where the file was left: after 37 comes a call for 38, but
    // after 32 there is none for 33 and after 40 none for 41. In the last case 43 leads on to 44,
    // and the chain ends there.
    const struct {
        const char *version;
        const char *plan;
        QStringList calls;
        const char *stored;
    } cases[] = {
        {"27", "28=32", {"28"}, "32"},
        {"37", "38=40", {"38"}, "40"},
        {"27", "28=37,38=40", {"28", "38"}, "40"},
        {"42", "43=43,44=44", {"43", "44"}, "44"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plan);
        Global g;
        g.version = QString::fromLatin1(c.version);
        const QString path = MakePortfolio(File(QString("v%1-%2.zvd").arg(c.version).arg(c.calls.size())), g);
        RegisterFakeUpdate(c.plan);
        QFile::remove(File("update.log"));
        // The result is ignored; only the calls and the stored version matter here.
        Open(path);
        QStringList versions;
        for (const QString &call : UpdateCalls())
            versions << call.section('|', 0, 0);
        EXPECT_EQ(versions, c.calls);
        EXPECT_EQ(StoredVersion(path), c.stored);
    }
}

TEST_F(ConnectDBTest, MovedFileIsReopenedWhereTheUpgradeLeftIt)
{
    Global g;
    g.version = "27";
    const QString oldPath = MakePortfolio(File("old place/p.zvd"), g);
    const QString newPath = Working() + "p/p.zvd";
    // Renaming a file does not create folders, so the target folder has to exist before the
    // upgrade moves the file.
    QDir().mkpath(Working() + "p");
    // The old path is stored both as the default portfolio and in the recent list, so the checks
    // below can see the first follow the move and the second drop its entry.
    SetSetting("Settings", "DefaultPortfolio", oldPath);
    main->RecentFiles().AddFile(oldPath);
    main->RecentFiles().SaveList();
    // The file is moved before its version is stored, so the 47 is written at the new place.
    RegisterFakeUpdate("28=47", newPath);

    // Not through Open, which would lose the path that ConnectDB writes back.
    QString path = oldPath;
    ASSERT_TRUE(modMain::ConnectDB(path));
    EXPECT_EQ(path, newPath);
    EXPECT_EQ(PortfolioPath, newPath);
    EXPECT_EQ(PortfolioConnection->Path(), QFileInfo(newPath).absoluteFilePath());
    EXPECT_EQ(Setting("Settings", "DefaultPortfolio"), newPath);
    EXPECT_EQ(Setting("MRUFiles", "1"), "<none>");
    EXPECT_EQ(main->PanelTag(1), newPath);
}

TEST_F(ConnectDBTest, UpgradeClassThatCannotBeCreatedIsReportedAsTheInstallationProblem)
{
    Global g;
    // Behind the current 47, so opening has to ask for the upgrade class.
    g.version = "44";
    const QString path = MakePortfolio(File("p.zvd"), g);
    // The database library that the start-up registered carries the upgrade class: take it out again.
    zv::reg::DeleteKey(zv::reg::Hive::ClassesRoot, "CLSID\\" + zv::com::CLSID_clsUpdate.ToString(), true);
    ui.Reply(result::OK);
    EXPECT_FALSE(Open(path));
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages()[0].title, "Error number 429");
    EXPECT_EQ(exits->Codes(), QList<int>{0});
}

TEST_F(ConnectDBTest, MissingFileLeavesTheOpenPortfolioAsItWas)
{
    const QString a = MakePortfolio(File("a.zvd"));
    ASSERT_TRUE(Open(a));
    ui.Reply(result::OK);
    // This file was never created, so the open fails before the current connection is given up.
    EXPECT_FALSE(Open(File("gone.zvd")));
    EXPECT_EQ(Messages(), QStringList{kNotFound});
    EXPECT_EQ(PortfolioPath, a);
    EXPECT_TRUE(PortfolioConnection->IsOpen());
    EXPECT_EQ(main->PanelTag(1), a);
}

TEST_F(ConnectDBTest, SettingsAndDefaultsComeFromTheOpenedPortfolioOnly)
{
    Global g;
    g.includeFees = false;
    // An empty tax name is kept as empty; the second portfolio below stores Null and gets "GST"
    // instead.
    g.taxName = "";
    const QString longPath = MakePortfolio(File("a folder with a rather long name to be shortened/first.zvd"), g, 7);
    ASSERT_TRUE(Open(longPath));
    EXPECT_EQ(DefaultAccountId, 7);
    EXPECT_EQ(TaxName, "");
    EXPECT_EQ(DateFormat, "dd/MM/yyyy");
    EXPECT_EQ(ClearingHouseName, "ACH");
    EXPECT_EQ(CurrencySymbol, "$");
    EXPECT_EQ(Decimals, 4);
    EXPECT_EQ(main->Panel(5)->text(), "WARNING FEES ARE  NOT INCLUDED IN CALCULATIONS");
    EXPECT_TRUE(main->FeesWarningShown());
    EXPECT_EQ(main->PanelTag(1), longPath);
    // The panel shows a shortened path, while its tag above holds the full one.
    EXPECT_TRUE(main->Panel(1)->text().endsWith("/.../first.zvd"));
    EXPECT_EQ(main->windowTitle(), "first  -   Zorvane Software");
    // Outside the working folder, its folders are still made under it.
    EXPECT_TRUE(QDir(Working() + "first/Strategies").exists());
    EXPECT_TRUE(QDir(Working() + "Layouts").exists());

    Global h;
    h.taxName = QVariant();
    const QString second = MakePortfolio(File("second.zvd"), h);
    ASSERT_TRUE(Open(second));
    // The second portfolio has no default account, so the 7 from the first must not linger.
    EXPECT_EQ(DefaultAccountId, 0);
    EXPECT_EQ(TaxName, "GST");
    EXPECT_EQ(main->Panel(5)->text(), "Fees are included in calculations");
    EXPECT_TRUE(main->FeesWarningShown());
}

// A private portfolio's own folders are made private too; the shared Layouts folder is not its own.
TEST_F(ConnectDBTest, APrivatePortfoliosFoldersArePrivate)
{
    const QString path = MakePortfolio(File("private.zvd"));
    // Only the owner may read or write the file, which is what marks the portfolio as private.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    // With this mask a new folder would normally get 0777 less 022, which is 0755, so the 0700
    // below cannot come from the mask.
    const mode_t was = ::umask(022);
    const bool opened = Open(path);
    ::umask(was);
    // Checked only after the mask is restored, since a failed assertion leaves the test at once
    // and the mask belongs to the whole process.
    ASSERT_TRUE(opened);
    auto mode = [](const QString &p) {
        // The mask 07777 drops the file type bits, and -1 makes a missing folder fail the
        // comparison.
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    for (const char *folder : {"private", "private/Screen Shots", "private/Strategies"})
        EXPECT_EQ(mode(Working() + folder), 0700) << folder;
    EXPECT_EQ(mode(Working() + "Layouts"), 0755);
}

TEST_F(ConnectDBTest, OpenThatFailsPartWayGoesBackToThePreviousPortfolio)
{
    const QString a = MakePortfolio(File("a.zvd"), Global{}, 3);
    ASSERT_TRUE(Open(a));
    Global bad;
    // Not a number, so the open fails only once the file's own data is being read, after work on
    // the new portfolio has begun.
    bad.version = "abc";
    // Differs from the first owner, so a value left over from the failed open would show in
    // Yourname.
    bad.owner = "Someone Else";
    const QString b = MakePortfolio(File("b.zvd"), bad);
    EXPECT_FALSE(Open(b));
    EXPECT_EQ(PortfolioPath, a);
    EXPECT_TRUE(PortfolioConnection->IsOpen());
    EXPECT_EQ(Yourname, "Pat Example");
    EXPECT_EQ(DefaultAccountId, 3);
    EXPECT_EQ(main->PanelTag(1), a);
    EXPECT_TRUE(exits->Codes().isEmpty());
}

TEST_F(ConnectDBTest, PortfolioWithoutGlobalRowOpensWithTheDefaults)
{
    Global g;
    // The table exists but is empty, which differs from a row whose columns are Null.
    g.withRow = false;
    const QString path = MakePortfolio(File("norow.zvd"), g);
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(TaxName, "GST");
    EXPECT_EQ(Yourname, "");
}
