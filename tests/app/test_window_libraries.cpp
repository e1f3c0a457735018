// The windows that link what no window of the start needs (the web engine, the charts) come from
// libraries of their own, loaded from the program folder when first opened.
#include "Portfolio.h"
#include "WindowFolders.h"
#include "common/modForms.h"
#include "options/Register.h"
#include "reports/Register.h"
#include "shell/Register.h"
#include "ui/Paths.h"
#include "ui/TestBackend.h"

#include <QSet>
#include <QWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// The window's library, when this process has it loaded.
bool Loaded(const char *file)
{
    void *handle = dlopen((QStringLiteral(ZV_BIN_DIR "/") + QLatin1String(file)).toLocal8Bit().constData(),
                          RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Every window name the registry knows, then none.
QStringList ForgetAll()
{
    const QStringList names = Forms::RegisteredNames();
    for (const QString &name : names)
        Forms::unregisterForm(name);
    return names;
}

} // namespace

class WindowLibraries : public zvtest::PortfolioTest {};

TEST_F(WindowLibraries, AreLoadedFromTheProgramFolderOnFirstUseAndAMissingOneOpensNothing)
{
    shell::Register();
    options::Register();
    reports::Register();
    const struct {
        const char *form;
        const char *library;
    } windows[] = {
        {"frmBrowser", "libzvweb.so"},
        {"frmWriteOption", "libzvwriteoptionwin.so"},
        {"frmCharts", "libzvchartswin.so"},
    };

    // The test's program folder holds none of the libraries: nothing opens, and the user is told the
    // installation is broken.
    for (const auto &w : windows) {
        ui->Reply(zv::ui::result::OK);
        EXPECT_EQ(Forms::LoadForm(QString::fromLatin1(w.form)), nullptr) << w.form;
        EXPECT_FALSE(Loaded(w.library)) << w.library;
        ASSERT_EQ(ui->Pending(), 0) << w.form;
        EXPECT_TRUE(ui->Last().text.contains("program installation")) << ui->Last().text.toStdString();
    }
    ui->Clear();

    zv::ui::SetFolderPath(zv::ui::Folder::Program, QStringLiteral(ZV_BIN_DIR));
    for (const auto &w : windows) {
        QWidget *window = Forms::LoadForm(QString::fromLatin1(w.form));
        ASSERT_NE(window, nullptr) << w.form;
        EXPECT_STREQ(window->metaObject()->className(), w.form);
        EXPECT_TRUE(Loaded(w.library)) << w.library;
        Forms::Unload(window);
    }
}

TEST_F(WindowLibraries, FoldersLoadedOnDemandMakeTheSameWindowsKnownAsAtOnce)
{
    ForgetAll();
    RegisterWindowFolders();
    const QStringList atOnce = ForgetAll();
    shell::Register();
    const QStringList shellNames = ForgetAll();
    ASSERT_FALSE(shellNames.isEmpty());

    // A folder that took the place of a shell window would go unseen: the shell's is found first.
    for (const WindowFolderLibrary &l : WindowFolderLibraries) {
        const auto registrar = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, l.registrar));
        ASSERT_NE(registrar, nullptr) << l.registrar;
        registrar();
        const QStringList own = ForgetAll();
        EXPECT_FALSE(own.isEmpty()) << l.file;
        for (const QString &name : own)
            EXPECT_FALSE(shellNames.contains(name)) << l.file << " " << name.toStdString();
    }

    zv::ui::SetFolderPath(zv::ui::Folder::Program, QStringLiteral(ZV_BIN_DIR));
    RegisterWindowFoldersOnDemand();
    EXPECT_EQ(Forms::RegisteredNames(), atOnce);

    // Asked for first, the trade view still comes from the folder that builds its rows, which follows it.
    ForgetAll();
    RegisterWindowFoldersOnDemand();
    QWidget *view = Forms::LoadForm(QStringLiteral("frmViewTrade"));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->metaObject()->className(), "frmViewTradeResults");
    Forms::Unload(view);
    EXPECT_TRUE(ui->Requests().empty()) << ui->Last().text.toStdString();
}

TEST_F(WindowLibraries, AFolderMissingFromTheInstallationIsToldOnceAndItsWindowsStayUnknown)
{
    ForgetAll();
    // The test's program folder holds none of the folders' libraries.
    RegisterWindowFoldersOnDemand();
    ui->Reply(zv::ui::result::OK);
    EXPECT_EQ(Forms::LoadForm(QStringLiteral("frmBanking")), nullptr);
    ASSERT_EQ(ui->Pending(), 0);
    EXPECT_EQ(ui->Messages().size(), 1u);
    EXPECT_TRUE(ui->Last().text.contains("program installation")) << ui->Last().text.toStdString();
    // Asked again, nothing is loaded or told again.
    EXPECT_FALSE(Forms::IsRegistered(QStringLiteral("frmBanking")));
    EXPECT_EQ(ui->Messages().size(), 1u);
    // The shell's own windows are there all along.
    EXPECT_TRUE(Forms::IsRegistered(QStringLiteral("frmBrowser")));
}
