/*
 * Connects the shell's windows to the rest of the program. It stores a factory for each of five
 * windows under its name, wraps a window in a frame of the main window's document area, and reads
 * web addresses from the settings with built-in defaults. The main window is looked up at each
 * call, so nothing here depends on it existing early.
 */
#include "shell/frmMenuForms.h"

#include "common/AppSettings.h"
#include "common/modForms.h"
#include "shell/frmAlarm.h"
#include "shell/frmAlert.h"
#include "shell/frmBrowser.h"
#include "shell/frmLogin.h"
#include "shell/frmMenu.h"
#include "shell/mdiMain.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace ShellWindows {

void Register()
{
    // The lambdas put off construction: a static initialiser runs this, when no QApplication
    // exists and no QWidget could be built.
    Forms::registerForm(QStringLiteral("frmMenu"), [] { return new frmMenu(); });
    Forms::registerForm(QStringLiteral("frmLogin"), [] { return new frmLogin(); });
    Forms::registerForm(QStringLiteral("frmAlarm"), [] { return new frmAlarm(); });
    Forms::registerForm(QStringLiteral("frmAlert"), [] { return new frmAlert(); });
    Forms::registerForm(QStringLiteral("frmBrowser"), [] { return new frmBrowser(); });
}

void Dock(QWidget *window, Qt::WindowFlags flags)
{
    mdiMain *main = mdiMain::Instance();
    if (!main || !main->Area())
        return;
    QMdiSubWindow *frame = main->Area()->addSubWindow(window, flags);
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    // Adds the frame's border and title bar, so a 400 by 300 window in a frame 8 wider and 30
    // taller than its contents gets 408 by 330.
    frame->resize(window->size() + (frame->size() - frame->contentsRect().size()));
    // The frame goes with its window.
    QObject::connect(window, &QObject::destroyed, frame, &QObject::deleteLater);
}

QSize DocumentAreaSize()
{
    // A default QSize is -1 by -1, so a comparison with zero would miss it.
    mdiMain *main = mdiMain::Instance();
    if (!main || !main->Area())
        return {};
    return main->Area()->viewport()->size();
}

QString WebSite()
{
    return Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("WebSiteURL"),
                                 QStringLiteral("https://www.zorvane.com/"));
}

QString TutorialsPage()
{
    return Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("TutorialsURL"),
                                 QStringLiteral("https://www.zorvane.com/tutorials"));
}

QString ReferFriendPage()
{
    return Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("ReferFriendURL"),
                                 QStringLiteral("https://www.zorvane.com/refer-a-friend"));
}

} // namespace ShellWindows
