#include "maintenance/Register.h"

#include "common/Globals.h"
#include "common/faces/frmBackupFace.h"
#include "common/faces/frmUpdateFace.h"
#include "common/modForms.h"
#include "maintenance/OnlineServices.h"
#include "maintenance/frmBackup.h"
#include "maintenance/frmNewDB.h"
#include "maintenance/frmUpdate.h"
#include "shell/ProductPages.h"
#include "shell/modMain.h"

namespace maintenance {

void Register()
{
    Forms::registerForm(frmBackupFace::Name, [] { return new frmBackup; });
    Forms::registerForm(QStringLiteral("frmNewDB"), [] { return new frmNewDB; });
    Forms::registerForm(frmUpdateFace::Name, [] { return new frmUpdate; });
    modMain::SetUpdateCheck([] { return CheckForUpdate(ProductPages::WebSite(), App::Version()); });
}

} // namespace maintenance

// The program loads this folder's library when a window of it is first asked for, and makes its windows
// known through this.
extern "C" Q_DECL_EXPORT void zvRegisterMaintenanceWindows()
{
    maintenance::Register();
}
