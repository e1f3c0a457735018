#include "shell/Register.h"

#include "common/Globals.h"
#include "common/capplog.h"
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

#include <QLibrary>

namespace shell {

namespace {

// The browser window links the web engine, which costs the program half its start-up time and most
// of its memory; it lives in a library of its own that is loaded only when the window is opened.
QWidget *NewBrowser()
{
    using Create = QWidget *(*)();
    static Create create = nullptr;
    if (!create) {
        QLibrary library(App::Path() + QStringLiteral("/libzvweb.so"));
        create = reinterpret_cast<Create>(library.resolve("zvNewBrowserWindow"));
        if (!create) {
            LogToAppLog(capplog::Module, QStringLiteral("Register"), QStringLiteral("frmBrowser"),
                        zv::Error(429, library.errorString()), false);
            return nullptr;
        }
    }
    return create();
}

} // namespace

void Register()
{
    Forms::registerForm(frmMenuFace::Name, [] { return new frmMenu(); });
    Forms::registerForm(frmLoginFace::Name, [] { return new frmLogin(); });
    Forms::registerForm(QStringLiteral("frmAlarm"), [] { return new frmAlarm(); });
    Forms::registerForm(frmAlertFace::Name, [] { return new frmAlert(); });
    Forms::registerForm(QStringLiteral("frmBrowser"), &NewBrowser);
    Forms::registerForm(frmViewerFace::Name, [] { return new frmViewer(); });
}

} // namespace shell
