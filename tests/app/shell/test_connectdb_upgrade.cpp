// The portfolio open with the real upgrade library: a version-26 file after the user's Yes. A program of
// its own, since the other open tests put a stand-in in place of the upgrade class.
#include "PortfolioVersions.h"
#include "ShellFixture.h"

#include "common/DirectRegistrySettings.h"
#include "common/Globals.h"
#include "common/capplog.h"
#include "db/Connection.h"
#include "shell/mdiMain.h"
#include "shell/modMain.h"

#include <QDir>
#include <QFile>

using zv::ui::Reply;

// Repeats the start-up steps by hand, then opens a version-26 file lying outside the working
// folder. The caller's path, PortfolioPath and the stored default must all end on the new
// location.
TEST_F(ShellTest, Version26IsUpgradedAndOpenedInItsFolderUnderTheRoot)
{
    modMain::RegisterComponentFiles();
    AppLog = std::make_unique<capplog>();
    capplog::SetShutdown([] { modMain::ShutDown(); });
    AppRegistry = std::make_unique<DirectRegistrySettings>();
    WorkingPath = Working();
    QDir().mkpath(WorkingPath);
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    auto *main = new mdiMain();
    ASSERT_TRUE(main->MDIForm_Load());

    const QString oldPath = File("old place/Trades.zvd");
    QDir().mkpath(File("old place"));
    zvtest::MakePortfolioOfVersion(oldPath, 26);
    SetSetting("Settings", "DefaultPortfolio", oldPath);
    // Both replies are queued before ConnectDB runs, because it asks while it works: Yes goes to
    // the upgrade question, OK to the notice that ends it, checked below as the second message.
    ui.Push(Reply::Button(zv::ui::result::Yes));
    ui.Push(Reply::Button(zv::ui::result::OK));

    // ConnectDB rewrites its argument, so it gets a copy; oldPath keeps the first location for the
    // check that the file has left it.
    QString path = oldPath;
    ASSERT_TRUE(modMain::ConnectDB(path));
    const QString moved = Working() + "Trades/Trades.zvd";
    EXPECT_EQ(path, moved);
    EXPECT_EQ(PortfolioPath, moved);
    EXPECT_FALSE(QFile::exists(oldPath));
    EXPECT_EQ(StoredVersion(moved), "47");
    EXPECT_EQ(Setting("Settings", "DefaultPortfolio"), moved);
    const QStringList said = Messages();
    ASSERT_EQ(said.size(), 2) << said.join("\n").toStdString();
    EXPECT_TRUE(said[0].startsWith("You are about to upgrade your portfolio to version 4.")) << said[0].toStdString();
    EXPECT_TRUE(said[1].startsWith("Your Portfolio has been updated to version 4.1.")) << said[1].toStdString();
}
