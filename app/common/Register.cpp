/*
 * Connects the message box and the logger to the program's windows. The logger gets callbacks, so
 * it can open the backup and error windows, close every window and ask whether the error window is
 * registered.
 */
#include "common/Register.h"

#include "common/Globals.h"
#include "common/capplog.h"
#include "common/faces/frmBackupFace.h"
#include "common/faces/frmUpdateFace.h"
#include "common/frmMessage.h"
#include "common/modForms.h"
#include "common/modWindows.h"

#include <QVariant>
#include <QWidget>

namespace common {

namespace {

void showBackupWindow()
{
    QWidget *backup = frmBackupFace::Load(false);
    if (!backup)
        return;
    // A window already on screen is brought to the front instead of being shown modally a second
    // time.
    if (backup->isVisible()) {
        backup->raise();
        backup->activateWindow();
        return;
    }
    Forms::ShowModal(backup);
}

void showErrorReport(const QString &ErrDescription, const QString &report)
{
    QWidget *window = Forms::LoadForm(frmUpdateFace::Name);
    if (!window)
        return;
    frmUpdateFace::ShowErrorReport(window, ErrDescription, report, App::Version());
    modWindows::ShowWindow(window);
    window->raise();
    window->activateWindow();
}

} // namespace

void Register()
{
    frmMessage::Install();
    capplog::SetWindows({&showBackupWindow, &showErrorReport, [] { Forms::UnloadAll(); },
                         [] { return Forms::IsRegistered(frmUpdateFace::Name); }});
}

} // namespace common
