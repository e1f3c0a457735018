// The windows that link what no window of the start needs (the web engine, the charts) come from
// libraries of their own, loaded from the program folder when first opened.
#include "Portfolio.h"
#include "common/modForms.h"
#include "options/Register.h"
#include "reports/Register.h"
#include "shell/Register.h"
#include "ui/Paths.h"
#include "ui/TestBackend.h"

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
