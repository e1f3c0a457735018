// The browser window comes from its own library, loaded from the program folder when first opened.
#include "AppEnvironment.h"
#include "common/modForms.h"
#include "shell/Register.h"
#include "ui/Paths.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(BrowserLibrary, IsLoadedFromTheProgramFolderOnFirstUseAndAMissingOneOpensNothing)
{
    zvtest::AppEnvironment environment;
    shell::Register();

    // The test's program folder holds no browser library: nothing opens.
    EXPECT_EQ(Forms::LoadForm(QStringLiteral("frmBrowser")), nullptr);

    zv::ui::SetFolderPath(zv::ui::Folder::Program, QStringLiteral(ZV_BIN_DIR));
    QWidget *browser = Forms::LoadForm(QStringLiteral("frmBrowser"));
    ASSERT_NE(browser, nullptr);
    EXPECT_STREQ(browser->metaObject()->className(), "frmBrowser");
    Forms::Unload(browser);
}
