#include "common/Register.h"

#include "common/Globals.h"
#include "common/capplog.h"
#include "common/faces/frmBackupFace.h"
#include "common/frmMessage.h"
#include "common/modForms.h"
#include "common/modWindows.h"

#include <QVariant>
#include <QWidget>

namespace common {

namespace {

// The error report window's members are reached by name: it belongs to another part of the program.
void setChild(QWidget *window, const char *name, const char *property, const QVariant &value)
{
    if (QObject *child = window->findChild<QObject *>(QLatin1String(name)))
        child->setProperty(property, value);
}

void showBackupWindow()
{
    QWidget *backup = frmBackupFace::Load(false);
    if (!backup)
        return;
    if (backup->isVisible()) {
        backup->raise();
        backup->activateWindow();
        return;
    }
    Forms::ShowModal(backup);
}

void showErrorReport(const QString &ErrDescription, const QString &report)
{
    QWidget *window = Forms::LoadForm(QStringLiteral("frmUpdate"));
    if (!window)
        return;
    setChild(window, "fraError", "visible", true);
    setChild(window, "fraUpdate", "visible", false);
    Forms::SetChildText(window, "txtError", report);
    setChild(window, "ctlTopBar", "Caption", QStringLiteral("Error Report"));
    Forms::SetChildText(window, "lblVersion", App::Version());
    Forms::SetChildText(window, "lblSubject", ErrDescription);
    modWindows::ShowWindow(window);
    window->raise();
    window->activateWindow();
}

} // namespace

void Register()
{
    frmMessage::Install();
    capplog::SetWindows({&showBackupWindow, &showErrorReport, [] { Forms::UnloadAll(); },
                         [] { return Forms::IsRegistered(QStringLiteral("frmUpdate")); }});
}

} // namespace common
