#include "shell/Register.h"

#include "common/faces/frmViewerFace.h"
#include "common/modForms.h"
#include "shell/frmAlarm.h"
#include "shell/frmAlert.h"
#include "shell/frmAlertFace.h"
#include "shell/frmLogin.h"
#include "shell/frmLoginFace.h"
#include "shell/frmMenu.h"
#include "shell/frmMenuFace.h"
#include "shell/frmViewer.h"

namespace shell {

void Register()
{
    Forms::registerForm(frmMenuFace::Name, [] { return new frmMenu(); });
    Forms::registerForm(frmLoginFace::Name, [] { return new frmLogin(); });
    Forms::registerForm(QStringLiteral("frmAlarm"), [] { return new frmAlarm(); });
    Forms::registerForm(frmAlertFace::Name, [] { return new frmAlert(); });
    // The browser window links the web engine, which costs the program half its start-up time and most of its
    // memory: it lives in a library of its own, loaded when the window is first opened.
    Forms::registerForm(
        QStringLiteral("frmBrowser"),
        Forms::FromLibrary(QStringLiteral("frmBrowser"), QStringLiteral("libzvweb.so"), "zvNewBrowserWindow"));
    Forms::registerForm(frmViewerFace::Name, [] { return new frmViewer(); });
}

} // namespace shell
